// The host's "Zephrin Export Audio Param Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportAudioParamSuiteName[] = "Zephrin Export Audio Param Suite";
inline constexpr int32_t kExportAudioParamSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportAudioParamSuite {
    void* unused0;
};
