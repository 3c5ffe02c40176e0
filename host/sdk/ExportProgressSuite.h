// The host's "Tavrel Export Progress Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportProgressSuiteName[] = "Tavrel Export Progress Suite";
inline constexpr int32_t kExportProgressSuiteVersion = 2;

// Slot 1's answers besides 0 (go on): the user cancelled the export, or holds it; while it is
// held, slot 3 waits until the export may go on.
inline constexpr zpResult kExportProgressCancelled = 1;
inline constexpr zpResult kExportProgressSuspended = static_cast<zpResult>(0x8003000Fu);

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportProgressSuite {
    // Slot 0: a text shown with the progress (UTF-16, zero-terminated).
    zpResult (*SetProgressString)(uint32_t exporterID, const char16_t* text);
    // Slot 1: the part of the export done, 0 to 1.
    zpResult (*UpdateProgressPercent)(uint32_t exporterID, float fraction);
    void* unused2;
    // Slot 3: after kExportProgressSuspended, returns once the export may go on.
    zpResult (*WaitForResume)(uint32_t exporterID);
};
