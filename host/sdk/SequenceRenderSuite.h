// The host's "Tavrel Sequence Render Suite" suite, version 6.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kSequenceRenderSuiteName[] = "Tavrel Sequence Render Suite";
inline constexpr int32_t kSequenceRenderSuiteVersion = 6;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpSequenceRenderSuite {
    void* unused0;
};
