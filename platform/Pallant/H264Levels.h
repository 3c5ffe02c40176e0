// The H.264 level limits and the library's own encoder, inside the codec library.
#pragma once

#include "Pallant/H264Codec.h"

#include <cstdint>
#include <memory>

namespace Pallant::detail {

struct H264LevelLimits {
    int32_t level;  // ten times the level
    int64_t maxMacroblocksPerSecond;
    int64_t maxFrameMacroblocks;
    int64_t maxKbps;  // in units of the profile's bitrate factor (1000, 1250 or 3000 bits a second)
};

// The limits of a level; null for 100 (unrestricted) and codes that name no level.
const H264LevelLimits* FindLevelLimits(int32_t level);
// Bits a second of one unit of maxKbps for a profile code (0 Baseline, 1 Main, 2/3 High, 4 High 10).
double BitrateFactor(int32_t profile);
// True when the frame size, the macroblock rate or the peak bitrate goes above the level's limits.
bool ExceedsLevel(int32_t width, int32_t height, double fps, int32_t profile, int32_t level, double targetMbps,
                  double peakMbps);

// The libx264 encoder.
std::shared_ptr<H264Codec> MakeX264Encoder();

}  // namespace Pallant::detail
