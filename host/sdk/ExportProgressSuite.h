// The host's "Tavrel Export Progress Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportProgressSuiteName[] = "Tavrel Export Progress Suite";
inline constexpr int32_t kExportProgressSuiteVersion = 2;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportProgressSuite {
    void* unused0;
};
