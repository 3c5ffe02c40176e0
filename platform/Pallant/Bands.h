// Horizontal bands of one picture, each encoded on its own, and the joining of their frames
// into the one frame a whole-picture encoder makes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Pallant::detail {

// How the rows of a picture are cut into bands: every band but the last has bandLines rows,
// the last the rest. Empty for a height of 0.
std::vector<uint32_t> BandHeights(uint32_t height, uint32_t bandLines);

// The lines of a ProRes macroblock row: 16, or 32 frame lines (16 of each field) interlaced.
constexpr uint32_t ProResRowLines(bool interlaced) { return interlaced ? 32 : 16; }

// Joins the frames of a picture's bands, top band first, into one frame.
using BandJoiner = bool (*)(std::span<const std::span<const uint8_t>> bands, std::vector<uint8_t>& frame);

// One ProRes frame of the whole picture from the frames of its bands, top band first, each
// made by an encoder set up as for the whole picture but for its height. Refuses (false)
// frames it cannot read, bands whose headers differ in anything but height, and bands that
// do not cover whole macroblock rows (every band but the last a multiple of ProResRowLines).
bool JoinProResBands(std::span<const std::span<const uint8_t>> bands, std::vector<uint8_t>& frame);

// One Animation key frame of the whole picture from the key frames of its bands, top band
// first. Refuses frames that are not whole-picture key frames.
bool JoinAnimationBands(std::span<const std::span<const uint8_t>> bands, std::vector<uint8_t>& frame);

}  // namespace Pallant::detail
