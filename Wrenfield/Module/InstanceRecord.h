// The record the host keeps for each exporter instance (selectors 2 to 8).
#pragma once

#include "H26xSavedSettings.h"

#include <cstdint>
#include <vector>

namespace Wrenfield {

// The module's audio sample rates in hertz, lowest first.
inline constexpr int32_t kSampleRateTable[] = {8000, 11025, 16000, 22050, 32000,
                                               44100, 48000, 88200, 96000};

// The code set of an export colour space: the ProRes list (BT.709, HLG, PQ) or the H.26x one
// (BT.709, BT.2020, HLG, PQ); unknown until this instance lists one.
enum class ExportColorSpaceCodes : int32_t { Unknown, ProRes, H26x };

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
    // The codes the stored export colour space belongs to: those of the list last built for it.
    ExportColorSpaceCodes exportColorSpaceCodes = ExportColorSpaceCodes::Unknown;
};

}  // namespace Wrenfield
