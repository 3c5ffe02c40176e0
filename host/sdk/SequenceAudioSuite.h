// The host's "Tavrel Sequence Audio Suite" suite, version 3.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kSequenceAudioSuiteName[] = "Tavrel Sequence Audio Suite";
inline constexpr int32_t kSequenceAudioSuiteVersion = 3;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpSequenceAudioSuite {
    void* unused0;
};
