// The host's "Tavrel Export Info Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>
#include <cstdint>

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportInfoSuiteName[] = "Tavrel Export Info Suite";
inline constexpr int32_t kExportInfoSuiteVersion = 1;

// Query 20: the byte at offset 4 of the answer selects the segment suites' newer slots.
inline constexpr int32_t kExportInfoSegmentListKind = 20;

// Query 19, the source's timecode: the answer's pointer at byte 4 addresses this record, which
// the host allocated; the plug-in frees it through the Memory Manager suite's slot 11.
inline constexpr int32_t kExportInfoTimecodeSource = 19;
#pragma pack(push, 1)
struct zpExportTimecodeSourceRec {
    int64_t startTime;      // ticks
    int64_t frameDuration;  // ticks; 0 stands for the largest value
    uint8_t dropFrame;
};
#pragma pack(pop)
static_assert(offsetof(zpExportTimecodeSourceRec, frameDuration) == 8);
static_assert(offsetof(zpExportTimecodeSourceRec, dropFrame) == 16);

// Query 23, the source's data rate: a 64-bit value in kbps at byte 4 of a 12-byte answer.
inline constexpr int32_t kExportInfoSourceDataRate = 23;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportInfoSuite {
    // Slot 0: answers an export-information query. The answer record holds a 32-bit type at
    // offset 0 and the value from offset 4 on; its size depends on the query.
    zpResult (*GetExportSourceInfo)(uint32_t exporterID, int32_t infoSelector, void* answer);
};
