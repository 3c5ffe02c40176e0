// The host's "Captioning Suite" suite, version 3: the CEA-608 caption data of a timeline.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kCaptioningSuiteName[] = "Captioning Suite";
inline constexpr int32_t kCaptioningSuiteVersion = 3;

// Slot N is member N; slots are added as the plug-in's callers need them. Non-zero answers are
// failures.
struct zpCaptioningSuite {
    // Slot 0: *hasCaptions becomes non-zero when the timeline has caption data.
    zpResult (*HasCaptions)(uint32_t timelineID, uint8_t* hasCaptions);
    // Slot 1: the size in bytes of the largest caption data of the timeline.
    zpResult (*GetLargestCaptionDataSize)(uint32_t timelineID, uint64_t* size);
    // Slot 2: the first caption data after *time: *time moves to its time, its bytes go to
    // `buffer` (room for the largest size) and their number to *byteCount.
    zpResult (*GetNextCaptionData)(uint32_t timelineID, int64_t* time, uint8_t* buffer, uint64_t* byteCount);
};
