// The host's "Zephrin Vixel Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kVixelSuiteName[] = "Zephrin Vixel Suite";
inline constexpr int32_t kVixelSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpVixelSuite {
    void* unused0;
};
