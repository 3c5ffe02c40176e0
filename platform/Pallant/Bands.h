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

// How the last rows of a picture are cut so that no thread waits idle while the others finish
// a picture: the last rows (as many as the threads less one, or every row of a picture with
// fewer rows than threads) are each cut into parts of partUnits units (a ProRes row's units
// are its slices), the last part of a row taking what is left.
struct TailCut {
    uint32_t rows = 0;       // the rows cut, the picture's last ones
    uint32_t partUnits = 0;  // 0: none cut
};
// rows: the picture's rows; units: the units of one row; threads: those that share the rows.
TailCut CutTail(uint32_t rows, uint32_t units, uint32_t threads);

// Lays out the joined frame of width pixels from the bands' frames, top band first, a row
// cut into parts given left part first; false when it refuses them.
using BandJoiner = bool (*)(std::span<const std::span<const uint8_t>> bands, uint32_t width, JoinLayout& layout);

// ProRes: the bands made by encoders set up as for the whole picture but for their size: whole
// rows of the picture, or parts of one row whose widths add up to the picture's. Refuses frames
// it cannot read, bands whose headers differ in anything but size, bands that do not cover
// whole macroblock rows (every row but the last a multiple of ProResRowLines), and parts that
// do not end at a slice boundary (every part of a row but its last a whole number of slices).
bool JoinProResBands(std::span<const std::span<const uint8_t>> bands, uint32_t width, JoinLayout& layout);

// Animation: the bands' key frames, each of whole rows. Refuses frames that are not
// whole-picture key frames.
bool JoinAnimationBands(std::span<const std::span<const uint8_t>> bands, uint32_t width, JoinLayout& layout);

}  // namespace Pallant::detail
