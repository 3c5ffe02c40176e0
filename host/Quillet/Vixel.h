// The host's side of frame buffer handles: what the host's frame-buffer suite does with them.
// The plug-in never includes this header.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace QL {

// Disposes a live handle. False, and nothing touched, for a handle that is not live (already
// disposed, or never made).
bool DisposeVixel(void* frameBuffer);
bool IsLiveVixel(void* frameBuffer);
// The pixel format of a live handle's frame; ('badf', 0x78000) otherwise.
qelmediatypes::PixelFormat GetVixelPixelFormat(void* frameBuffer);

}  // namespace QL

namespace QL::testing {

size_t LiveVixelCount();
// Frames made by Quillet that are still alive.
size_t LiveVideoFrameCount();

// The pixel memory of gone frames that Quillet keeps for the next frames of the same size.
struct IdleFrameMemory {
    size_t blocks = 0;
    uint64_t bytes = 0;
};
IdleFrameMemory GetIdleFrameMemory();
// Frees the idle memory and bounds what may be kept from now on.
void SetIdleFrameMemoryBounds(uint64_t maxBytes, size_t maxBlocks);
// Frees the idle memory and puts back the usual bounds.
void ResetIdleFrameMemory();

}  // namespace QL::testing
