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
