// The host's "Tavrel Video Segment Suite" suite, version 9.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>
#include <cstdint>

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kVideoSegmentSuiteName[] = "Tavrel Video Segment Suite";
inline constexpr int32_t kVideoSegmentSuiteVersion = 9;

// Slot N is member N.
struct zpVideoSegmentSuite {
    // Slot 0: takes hold of the video segments of a timeline (the older list); negative on failure.
    zpResult (*AcquireVideoSegmentsLegacy)(uint32_t timelineID, int32_t* videoSegmentsID);
    // Slot 1: the same for the newer list.
    zpResult (*AcquireVideoSegments)(uint32_t timelineID, int32_t* videoSegmentsID);
    void* unused2;
    // Slot 3: lets go of them.
    zpResult (*ReleaseVideoSegments)(int32_t videoSegmentsID);
};
static_assert(offsetof(zpVideoSegmentSuite, ReleaseVideoSegments) == 3 * sizeof(void*));
