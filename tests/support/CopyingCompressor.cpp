/*
 * Compress copies the source into the object's own buffer and hands out a record pointing at it,
 * unless the call count picks this call to fail.
 */
#include "support/CopyingCompressor.h"

namespace testsupport {

int32_t CopyingCompressor::Initialize(uint32_t, uint32_t, uint8_t, uint32_t, const qelmediatypes::PixelFormat&,
                                      const Pallant::CodecParams&) {
    ++initializations;
    return 0;
}

int32_t CopyingCompressor::Compress(const void* source, uint32_t size, int32_t, void** output, uint32_t* outputSize) {
    // exchange returns the old value: true means another call is still inside.
    if (busy.exchange(true)) overlapped = true;
    int32_t result = Pallant::kCompressorErrCodec;
    // The old count is this call's number; the default mFailAt of -1 matches none.
    if (mCalls.fetch_add(1) != mFailAt) {
        mBytes.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + size);
        mOutput = {mBytes.data(), size};
        *output = &mOutput;
        *outputSize = size;
        result = 0;
    }
    busy = false;
    return result;
}

}  // namespace testsupport
