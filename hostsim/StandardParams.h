// The host's standard export parameters: the ones the host itself defines and names (codec,
// frame size and rate, pixel aspect, field type, audio settings, buttons), with the host's own
// value lists, as a real host fills them before the plug-in's default parameters.
#pragma once

#include "ParamStore.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

class Host;

// The standard parameter sets of the Export Standard Param suite's slot 0.
inline constexpr int32_t kStandardVideoSet = 0;
inline constexpr int32_t kStandardAudioSetBatch = 1;  // under application type 1: audio codec hidden
inline constexpr int32_t kStandardAudioSet = 11;
inline constexpr int32_t kStandardH26xBitrateSet = 4;

// The host's frame durations (ticks) and pixel aspect ratios with their names, in list order.
const std::vector<std::pair<int64_t, std::u16string>>& HostFrameRates();
const std::vector<std::pair<std::pair<int32_t, int32_t>, std::u16string>>& HostPixelAspectRatios();

// Adds one set of standard parameters and their groups to the store; a parameter the store
// already holds is kept as it is. False for an unknown set.
bool AddStandardParams(ParamStore& store, int32_t set);

// The host's standard summary texts (256 UTF-16 units each, terminated): the host's own when it
// has them, else "<W>x<H>, <rate> fps, <field order>" and "<rate> Hz" from the parameters.
void WriteSummaryTexts(Host& host, char16_t* videoText, char16_t* audioText);

}  // namespace hostsim
