// The host's "Tavrel Export File Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportFileSuiteName[] = "Tavrel Export File Suite";
inline constexpr int32_t kExportFileSuiteVersion = 2;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportFileSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    void* unused3;
    // Slot 4: the output file's path as UTF-16. With a null buffer only the length, counting the
    // terminator, is reported; *length is in and out, in UTF-16 units.
    zpResult (*GetPlatformPath)(uint32_t fileReference, int32_t* length, char16_t* buffer);
};
