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
// Selectors 3, 4 and 5: the parameter selectors' record.
struct zpParamSelectorRecord {
    uint32_t exporterID;
    void* instanceData;               // the instance record, unaligned at 4
    int32_t reserved12;
    int32_t reserved16;
    int32_t rebuildAll;               // 4 and 5: non-zero asks for the states to be rebuilt
    int32_t doMatchSource;            // 4: non-zero asks for the parameters to match the source
    char changedParamIdentifier[256]; // 5: the parameter that changed
    int32_t rebuildParamTree;         // 5: set to 1 when the dialog's groups must be redrawn
};

// Export-information query 24: the source's codec description, in host memory the exporter
// allocates. The host calls `callback` with `context` and a pointer to `pixelFormats`.
struct zpSourceCodecInfoRecord {
    int32_t (*callback)(void* context, const void* description);
    void* context;
    const uint32_t* pixelFormats;      // host SDK pixel formats of the source
    int32_t pixelFormatCount;
    const uint32_t* compressedFormats; // compressed-frame formats of the source
    int32_t compressedFormatCount;
    uint8_t settingsGuid[16];          // names the kind of the settings blob
    uint32_t settingsSize;
    const uint8_t* settings;
};
inline constexpr int32_t kExportInfoSourceCodecInfo = 24;
inline constexpr int32_t kExportInfoSourceCodecInfoType = 10;

// Selector 6: the parameter summary.
struct zpParamSummaryRecord {
    uint32_t exporterID;
    int32_t reserved4;
    int32_t reserved8;
    int32_t doAudio;
    int32_t doVideo;                   // 0: no H.264/HEVC bitrate text
    char16_t videoSummary[256];
    char16_t audioSummary[256];        // written by the host only
    char16_t bitrateSummary[256];
};

// Selector 13: the video-bitrate query.
struct zpQueryVideoBitrateRecord {
    uint32_t exporterID;
    uint8_t hostFields[68];            // the host's standard parameter suite fills these
    int32_t videoBitrate;              // kilobits a second; 0 when the bitrate is not set
};
#pragma pack(pop)
static_assert(offsetof(zpInstanceSelectorRecord, instanceData) == 8);
static_assert(offsetof(zpParamSelectorRecord, instanceData) == 4);
static_assert(offsetof(zpParamSelectorRecord, rebuildAll) == 0x14);
static_assert(offsetof(zpParamSelectorRecord, doMatchSource) == 0x18);
static_assert(offsetof(zpParamSelectorRecord, changedParamIdentifier) == 0x1C);
static_assert(offsetof(zpParamSelectorRecord, rebuildParamTree) == 0x11C);
static_assert(sizeof(zpParamSelectorRecord) == 0x120);
static_assert(offsetof(zpSourceCodecInfoRecord, pixelFormats) == 16);
static_assert(offsetof(zpSourceCodecInfoRecord, pixelFormatCount) == 24);
static_assert(offsetof(zpSourceCodecInfoRecord, compressedFormats) == 28);
static_assert(offsetof(zpSourceCodecInfoRecord, compressedFormatCount) == 36);
static_assert(offsetof(zpSourceCodecInfoRecord, settingsGuid) == 40);
static_assert(offsetof(zpSourceCodecInfoRecord, settingsSize) == 56);
static_assert(offsetof(zpSourceCodecInfoRecord, settings) == 60);
static_assert(sizeof(zpSourceCodecInfoRecord) == 68);
static_assert(offsetof(zpParamSummaryRecord, doAudio) == 12);
static_assert(offsetof(zpParamSummaryRecord, doVideo) == 16);
static_assert(offsetof(zpParamSummaryRecord, videoSummary) == 20);
static_assert(offsetof(zpParamSummaryRecord, audioSummary) == 532);
static_assert(offsetof(zpParamSummaryRecord, bitrateSummary) == 1044);
static_assert(sizeof(zpParamSummaryRecord) == 1556);
static_assert(offsetof(zpQueryVideoBitrateRecord, videoBitrate) == 0x48);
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
