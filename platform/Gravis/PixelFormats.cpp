/*
 * Converts pixel formats and channel depth codes between the SDK and the media types, and keeps an
 * atomic GPU availability switch that starts off and is changed by the testing setter.
 */
#include "Gravis/PixelFormats.h"

#include "Gravis/Testing.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <atomic>
#include <iterator>

namespace GV {

namespace {
std::atomic<bool> sGPUAccelerationAvailable{false};  // no accelerator on this platform
}  // namespace

qelmediatypes::PixelFormat SDKToBEPixelFormat(uint32_t sdkFormat) {
    const qelmediatypes::PixelFormat format = qelmediatypes::LookupPixelFormat(sdkFormat);
    // Only the flags are compared; on a match the whole invalid pair is returned, whatever format
    // code the lookup gave.
    return format.flags == qelmediatypes::kPixelFormatPair_Invalid.flags ? qelmediatypes::kPixelFormatPair_Invalid
                                                                         : format;
}

uint32_t BEToSDKPixelFormat(const qelmediatypes::PixelFormat& format) { return format.format; }

int32_t ChannelBitDepthToEncodingBitDepth(uint32_t channelDepthCode) {
    static constexpr int32_t kBits[] = {8, 10, 16, 16, 24, 32};
    // The code is an index: 1 gives 10, 2 and 3 both give 16, and 6 or more gives 0.
    return channelDepthCode < std::size(kBits) ? kBits[channelDepthCode] : 0;
}

bool IsGPUAccelerationAvailable() { return sGPUAccelerationAvailable.load(std::memory_order_acquire); }

void testing::SetGPUAccelerationAvailable(bool available) {
    sGPUAccelerationAvailable.store(available, std::memory_order_release);
}

}  // namespace GV
