// The host's "Zephrin Export Source Utilities Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportSourceUtilitiesSuiteName[] = "Zephrin Export Source Utilities Suite";
inline constexpr int32_t kExportSourceUtilitiesSuiteVersion = 2;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportSourceUtilitiesSuite {
    void* unused0;
};
