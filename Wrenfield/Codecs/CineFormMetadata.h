// The metadata of CineForm samples: the values each sample carries, the metadata chunk in the
// sample's first bytes, and the rewrite of a delivered sample's values.
#pragma once

#include "Quillet/VideoFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Wrenfield {

class Wrenfield;

// The source's timecode as the host tells it (query 19); without an answer the start is 0, the
// frame duration the export's and no drop frame. A duration of 0 stands for the largest value.
struct TimecodeSource {
    int64_t startTime = 0;
    int64_t frameDuration = 0;
    bool dropFrame = false;
};
TimecodeSource ReadTimecodeSource(const Wrenfield& exporter);

// The values of one sample: its timecode text (HH:MM:SS:FF, no terminator), the timebase (the
// frame rate to the nearest integer, one byte), the drop-frame flag, the frame number and the
// export's GUID in the platform layout.
struct CineFormSampleValues {
    std::array<char, 11> timecode{};
    uint8_t timebase = 0;
    uint8_t dropFrame = 0;
    uint32_t frameNumber = 0;
    std::array<uint8_t, 16> guid{};
};
// The values of frame `frameIndex` of the export: the timecode of the source's start advanced
// by the index at the source's rate.
CineFormSampleValues CineFormValuesOfFrame(const TimecodeSource& source, int32_t frameIndex,
                                           const std::array<uint8_t, 16>& guid);
// The timecode text of a time at the rate of a frame duration; hours past 99 wrap, and a time
// without a timecode (before 0, or at no rate) gives 00:00:00:00.
std::array<char, 11> CineFormTimecodeText(int64_t time, int64_t frameDuration);
// trunc(ticks per second / frame duration + 0.5), kept to one byte.
uint8_t CineFormTimebase(int64_t frameDuration);
// Whether the drop-frame flag is written at a timebase (30 and 60 only).
constexpr bool CineFormTimebaseHasDropFrame(uint8_t timebase) { return timebase == 30 || timebase == 60; }

// The metadata chunk of a sample: the offset of its first byte, the bound below which its
// tuples start (its end, or byte 1024 when the chunk runs past it) and its end (the offset
// plus the chunk's size). Only a chunk that opens on a 4-byte boundary within the first 1024
// bytes and lies wholly inside the sample is found.
struct CineFormChunk {
    size_t offset = 0;
    size_t limit = 0;
    size_t end = 0;
};
std::optional<CineFormChunk> FindCineFormMetadataChunk(const uint8_t* sample, size_t size);

// Rewrites the values of the sample's chunk in place: TIMB, TIMC, GUID and UFRM, and TIMD
// when the timebase is 30 or 60, of the tuples that start below the chunk's limit. Every read
// and write stays inside the sample, the chunk and each tuple's declared size; a tuple that
// runs past the chunk's end or is too small for its value leaves the whole sample as it was.
// A tag found twice gets the value twice. True when the sample was rewritten.
bool PatchCineFormMetadataChunk(uint8_t* sample, size_t size, const CineFormSampleValues& values);

// Widens 16-bit samples of the host's 15-bit range to the full range in place, for a frame of
// a packed 16-bit format that is not subsampled.
void Convert15To16BitInPlace(const GV::IVideoFrameRef& frame);

}  // namespace Wrenfield
