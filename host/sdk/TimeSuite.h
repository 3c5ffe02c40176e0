// The host's "Zephrin Time Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kTimeSuiteName[] = "Zephrin Time Suite";
inline constexpr int32_t kTimeSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpTimeSuite {
    // Slot 0: the ticks in one second.
    zpResult (*GetTicksPerSecond)(int64_t* ticksPerSecond);
    // Slot 1: the ticks of one frame at a frame-rate code; *ticksPerFrame is in and out.
    zpResult (*GetTicksPerVideoFrame)(int32_t frameRateCode, int64_t* ticksPerFrame);
};
