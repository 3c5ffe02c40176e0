// The host's "Zephrin Vixel Creator 2 Suite" suite, version 4.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kVixelCreator2SuiteName[] = "Zephrin Vixel Creator 2 Suite";
inline constexpr int32_t kVixelCreator2SuiteVersion = 4;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpVixelCreator2Suite {
    void* unused0;
};
