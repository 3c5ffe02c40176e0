// The movie writer loop's rules that stand on their own.
#pragma once

#include "Export/ExportTypes.h"

#include <cstdint>

namespace Wrenfield {

// Sample frames of audio written per pass of the loop: one second, and 1001/1000 of it when
// audio goes with video at an NTSC-family frame rate (48000 Hz at 29.97 fps gives 48048).
uint64_t AudioChunkSize(const ExportSettings& settings);

}  // namespace Wrenfield
