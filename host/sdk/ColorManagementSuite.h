// The host's "Color Management Suite" suite, version 1.
#pragma once

#include "sdk/ColorRecords.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kColorManagementSuiteName[] = "Color Management Suite";
inline constexpr int32_t kColorManagementSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpColorManagementSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    // Slot 3: the H.273 colour codes of an export colour space.
    zpResult (*GetColorCodes)(const uint8_t* colorSpace16, zpSEIColorCodesRec* codes);
    void* unused4;
    void* unused5;
    // Slot 6: the display text of a colour space named as "BT.709", "BT.2020", "BT.2100 HLG" or
    // "BT.2100 PQ", zero-terminated into `text` (kColorSpaceTextCapacity units). 0 on success.
    zpResult (*GetColorSpaceDisplayName)(const char* colorSpaceName, char16_t* text);
};

inline constexpr int32_t kColorSpaceTextCapacity = 256;
