// The frame callback's DV100 720p compression, done by Pixwold.
#include "Codecs/DV100Compression.h"
#include "Pixwold/Pixwold.h"

namespace Wrenfield {

namespace {
// Passed to Pixwold with every call; callers have no say in it.
constexpr int32_t kCompressionQuality = 4;
}  // namespace

// Hands every argument to Pixwold unchanged and returns its result as it is. Row distances are
// signed 64-bit values, nothing is checked or copied here, and both buffers stay the caller's.
int32_t CompressDV100720p(const void* source, int64_t sourceRowBytes, uint32_t sourceFormat, uint32_t width,
                          uint32_t height, void* destination, int64_t destinationRowBytes, int32_t channelOffset,
                          uint32_t destinationFormat) {
    return PW_CompressDV100720pWithChannelOffset(source, sourceRowBytes, sourceFormat, width, height, destination,
                                                 destinationRowBytes, channelOffset, destinationFormat,
                                                 kCompressionQuality);
}

}  // namespace Wrenfield
