// What the host tells the user of source matching: the codec matching chose, or that nothing
// matched and which codec was kept; and whether DNx Match Source has a compression for a frame.
#pragma once

#include "ParamStore.h"

#include <optional>
#include <string>

namespace hostsim {

// The outcome of the last source match, from what the exporter's callback answered the host
// (2 matched, 1 nothing matched; none: the host had no source to describe) and the codec the
// parameters hold after it, named as the codec list names it. `source` is the source as the
// user described it (empty for none).
std::string MatchSourceOutcome(const ParamStore& params, const std::optional<int32_t>& callbackAnswer,
                               const std::string& source);

// "" unless the DNx compression is Match Source (which takes the compression of the frame
// size) and none is of the parameters' frame size and field order; then what it takes.
std::string DNxMatchSourceProblem(const ParamStore& params);

}  // namespace hostsim
