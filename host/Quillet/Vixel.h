// The host's side of frame buffer handles: what the host's frame-buffer suite does with them.
// The plug-in never includes this header.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstddef>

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

}  // namespace QL::testing
