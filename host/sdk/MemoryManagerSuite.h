// The host's "Zephrin Memory Manager Suite" suite, version 4.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kMemoryManagerSuiteName[] = "Zephrin Memory Manager Suite";
inline constexpr int32_t kMemoryManagerSuiteVersion = 4;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpMemoryManagerSuite {
    void* unused0;
};
