// The record the host keeps for each exporter instance (selectors 2 to 8).
#pragma once

#include "H26xSavedSettings.h"

#include <cstdint>
#include <vector>

namespace Wrenfield {

// The module's audio sample rates in hertz, lowest first.
inline constexpr int32_t kSampleRateTable[] = {8000, 11025, 16000, 22050, 32000,
                                               44100, 48000, 88200, 96000};

struct InstanceRecord {
    InstanceRecord();

    std::vector<int32_t> bitDepthChoices;
    std::vector<int32_t> channelCountChoices;  // -51 stands for 5.1
    double highestSampleRate;
    double lowestSampleRate;
    uint32_t lastVideoCodec = 0;
    int32_t channelChoicesBuiltFor = -1;  // -1: rebuild the channel choices
    // The last H.264 frame size and rate the level accepted; a refused change goes back to it.
    H26xSavedSettings h26xSaved;
};

}  // namespace Wrenfield
