// Host records of the export selectors.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

#pragma pack(push, 1)
// The record of one export (selectors 9 and 17).
struct ExportRequestRecord {
    uint32_t exporterID;
    uint8_t reserved4[12];
    int32_t exportAudio;           // non-zero: yes
    int32_t exportVideo;           // non-zero: yes
    int64_t startTime;             // ticks
    int64_t endTime;               // ticks
    uint32_t fileReference;        // for the Export File suite
    uint32_t timelineID;
    uint8_t reserved48[4];
    int32_t maximumRenderQuality;  // non-zero: yes
    int32_t exportClosedCaptions;  // non-zero: yes
    uint8_t reserved60[40];
    uint8_t colorSpace[16];
    uint8_t reserved116[4];
};

// Selector 17's record: the same, and the colour-managed value after it.
struct ColorManagedExportRequestRecord {
    ExportRequestRecord request;
    uint8_t colorManagedValue[16];
};

// Selectors 2 and 8: the per-instance record's pointer lives at +8.
struct zpInstanceSelectorRecord {
    uint32_t exporterID;
    uint32_t reserved4;
    void* instanceData;
};
#pragma pack(pop)
static_assert(offsetof(zpInstanceSelectorRecord, instanceData) == 8);
static_assert(offsetof(ExportRequestRecord, exportAudio) == 16);
static_assert(offsetof(ExportRequestRecord, exportVideo) == 20);
static_assert(offsetof(ExportRequestRecord, startTime) == 24);
static_assert(offsetof(ExportRequestRecord, endTime) == 32);
static_assert(offsetof(ExportRequestRecord, fileReference) == 40);
static_assert(offsetof(ExportRequestRecord, timelineID) == 44);
static_assert(offsetof(ExportRequestRecord, maximumRenderQuality) == 52);
static_assert(offsetof(ExportRequestRecord, exportClosedCaptions) == 56);
static_assert(offsetof(ExportRequestRecord, colorSpace) == 100);
static_assert(offsetof(ColorManagedExportRequestRecord, colorManagedValue) == 120);
