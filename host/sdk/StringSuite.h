// The host's "Tavrel StringSuite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kStringSuiteName[] = "Tavrel StringSuite";
inline constexpr int32_t kStringSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpStringSuite {
    // Slot 0: disposes of a host string.
    zpResult (*DisposeString)(const void* sdkString);
    void* unused1;
    void* unused2;
    void* unused3;
    // Slot 4: copies a host string as UTF-16. With a null buffer only the length is
    // reported; *length is in and out, in UTF-16 units.
    zpResult (*CopySDKStringToUTF16)(const void* sdkString, char16_t* buffer, int32_t* length);
};
