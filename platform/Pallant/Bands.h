// Horizontal bands of one picture, each encoded on its own, and the joining of their frames
// into the one frame a whole-picture encoder makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Pallant::detail {

// How the rows of a picture are cut into bands: every band but the last has bandLines rows,
// the last the rest. Empty for a height of 0.
std::vector<uint32_t> BandHeights(uint32_t height, uint32_t bandLines);

// The lines of a ProRes macroblock row: 16, or 32 frame lines (16 of each field) interlaced.
constexpr uint32_t ProResRowLines(bool interlaced) { return interlaced ? 32 : 16; }

// Where the bytes of the bands' frames go in the joined frame: the joined frame's headers,
// then per band the ranges of its frame copied as they are. The bands' copies are
// independent of one another, so each can be made on its own thread.
struct JoinLayout {
    struct Piece {
        size_t from, size, to;  // offset in the band's frame (or in head), count, offset in the frame
    };
    size_t size = 0;                          // of the joined frame
    std::vector<uint8_t> head;                // the joined frame's own header bytes
    std::vector<Piece> headPieces;            // from head
    std::vector<std::vector<Piece>> pieces;   // from each band's frame

    // Copies the header bytes, or band's pieces, into frame (of size bytes).
    void CopyHead(uint8_t* frame) const;
    void CopyBand(std::span<const uint8_t> band, size_t index, uint8_t* frame) const;
};

// Lays out the joined frame of the bands' frames, top band first; false when it refuses them.
using BandJoiner = bool (*)(std::span<const std::span<const uint8_t>> bands, JoinLayout& layout);

// ProRes: the bands made by encoders set up as for the whole picture but for their height.
// Refuses frames it cannot read, bands whose headers differ in anything but height, and bands
// that do not cover whole macroblock rows (every band but the last a multiple of
// ProResRowLines).
bool JoinProResBands(std::span<const std::span<const uint8_t>> bands, JoinLayout& layout);

// Animation: the bands' key frames. Refuses frames that are not whole-picture key frames.
bool JoinAnimationBands(std::span<const std::span<const uint8_t>> bands, JoinLayout& layout);

}  // namespace Pallant::detail
