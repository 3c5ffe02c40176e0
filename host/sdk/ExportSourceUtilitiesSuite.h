// The host's "Zephrin Export Source Utilities Suite" suite, version 2.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportSourceUtilitiesSuiteName[] = "Zephrin Export Source Utilities Suite";
inline constexpr int32_t kExportSourceUtilitiesSuiteVersion = 2;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportSourceUtilitiesSuite {
    // Slot 0: non-zero when the host knows the export's source.
    int32_t (*HasSourceInfo)(uint32_t exporterID);
    // Slot 1: the source's video codec code.
    uint32_t (*GetSourceVideoCodec)(uint32_t exporterID);
    // Slot 2: shows a warning to the user.
    zpResult (*ShowWarning)(const char16_t* text);
    // Slot 3: the source sequence's VR description: its projection (0 none, 1 equirectangular),
    // frame layout (0 monoscopic, 1 over/under, 2 side by side) and fields of view in degrees.
    zpResult (*GetSourceVRInfo)(uint32_t exporterID, int32_t* projection, int32_t* frameLayout,
                                int32_t* horizontalFOV, int32_t* verticalFOV);
};
