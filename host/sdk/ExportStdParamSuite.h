// The host's "Zephrin Export Standard Param Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportStdParamSuiteName[] = "Zephrin Export Standard Param Suite";
inline constexpr int32_t kExportStdParamSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportStdParamSuite {
    void* unused0;
};
