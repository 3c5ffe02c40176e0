// The host's "Zephrin Time Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kTimeSuiteName[] = "Zephrin Time Suite";
inline constexpr int32_t kTimeSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpTimeSuite {
    void* unused0;
};
