// DV encoding and decoding behind PW_Convert, through libavcodec's dvvideo codec.
#pragma once

#include "Pixwold/Pixwold.h"

#include <cstdint>

namespace pixwold {

bool IsDVFormat(PW_PixelFormat format);
// PW_Convert where the source or the destination (or both) is a DV format. A DV100 720p
// frame made here has the given channel offset (0 or 2); -1 encodes in channels 0 and 1 and
// copies a frame of the destination format as it is.
int32_t ConvertDV(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat, void* destination,
                  int64_t destinationRowBytes, PW_PixelFormat destinationFormat, uint32_t width, uint32_t height,
                  int32_t channelOffset);

}  // namespace pixwold

// PW_Convert, with the channel offset of a DV100 720p destination.
int32_t PW_ConvertWithChannelOffset(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat,
                                    void* destination, int64_t destinationRowBytes, PW_PixelFormat destinationFormat,
                                    uint32_t width, uint32_t height, int32_t options, int32_t channelOffset);
