// Movies the host's sequence is made of: each clip's compressed samples as the file stores
// them, and its pictures decoded for ordinary rendering.
#pragma once

#include "Quillet/VideoFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostsim {

// The compressed-frame pixel format of a codec: '@' and its last three characters, in memory order.
uint32_t CompressedFormatOf(uint32_t code);

// A clip's video as a segment is judged by: its compressed-frame pixel format (the codec, and
// for CineForm whether it is Y'CbCr ("@CFY") or RGB ("@CFH")), its frame size, duration and
// field order (0 progressive, 1 upper first, 2 lower first), and for Animation the bits of a
// pixel (24, or 32 with alpha; 0 for other codecs).
struct SegmentFormat {
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t frameDuration = 0;  // ticks
    int32_t fieldType = 0;
    int32_t depth = 0;
    int32_t dvAspect = 0;  // DV frames: the display aspect their packs carry (DVDisplayAspect); else 0
};
// The display aspect DV frames of a pixel aspect ratio carry: 2 for 16:9 (a ratio of at least
// 1.15), else 1 (4:3; an unknown ratio too).
int32_t DVDisplayAspect(int64_t numerator, int64_t denominator);
// Whether frames of `source` can be delivered as they are stored to an export that asks for
// `target`: the same format, size, duration, field order, depth and DV display aspect.
bool SegmentQualifies(const SegmentFormat& source, const SegmentFormat& target);

class SourceMovie {
public:
    // Reads a movie's first video stream; null with `error` set when it has none, its codec is
    // not intra-only (each frame must decode by itself), or a sample does not lie wholly inside
    // the file (a file cut short).
    static std::shared_ptr<const SourceMovie> Open(const std::string& path, std::string& error);

    const std::string& Path() const { return mPath; }
    uint32_t Codec() const { return mCodec; }  // the sample description's code
    const SegmentFormat& Format() const { return mFormat; }
    bool HasAlpha() const { return mHasAlpha; }
    int32_t FrameCount() const { return int32_t(mSamples.size()); }
    // The stored bytes of a sample, unchanged.
    const std::vector<uint8_t>& Sample(int32_t index) const { return mSamples.at(size_t(index)); }
    // Why a frame could not be made.
    enum class Fault { None, Undecodable, NoMemory, Unconvertible };
    // Frame `index` decoded, scaled to width x height and converted to `format`; empty when it
    // cannot be made, with the reason in `fault` when one is given.
    GV::IVideoFrameRef Render(int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height,
                              const qelmediatypes::PixelAspectRatio& aspect, Fault* fault = nullptr) const;

private:
    std::string mPath;
    uint32_t mCodec = 0;
    int32_t mCodecID = 0;  // libavcodec's
    int32_t mBitsPerCodedSample = 0;
    // The Y'CbCr matrix and range the stream is tagged with (libavutil's; unspecified: 2 and 0).
    int32_t mColorSpace = 2;
    int32_t mColorRange = 0;
    std::vector<uint8_t> mExtradata;
    SegmentFormat mFormat;
    bool mHasAlpha = false;
    std::vector<std::vector<uint8_t>> mSamples;
};

}  // namespace hostsim
