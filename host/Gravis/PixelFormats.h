// Conversions between the host SDK's pixel-format codes and the host's pixel formats.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace GV {

// An SDK pixel-format code is the host format's name (memory order); the host format adds
// its properties. A code the host does not know gives ('badf', 0x78000).
qelmediatypes::PixelFormat SDKToBEPixelFormat(uint32_t sdkFormat);
uint32_t BEToSDKPixelFormat(const qelmediatypes::PixelFormat& format);

// The bits an encoder writes per channel for a channel depth code (bits 1-3 of a format's
// properties): 8, 10, 16, 16, 24, 32; 0 for other codes.
int32_t ChannelBitDepthToEncodingBitDepth(uint32_t channelDepthCode);

// Whether the machine offers GPU-accelerated rendering.
bool IsGPUAccelerationAvailable();

}  // namespace GV
