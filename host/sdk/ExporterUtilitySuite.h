// The host's "Tavrel Exporter Utility Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExporterUtilitySuiteName[] = "Tavrel Exporter Utility Suite";
inline constexpr int32_t kExporterUtilitySuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExporterUtilitySuite {
    void* unused0;
    void* unused1;
    // Slot 2: shows a message: kind 2 a warning, 3 an error.
    zpResult (*ShowMessage)(uint32_t exporterID, int32_t kind, const char16_t* title, const char16_t* text);
};
