// The frame callback's DV100 720p compression, done by Pixwold.
#pragma once

#include <cstdint>

namespace Wrenfield {

// DV100 720p compression of `width` x `height` pixels into `destinationFormat` (a Pixwold DV100
// 720p format), with the given channel offset. 0 on success.
int32_t CompressDV100720p(const void* source, int64_t sourceRowBytes, uint32_t sourceFormat, uint32_t width,
                          uint32_t height, void* destination, int64_t destinationRowBytes, int32_t channelOffset,
                          uint32_t destinationFormat);

}  // namespace Wrenfield
