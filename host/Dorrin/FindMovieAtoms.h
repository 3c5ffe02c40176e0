// Reads the movie box of a finished QuickTime file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dorrin {

// One track of the movie box, in file order.
struct TrackInfoRec {
    uint32_t trakOffset;   // of the 'trak' box from the start of the movie box
    uint32_t trakSize;     // of the 'trak' box, header included
    uint32_t handlerType;  // the media handler ('vide', 'soun', ...); 0 when the track has none
};
static_assert(sizeof(TrackInfoRec) == 12);

// The whole movie box, its 8-byte header first; writable and shared.
using MovieBuffer = std::shared_ptr<std::vector<uint8_t>>;

enum Result : int32_t {
    kNoErr = 0,
    kErrInvalidArgument = -50,  // null path
    kErrOpen = -43,             // the file cannot be opened for reading
    kErrRead = -36,             // a read failed
    kErrNoMovie = -2048,        // no 'moov' box at the top level
    kErrDamaged = -2049,        // a size does not fit what contains it, or the file is truncated
    kErrUnsupported = -2050,    // a 'moov' with a 64-bit size, a size of 0 ("to the end"), or
                                // one larger than kMaxMovieBoxSize

    kErrOutOfMemory = -108,
};

// The largest movie box read (256 MiB, header included): a larger one is refused before any of
// it is read or memory is taken for it. A movie box of a very long movie with many tracks stays
// well below this (its sample tables take some bytes per sample).
constexpr uint32_t kMaxMovieBoxSize = 256u << 20;

// The 'trak' children of a movie box held whole in memory (its 8-byte header first, its size
// field equal to the buffer's length), each with its handler type, as FindMovieAtoms lists
// them. Reads nothing outside the buffer whatever it holds; tracks is set only on success.
int32_t ListMovieTracks(std::span<const uint8_t> moov, std::vector<TrackInfoRec>& tracks);

// Walks the top-level boxes of the file (64-bit sizes are followed), takes the first 'moov'
// ('free' boxes and all others are skipped), reads it whole into moov and lists its 'trak'
// children with the handler type of each track's 'mdia'/'hdlr'. Every size is checked against
// the box that contains it and the file's length before anything is read or allocated, so a
// damaged file gives a negative result, never a read outside the data, and no movie box
// larger than kMaxMovieBoxSize is read. hostIOSuite is not used (pass null). The outputs are set only
// on success.
int32_t FindMovieAtoms(const char16_t* path, MovieBuffer& moov, uint64_t& moovFileOffset,
                       uint32_t& moovSize, std::vector<TrackInfoRec>& tracks,
                       const void* hostIOSuite = nullptr);

}  // namespace Dorrin
