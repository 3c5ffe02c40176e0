// How near a decoded picture is to the host's test pattern.
#pragma once

#include <cstdint>

namespace testsupport {

// How a decoded picture's samples lie: B, G, R and alpha (not compared), or R, G and B.
enum class Packing { BGRA, RGB24 };

// The PSNR (over R, G and B) of a picture against the host's test pattern of frame `index`;
// 99 when they are the same.
double PatternPSNR(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t index,
                   Packing packing = Packing::BGRA);

}  // namespace testsupport
