// The host's "Tavrel Exporter Utility Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExporterUtilitySuiteName[] = "Tavrel Exporter Utility Suite";
inline constexpr int32_t kExporterUtilitySuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExporterUtilitySuite {
    void* unused0;
};
