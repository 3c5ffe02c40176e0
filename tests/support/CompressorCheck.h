// Helpers of the compressor tests: a known picture in each host input layout, a compressor
// run over it, and libavcodec's decoder as the outside reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pallant/Compressor.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace pallant_test {

// A four-character code from its text, most significant character first.
uint32_t FourCC(const char* text);

// A host format by name ("v210", "VUYA", ...) with its properties.
qelmediatypes::PixelFormat Format(const char* name);

// The test picture in the row layout the compressors read for a format, in rows of
// rowBytes (at least the layout's; more leaves padding), top row first or, with bottomUp,
// bottom row first. For ProRes 4444 the VUYA-family formats are written as the exporter's
// conversion leaves them (16-bit or float A,Y,U,V). A noisy picture has strong noise on every
// sample (PSNR measures against the picture without it).
struct Image {
    uint32_t width = 0, height = 0;
    int64_t rowBytes = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* Row(uint32_t memoryRow) const { return bytes.data() + size_t(memoryRow) * size_t(rowBytes); }
};
Image MakeImage(const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height, bool bottomUp = false,
                int64_t extraRowBytes = 0, bool noisy = false);

// Whether the exporter hands the codec pictures of the format bottom row first (Animation and
// ProRes in the formats the host stores from the last row up).
bool StoredBottomUp(uint32_t codecType, const qelmediatypes::PixelFormat& format);

// Frees a decoded frame.
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Decodes one frame with a fresh decoder ("prores", "dnxhd", "qtrle"); null on failure.
// bitsPerCodedSample and codecTag (a four-character code) are what a movie's sample
// description would tell the decoder.
FramePtr Decode(const char* decoder, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height,
                int bitsPerCodedSample = 0, uint32_t codecTag = 0);

// The smallest per-plane PSNR of a decoded frame against the test picture made for format.
double PSNR(const AVFrame& decoded, const qelmediatypes::PixelFormat& format);

// Make, Initialize and Compress in one go; the compressed bytes, empty (with a test failure)
// when a step fails.
std::vector<uint8_t> CompressImage(uint32_t codecType, const Image& image, const qelmediatypes::PixelFormat& format,
                                   uint8_t flag, const Pallant::CodecParams& params);

// Compresses with an initialised compressor; empty when it fails.
std::vector<uint8_t> CompressWith(Pallant::Compressor& codec, const void* source, uint32_t size, int32_t rowBytes);

}  // namespace pallant_test
