// What an H.264 level takes, in words, for a frame format the dialog could not keep.
#pragma once

#include "ParamStore.h"

#include <cstdint>
#include <string>

namespace hostsim {

// For the dialog's profile, level and bitrates: the interlaced pictures, frame size and highest
// rate of the dialog's rate list the level takes at the asked size, and the lowest level that
// takes the asked format ("level 4.1 takes 1920x1080 at up to 29.97 frames a second; level 4.2
// takes 1920x1080 at 50"). Empty when the level takes the format.
std::string H264LevelTakes(const ParamStore& params, int64_t width, int64_t height, int64_t frameDuration,
                           int32_t fieldType);

}  // namespace hostsim
