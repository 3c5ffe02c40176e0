// Pieces of the H.264 encoded-sample road that need no exporter.
#pragma once

#include <cstdint>

namespace Wrenfield {

// The frame number of an encoder time stamp (1/27000000 s) at ticksPerSecond / frameDuration
// frames a second: the time stamp in frames, rounded down after adding a quarter frame.
// 0 when either is not positive. Exact for every time stamp (no intermediate overflows).
int64_t PictureNumber(uint64_t timeStamp, int64_t ticksPerSecond, int64_t frameDuration);

}  // namespace Wrenfield
