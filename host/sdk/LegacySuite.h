// The host's "Zephrin Legacy Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kLegacySuiteName[] = "Zephrin Legacy Suite";
inline constexpr int32_t kLegacySuiteVersion = 2;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpLegacySuite {
    void* unused0;
    // Slot 1: a movie timescale and sample duration for a frame duration in ticks.
    zpResult (*GetTimescaleForFrameDuration)(int64_t frameDuration, int32_t* timescale, int32_t* sampleDuration);
};
