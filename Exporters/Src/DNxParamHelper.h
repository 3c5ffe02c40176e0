// Parameters of DNxHD/DNxHR output: the compression to write ("CRVNVideoResolution") and
// whether alpha is compressed ("CRVNDNxHDAlphaType"), with the frame-size, pixel-aspect,
// field-order and frame-rate constraints the chosen compression sets.
//
// The helper holds no state of its own: every operation is a fresh sequence of reads of the
// host's parameters, and each change is a read-modify-write of a record read just before it
// is written. The dialog operations (adding, naming, post-processing, validating and the
// setters) run on the host's calling thread of a parameter selector. The getters are also
// called while an export runs, from the export thread and from render threads, and never
// write a host parameter.
#pragma once

#include "qelmediatypes/PixelFormat.h"
#include "ParamIDs.h"

#include <cstdint>

struct zpExportParamSuite;
struct zpExporterUtilitySuite;
struct zpColorManagementSuite;
struct zpStringSuite;

// The compression: an index of the codec library's DNx table, or kDNxMatchSourceIndex.
inline constexpr char kDNxResolutionParam[] = "CRVNVideoResolution";
// 0 no alpha, 1 compressed alpha.
inline constexpr char kDNxAlphaTypeParam[] = "CRVNDNxHDAlphaType";
inline constexpr uint32_t kDNxMatchSourceIndex = 0x7FFFFFFF;

class DNxParamHelper {
public:
    // Kind 2: both parameters exist. It is the only kind in use.
    explicit DNxParamHelper(uint32_t kind) : mKind(kind) {}
    uint32_t Kind() const { return mKind; }

    // Whether a video codec code is of the DNx family: 'AVdn', 'AVdh', '@Vdn' or '@Vdh'.
    static bool IsDNxCodec(uint32_t code);

    // With `add`, adds the two parameters to "CRVNVideoCodecGroup", each with default 0 and its
    // display name. The other suites are not used by kind 2.
    void AddParams(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                   const zpExporterUtilitySuite* utilitySuite, const zpColorManagementSuite* colorSuite,
                   const zpStringSuite* stringSuite, bool add) const;
    void SetParamNames(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // For DNx output: lists the compressions (only "Match Source" while that is the value),
    // moves an index of an older table to the current one, and updates the parameters the
    // compression constrains and the alpha list. With `updateVisibility`, shows the two
    // parameters and hides kVideoBitDepthParam for DNx output, and the other way round for any
    // other codec.
    void PostProcessParams(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                           const zpExporterUtilitySuite* utilitySuite, const zpColorManagementSuite* colorSuite,
                           const zpStringSuite* stringSuite, bool isDNx, bool updateVisibility) const;
    // An index that names no table entry (and is not Match Source) is replaced by the index of
    // the entry of compression id 1272.
    void ValidateResolution(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // Frame size (fixed, or at least 256 x 120 for a resolution-independent compression),
    // square pixels, the compression's field order and frame rates, then the alpha list. For
    // Match Source the compression is the one the frame size and field type choose, and the
    // frame size stays as it is.
    void UpdateResolutionDependentParams(uint32_t exporterID, uint32_t multiGroupIndex,
                                         const zpExportParamSuite* paramSuite) const;
    // The alpha list of the compression; alpha off where the compression has none.
    void UpdateAlphaParams(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // kVideoBitDepthParam 3 (8 bits with alpha) when alpha is on and allowed, else alpha off and 2.
    void UpdateBitDepthForAlpha(uint32_t exporterID, uint32_t multiGroupIndex,
                                const zpExportParamSuite* paramSuite) const;
    // Stores the index of the compression's entry; false, and nothing changed, when the table
    // has none. The dependent parameters are not refreshed.
    bool SetResolutionByCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                      const zpExportParamSuite* paramSuite, int32_t compressionID) const;
    // Stores an alpha type of the compression's alpha list (0, and 1 where the compression has
    // alpha), then the bit depth for it; false, and nothing changed, otherwise.
    bool SetAlphaType(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                      int32_t alphaType) const;

    // The compression id the parameters choose: 0x7FFFFFFF for Match Source, 0 when the index
    // names no entry. For DNx output an index that names no entry counts as the fallback
    // compression 1272 (when the table has it), without storing it.
    int32_t GetCompressionID(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // The compression an export encodes: GetCompressionID, with Match Source replaced by the
    // compression the stored frame size and field type choose, as the dialog chooses it (0
    // when none fits).
    int32_t GetEncodedCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                    const zpExportParamSuite* paramSuite) const;
    // The pair frames are rendered in for the encoded compression and the alpha type.
    qelmediatypes::PixelFormat GetPreferredPixelFormat(uint32_t exporterID, uint32_t multiGroupIndex,
                                                       const zpExportParamSuite* paramSuite) const;
    // Bits per component of the encoded compression.
    uint32_t GetVideoBitDepth(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;
    // The stored kVideoFieldTypeParam value.
    int32_t GetFieldType(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite) const;

    static bool Is444(int32_t compressionID) { return compressionID == 1256 || compressionID == 1270; }
    static bool IsDNxHR(int32_t compressionID) { return compressionID >= 1270 && compressionID <= 1274; }
    // Whether the table has an entry for the compression id.
    static bool IsValidCompressionID(int32_t compressionID);
    // Whether the compression can carry alpha; every id but the ones without alpha can.
    static bool AllowsAlpha(int32_t compressionID);

private:
    uint32_t mKind;
};
