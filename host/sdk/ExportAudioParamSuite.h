// The host's "Zephrin Export Audio Param Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportAudioParamSuiteName[] = "Zephrin Export Audio Param Suite";
inline constexpr int32_t kExportAudioParamSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them. A negative result
// is a failure.
struct zpExportAudioParamSuite {
    // Slot 0: the number of output audio tracks.
    zpResult (*GetNumAudioTracks)(uint32_t exporterID, int32_t* trackCount);
};
