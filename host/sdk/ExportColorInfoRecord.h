// Selector 16's record: the colour description the exporter wants its frames in.
#pragma once

#include "sdk/ColorRecords.h"

#include <cstddef>

#pragma pack(push, 1)
struct zpExportColorInfoRecord {
    uint32_t exporterID;
    uint8_t reserved4[16];
    int32_t filled;            // 3 when the exporter answered
    uint8_t reserved24[36];
    int32_t colorPrimaries;    // ITU-T H.273 code points
    int32_t transferCharacteristics;
    int32_t matrixCoefficients;
    int32_t encodingBitDepth;
    int32_t field4c;
    int32_t field50;
    int32_t field54;
};
#pragma pack(pop)
static_assert(sizeof(zpExportColorInfoRecord) == 0x58);
static_assert(offsetof(zpExportColorInfoRecord, filled) == 0x14);
static_assert(offsetof(zpExportColorInfoRecord, colorPrimaries) == 0x3c);
static_assert(offsetof(zpExportColorInfoRecord, encodingBitDepth) == 0x48);
static_assert(offsetof(zpExportColorInfoRecord, field4c) == 0x4c);
static_assert(offsetof(zpExportColorInfoRecord, field54) == 0x54);
