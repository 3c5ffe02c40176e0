// Parameters of DNxHD/DNxHR output.
#pragma once

#include <cstdint>

class DNxParamHelper {
public:
    explicit DNxParamHelper(int32_t kind) : mKind(kind) {}
    int32_t Kind() const { return mKind; }

    // The DNxHD/DNxHR compression id the parameters choose; 0x7FFFFFFF matches the source.
    // The DNx parameters are not published yet, so this is "match source".
    uint32_t GetCompressionID(uint32_t, uint32_t, const void*) const { return 0x7FFFFFFF; }
    static bool IsDNxHR(uint32_t compressionID) { return compressionID >= 1270 && compressionID <= 1274; }

private:
    int32_t mKind;
};
