// Parameters of DNxHD/DNxHR output: the compression to write and whether alpha is compressed.
// The helper holds no state of its own; every answer is a fresh read of the host parameters.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

struct zpExportParamSuite;

// The compression: an index of the codec library's DNx table, or kDNxMatchSourceIndex.
inline constexpr char kDNxResolutionParam[] = "CRVNVideoResolution";
// 0 no alpha, 1 compressed alpha.
inline constexpr char kDNxAlphaTypeParam[] = "CRVNDNxHDAlphaType";
inline constexpr uint32_t kDNxMatchSourceIndex = 0x7FFFFFFF;

class DNxParamHelper {
public:
    explicit DNxParamHelper(uint32_t kind) : mKind(kind) {}
    uint32_t Kind() const { return mKind; }

    // An index that names no table entry (and is not Match Source) is replaced by the index
    // of the DNxHR HQ entry.
    void ValidateResolution(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // The compression id the parameters choose: 0x7FFFFFFF for Match Source, 0 when the index
    // names no entry. For DNx output an unknown index is first validated as above.
    uint32_t GetCompressionID(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // The pair frames are rendered in for the chosen compression.
    qelmediatypes::PixelFormat GetPreferredPixelFormat(uint32_t exporterID, uint32_t multiGroupIndex,
                                                       const zpExportParamSuite* paramSuite) const;
    static bool IsDNxHR(uint32_t compressionID) { return compressionID >= 1270 && compressionID <= 1274; }

private:
    uint32_t mKind;
};
