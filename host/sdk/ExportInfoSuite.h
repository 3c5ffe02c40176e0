// The host's "Tavrel Export Info Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportInfoSuiteName[] = "Tavrel Export Info Suite";
inline constexpr int32_t kExportInfoSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportInfoSuite {
    // Slot 0: answers an export-information query. The answer record holds a 32-bit type at
    // offset 0 and the value from offset 4 on; its size depends on the query.
    zpResult (*GetExportSourceInfo)(uint32_t exporterID, int32_t infoSelector, void* answer);
};
