// Colour records shared by the host and the exporter.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

#pragma pack(push, 1)
// ITU-T H.273 colour codes of an output, with its encoding bit depth and three further fields.
struct zpSEIColorCodesRec {
    uint32_t colorPrimaries;           // start value 1
    uint32_t transferCharacteristics;  // 1
    uint32_t matrixCoefficients;       // 1
    uint32_t bitDepth;                 // 8
    uint32_t field16;
    uint32_t field20;
    uint32_t field24;
};
#pragma pack(pop)
static_assert(sizeof(zpSEIColorCodesRec) == 28);

#pragma pack(push, 1)
// HDR10 static metadata of an H.26x output. Chromaticities are in units of 0.00002,
// luminances in units of 0.0001 cd/m2. Bytes the exporter does not fill are left as the caller
// set them (the caller zeroes the record first).
struct colorimetry_t {
    uint8_t reserved0[56];
    int32_t primaryX[3];  // green, blue, red
    int32_t primaryY[3];  // green, blue, red
    int32_t whiteX;
    int32_t whiteY;
    int64_t maxLuminance;
    int64_t minLuminance;
    int32_t maxContentLightLevel;
    int32_t maxFrameAverageLightLevel;
    uint8_t reserved112;
    uint8_t present;  // 1 when the record carries HDR10 metadata
    uint8_t reserved114[6];
};
#pragma pack(pop)
static_assert(offsetof(colorimetry_t, primaryX) == 56);
static_assert(offsetof(colorimetry_t, primaryY) == 68);
static_assert(offsetof(colorimetry_t, whiteX) == 80);
static_assert(offsetof(colorimetry_t, whiteY) == 84);
static_assert(offsetof(colorimetry_t, maxLuminance) == 88);
static_assert(offsetof(colorimetry_t, minLuminance) == 96);
static_assert(offsetof(colorimetry_t, maxContentLightLevel) == 104);
static_assert(offsetof(colorimetry_t, maxFrameAverageLightLevel) == 108);
static_assert(offsetof(colorimetry_t, present) == 113);
static_assert(sizeof(colorimetry_t) == 120);
