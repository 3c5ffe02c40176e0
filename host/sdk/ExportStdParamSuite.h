// The host's "Zephrin Export Standard Param Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportStdParamSuiteName[] = "Zephrin Export Standard Param Suite";
inline constexpr int32_t kExportStdParamSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportStdParamSuite {
    // Slot 0: adds one set of the host's standard parameters (0 video, 1 and 11 audio, 4 the
    // H.26x bitrate parameters).
    zpResult (*AddStandardParams)(uint32_t exporterID, int32_t set);
    // Slot 1: the source's audio channel type; what it changes is the host's.
    zpResult (*SetSourceChannelType)(uint32_t exporterID, int32_t channelType);
    // Slot 2: fills the host's fields of a video-bitrate query record (selector 13).
    zpResult (*QueryOutputSettings)(uint32_t exporterID, void* bitrateRecord);
    // Slot 3: writes the host's standard summary texts (256 UTF-16 units each).
    zpResult (*MakeParamSummary)(uint32_t exporterID, int32_t doVideo, int32_t doAudio, int32_t reserved,
                                 char16_t* videoSummary, char16_t* audioSummary);
};
