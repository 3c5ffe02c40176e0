// A compressor for the export's tests: its output is its input, kept in one buffer that the next
// call overwrites; it fails the call it is told to and notes any call that overlaps another.
#pragma once

#include "Pallant/Compressor.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace testsupport {

class CopyingCompressor final : public Pallant::Compressor {
public:
    CopyingCompressor() : mCalls(mOwnCalls) {}
    // compressCalls counts the calls of Compress (shared by the compressors given it); the one
    // numbered failAt (from 0) fails.
    CopyingCompressor(std::atomic<int>& compressCalls, int failAt) : mCalls(compressCalls), mFailAt(failAt) {}

    std::vector<qelmediatypes::PixelFormat> GetSupportedInputFormats() const override { return {}; }
    uint32_t GetCodecType() const override { return 0; }
    bool IsInitialized() const override { return true; }
    qelmediatypes::PixelFormat GetInputFormat() const override { return {}; }
    int32_t Initialize(uint32_t, uint32_t, uint8_t, uint32_t, const qelmediatypes::PixelFormat&,
                       const Pallant::CodecParams&) override;
    int32_t Compress(const void* source, uint32_t size, int32_t, void** output, uint32_t* outputSize) override;
    int32_t End() override { return 0; }

    std::atomic<int> initializations{0};
    std::atomic<bool> busy{false}, overlapped{false};

private:
    std::atomic<int> mOwnCalls{0};
    std::atomic<int>& mCalls;
    const int mFailAt = -1;
    std::vector<uint8_t> mBytes;
    Pallant::CompressedOutput mOutput;
};

}  // namespace testsupport
