// The sample writer: queued frames written in index order, repeats, DV packs and 24p pulldown.
#include "Export/DVFrame.h"
#include "Export/ExportResults.h"
#include "Export/FramePipeline.h"
#include "Pixwold/Pixwold.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "qelcore/Config.h"
#include "qelcore/Debug.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Wrenfield {

namespace {

constexpr uint64_t kDVFrameBytes = 120000;  // one DV25 NTSC frame: the 24p pulldown output

// Codecs whose samples are the rows of an uncompressed frame.
bool IsUncompressedOutputCode(uint32_t code) {
    return code == FourCC("raw ") || code == FourCC("2vuy") || code == FourCC("uyvy") || code == FourCC("v210");
}

// Whether the fixed formats of a codec's catalogue entry take the export's frames: its frame
// size, one of its frame rates, and its field order or progressive frames. An entry without
// fixed formats takes any.
bool EntryTakesFrames(const VideoCodecItem& item, const ExportSettings& s) {
    const auto within = [](int64_t value, uint32_t least, uint32_t most) {
        return (least == 0 || value >= int64_t(least)) && (most == 0 || value <= int64_t(most));
    };
    if (!within(s.width, item.minWidth, item.maxWidth) || !within(s.height, item.minHeight, item.maxHeight))
        return false;
    // A rate the host gave in frames a second comes within a few ticks of the exact duration.
    const auto sameRate = [&s](int64_t d) { return std::llabs(s.frameDuration - d) * 10000 <= d; };
    if (!item.frameDurations.empty() && std::none_of(item.frameDurations.begin(), item.frameDurations.end(), sameRate))
        return false;
    return item.fieldOrder == 4 || s.fieldType == 0 || s.fieldType == item.fieldOrder;
}

}  // namespace

uint32_t CDVFrame::SequenceCount() const {
    if (mSize != 0) return mSize / kSequenceBytes;
    return Is625Lines() ? 12 : 10;
}

void CDVFrame::SetFrameSequencePack(int32_t frameNumber, int32_t mode) {
    static constexpr uint8_t kT[5] = {2, 2, 1, 1, 2};
    const uint32_t phase = uint32_t(frameNumber) % 5;
    for (uint32_t s = 0; s < SequenceCount(); ++s) {
        uint8_t* pack = mData + s * kSequenceBytes + (s % 2 == 0 ? 468 : 263);
        pack[0] = 0x64;
        pack[1] = uint8_t(kT[phase] | ((mode + 2) << 6) | ((frameNumber & 1) ? 8 : 4));
        pack[2] = 0x24;
        pack[3] = uint8_t(phase);
        pack[4] = uint8_t(((pack[1] + pack[2] + pack[3]) & 0xFF) ^ 0x55);
    }
}

int32_t CDVFrame::SetDisplayAspect(int32_t mode) {
    uint8_t display = 0, broadcast = 0;
    switch (mode) {
    case 0: display = 0, broadcast = Is625Lines() ? 1 : 0; break;
    case 1: display = 1, broadcast = 0; break;
    case 2: display = Is625Lines() ? 7 : 2, broadcast = Is625Lines() ? 1 : 0; break;
    case 3: display = 1, broadcast = 1; break;
    case 4: display = 6, broadcast = 1; break;
    default: return -1;
    }
    for (uint32_t s = 0; s < SequenceCount(); ++s) {
        uint8_t* pack = mData + s * kSequenceBytes + (s % 2 == 0 ? 453 : 248);
        if (pack[0] != 0x61) continue;
        pack[2] = uint8_t((pack[2] & 0xF8) | display);
        pack[3] = uint8_t((pack[3] & 0xFC) | broadcast);
    }
    return 0;
}

bool Wrenfield::DVFramesFitOutput() const {
    VideoCodecItem item;
    return PW_GetDVFrameSize(mSettings.callbackPixelFormat, nullptr, nullptr) != 0 &&
           (!GetCurrentVideoCodecItem(GetExporterID(), item) || EntryTakesFrames(item, mSettings));
}

GV::IVideoFrameRef Wrenfield::ConvertDeliveredFrame(const GV::IVideoFrameRef& frame) {
    const qelmediatypes::PixelFormat format = frame->GetPixelFormat();
    if (qelmediatypes::IsCompressedName(format.format)) return frame;
    const PW_PixelFormat output = mSettings.callbackPixelFormat;
    // A compressing codec's samples are its compressed frames: pixels are never written as one.
    if (!IsUncompressedOutputCode(mSettings.videoCodec) && !IsDVCodec(mSettings.videoCodec))
        throw std::runtime_error("the export's codec takes compressed frames only");
    // DV samples are DV frames of the codec's own format, size, rate and field order; any other
    // picture would be written as bytes the track calls DV.
    if (IsDVCodec(mSettings.videoCodec) && !mSettings.dvFramesFit)
        throw std::runtime_error("the export's frames are not frames of its DV format");
    if (output == kPW_PixelFormat_None) return frame;  // no output format chosen: nothing to convert to
    const uint32_t width = uint32_t(mSettings.width), height = uint32_t(mSettings.height);
    // Pictures of a size the format cannot hold, or its readers cannot take, are not written.
    if (!PW_TakesFrameSize(output, width, height))
        throw std::runtime_error("the output pixel format takes no frames of the export's size");
    const bool bottomUp = PW_IsOriginBottomLeft(output);
    const qelmediatypes::PixelFormat outputFormat = PW_PWPixelFormatToQELPixelFormat(output);
    if (format == outputFormat && !bottomUp) return frame;

    const QL::IVideoFrameMemoryAccess* source = QL::GetMemoryAccess(frame);
    if (!source || !source->GetPixelAddress())
        qelcore::config::DoThrowNullPtrException(qelcore::debug::GetTypeName<QL::IVideoFrameMemoryAccess>());
    GV::IVideoFrameRef converted;
    QL::CreateVideoFrame(converted, outputFormat, width, height,
                         {int32_t(mSettings.pixelAspectNumerator), int32_t(mSettings.pixelAspectDenominator)},
                         frame->GetColorSpace(), false, false);
    const QL::IVideoFrameMemoryAccess* destination = QL::GetMemoryAccess(converted);
    if (!destination || !destination->GetPixelAddress())
        qelcore::config::DoThrowNullPtrException(qelcore::debug::GetTypeName<QL::IVideoFrameMemoryAccess>());

    uint8_t* to = destination->GetPixelAddress();
    int64_t toRowBytes = destination->GetRowBytes();
    if (bottomUp && height > 0) {
        to += toRowBytes * int64_t(height - 1);
        toRowBytes = -toRowBytes;
    }
    // A frame that could not be converted would be written as a black or garbage picture.
    if (PW_Convert(source->GetPixelAddress(), source->GetRowBytes(), PW_QELPixelFormatToPWPixelFormat(format), to,
                   toRowBytes, output, width, height, 4) != 0)
        throw std::runtime_error("the delivered frame cannot be converted to the output pixel format");
    return converted;
}

int32_t Wrenfield::PackRGBSample(const GV::IVideoFrameRef& frame, const uint8_t* pixels, int64_t rowBytes, bool rgb24) {
    // 'raw ' samples are 8-bit rows from the top, ARGB at 32 bits and RGB at 24. Frames in
    // B,G,R,A order, 8-bit or float, are stored from the last row up (the output conversion
    // leaves them so); float channels are brought to 8 bits.
    const uint32_t width = frame->GetWidth(), height = frame->GetHeight();
    const uint32_t name = frame->GetPixelFormat().format;
    const bool floats = name == qelmediatypes::PixelFormatName("BGRf");
    const bool bgra = floats || name == qelmediatypes::PixelFormatName("bgra");
    if (!bgra && !rgb24) return 0;  // written as delivered
    const bool bottomUp = PW_IsOriginBottomLeft(PW_QELPixelFormatToPWPixelFormat(frame->GetPixelFormat()));
    const int a = bgra ? 3 : 0, r = bgra ? 2 : 1, g = bgra ? 1 : 2, b = bgra ? 0 : 3;
    const size_t inPixel = floats ? 16 : 4, outPixel = rgb24 ? 3 : 4;
    const auto channel = [floats](const uint8_t* in, int c) -> uint8_t {
        if (!floats) return in[c];
        float v;
        std::memcpy(&v, in + 4 * c, sizeof v);
        return !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : uint8_t(std::lround(v * 255.0f));
    };
    try {
        mPackedRGB.resize(size_t(width) * outPixel * height);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = pixels + int64_t(bottomUp ? height - 1 - y : y) * rowBytes;
        uint8_t* out = mPackedRGB.data() + size_t(y) * width * outPixel;
        for (uint32_t x = 0; x < width; ++x, in += inPixel, out += outPixel) {
            if (rgb24) {
                out[0] = channel(in, r), out[1] = channel(in, g), out[2] = channel(in, b);
            } else {
                out[0] = channel(in, a), out[1] = channel(in, r), out[2] = channel(in, g), out[3] = channel(in, b);
            }
        }
    }
    return 1;
}

zpResult Wrenfield::WriteQueuedVideoFrames(QT::QTWriter& writer, uint64_t videoTrack) {
    ExportSettings& s = mSettings;
    if (!s.hasVideo || mStop.load(std::memory_order_acquire)) return kZpResultSuccess;

    if (mPendingRepeatCount > 0) {
        --mPendingRepeatCount;
        ++mNextFrameToWrite;
        return WriteVideoSample(writer, videoTrack, mLastFrameCopy.get(), mLastFrameCopySize, s.sampleDuration, 0, 0,
                                false);
    }

    // Frames queued past an end lowered meanwhile (a cancel's cut) are not written.
    while (mNextFrameToWrite < GetEndFrameIndex()) {
        FrameQueueEntry entry;
        bool moreEntries = false;
        {
            qelcore::threads::RecursiveMutexLock lock(mFrameQueueLock, kLockLimitMs);
            auto it = mFrameQueue.find(mNextFrameToWrite);
            if (it == mFrameQueue.end() || it->second.empty()) return kZpResultSuccess;
            entry = std::move(it->second.front());
            it->second.pop();
            if (it->second.empty()) {
                mFrameQueue.erase(it);
            } else {
                moreEntries = true;
            }
        }
        if (mStop.load(std::memory_order_acquire)) {
            const int32_t error = mFirstError.load(std::memory_order_acquire);
            return error != 0 ? error : kResultCancelled;
        }
        const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(entry.frame);
        if (!entry.frame || !memory || !memory->GetPixelAddress()) return kResultFrameWithoutData;

        int64_t repeat = std::max(entry.repeatCount, 1);
        const int64_t left = int64_t(GetEndFrameIndex()) - mNextFrameToWrite;
        if (repeat > left) repeat = std::max<int64_t>(left, 1);

        uint8_t* bytes = memory->GetPixelAddress();
        uint64_t size = 0;
        const qelmediatypes::PixelFormat format = entry.frame->GetPixelFormat();
        if (qelmediatypes::IsCompressedName(format.format) || !QL::Get2DPixelMemoryAccess(entry.frame)) {
            // Compressed bytes, or a DV frame: the memory reports their size.
            size = uint64_t(memory->GetRowBytes());
        } else {
            const uint32_t height = entry.frame->GetHeight();
            const int64_t rowBytes = memory->GetRowBytes();
            size = uint64_t(rowBytes < 0 ? -rowBytes : rowBytes) * height;
            if (s.videoCodec == FourCC("raw ")) {
                // 24-bit unless the depth is one with alpha, as the track's description says.
                const bool rgb24 = s.bitDepthCode != 3 && s.bitDepthCode != 5;
                const int32_t packed = PackRGBSample(entry.frame, bytes, rowBytes, rgb24);
                if (packed < 0) return kResultNotMade;
                if (packed > 0) {
                    bytes = mPackedRGB.data();
                    size = mPackedRGB.size();
                }
            }
        }

        // Bytes too few for one DIF sequence hold no header pack to set. The packs are set in a
        // copy: the delivered bytes are the host's, which may serve them again.
        if (IsDVCodec(s.videoCodec) && size >= CDVFrame::kSequenceBytes) {
            try {
                mDVSample.assign(bytes, bytes + size);
            } catch (const std::bad_alloc&) {
                return kResultNotMade;
            }
            bytes = mDVSample.data();
            const double ratio = s.pixelAspectDenominator != 0
                                     ? double(s.pixelAspectNumerator) / double(s.pixelAspectDenominator)
                                     : 1.0;
            CDVFrame(bytes, uint32_t(size)).SetDisplayAspect(ratio >= 1.15 ? 2 : 0);
        }

        int64_t duration = s.sampleDuration;
        if (repeat > 1 && s.expandStills) {
            duration = repeat * int64_t(s.sampleDuration);
            mNextFrameToWrite += int32_t(repeat);
        } else if (repeat > 1) {
            mPendingRepeatCount = int32_t(repeat - 1);
            if (mLastFrameCopyCapacity < size) {
                std::shared_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
                if (!grown) return kResultNotMade;
                mLastFrameCopy = std::move(grown);
                mLastFrameCopyCapacity = size;
            }
            std::memcpy(mLastFrameCopy.get(), bytes, size);
            mLastFrameCopySize = size;
            ++mNextFrameToWrite;
        } else if (!moreEntries) {
            ++mNextFrameToWrite;
        }

        const zpResult r = WriteVideoSample(writer, videoTrack, bytes, size, duration, entry.sampleValue,
                                            entry.sampleFlags, entry.newSample == 0);
        if (r != kZpResultSuccess || !moreEntries) return r;
    }
    return kZpResultSuccess;
}

zpResult Wrenfield::WriteVideoSample(QT::QTWriter& writer, uint64_t track, uint8_t* data, uint64_t size,
                                     int64_t duration, uint32_t sampleValue, uint8_t flag, bool continuation) {
    const ExportSettings& s = mSettings;
    if (!s.pulldown24p) {
        return AddVideoSample(writer, track, data, size, 1, duration, 0, sampleValue, flag, continuation) < 0
                   ? kResultWriteFailed
                   : 0;
    }

    // 2:3 pulldown: four 24p DV frames make five 29.97 ones, the third standing in two.
    // Only whole DV25 NTSC frames are copied, merged and patched.
    if (size != kDVFrameBytes) return kResultWriteFailed;
    if (!mPulldownPreviousFrame) mPulldownPreviousFrame.reset(new uint8_t[kDVFrameBytes]());
    if (!mPulldownMergedFrame) mPulldownMergedFrame.reset(new uint8_t[kDVFrameBytes]());
    const bool merge = s.mergeFields != 0;
    int32_t& n = mDVFrameCounter;
    // A sample of a still stands for several frames of the sample duration.
    const int64_t stillFrames = s.sampleDuration > 0 ? duration / int64_t(s.sampleDuration) : 1;
    const int64_t frameLength = stillFrames > 1 ? int64_t(s.sampleDuration) : duration;
    // One sample standing for `frames` output frames, numbered from n.
    auto write = [&](uint8_t* frame, int32_t frames = 1) {
        CDVFrame(frame, uint32_t(kDVFrameBytes)).SetFrameSequencePack(n, 1);
        const bool ok =
            AddVideoSample(writer, track, frame, kDVFrameBytes, 1, frames * frameLength, 0, 0, 0, false) >= 0;
        n += frames;
        return ok;
    };
    // The first field of the frame that stands in two comes from the frame before.
    auto merged = [&](uint8_t* frame) -> uint8_t* {
        if (!merge) return frame;
        const bool made = PW_MergeDV(mPulldownPreviousFrame.get(), frame, mPulldownMergedFrame.get(),
                                     uint32_t(kDVFrameBytes), 4) == kPW_Success;
        return made ? mPulldownMergedFrame.get() : nullptr;
    };

    // A still of several frames lasts as long as its frames do after pulldown: one sample as
    // long as all the output frames they make, after the merged one where the still begins on
    // a doubled frame.
    if (stillFrames > 1) {
        int32_t outputs = 0;
        bool coversSecond = false;  // one of its frames is the one the next merge reads
        for (int64_t i = 0; i < stillFrames; ++i) {
            const int32_t phase = (n + outputs) % 5;
            coversSecond = coversSecond || phase == 1;
            outputs += phase == 2 ? 2 : 1;
        }
        if (merge && n % 5 == 2) {
            uint8_t* first = merged(data);
            if (!first || !write(first)) {
                n += outputs - (first ? 1 : 0);
                return kResultWriteFailed;
            }
            --outputs;
        }
        if (merge && coversSecond) std::memcpy(mPulldownPreviousFrame.get(), data, kDVFrameBytes);
        return write(data, outputs) ? 0 : kResultWriteFailed;
    }

    switch (n % 5) {
    case 1:
        if (merge) std::memcpy(mPulldownPreviousFrame.get(), data, kDVFrameBytes);
        return write(data) ? 0 : kResultWriteFailed;
    case 2: {
        uint8_t* first = merged(data);
        if (!first || !write(first)) {
            n += first ? 1 : 2;  // the frames it stood in for count as attempted
            return kResultWriteFailed;
        }
        return write(data) ? 0 : kResultWriteFailed;
    }
    default:
        return write(data) ? 0 : kResultWriteFailed;
    }
}

int32_t Wrenfield::AddVideoSample(QT::QTWriter& writer, uint64_t track, const uint8_t* data, uint64_t size,
                                  uint32_t count, int64_t duration, int64_t reserved, uint32_t sampleValue, uint8_t flag,
                                  bool continuation) {
    if (continuation) return writer.AppendToLastSample(track, data, size);
    const int32_t r = writer.AddSample(track, data, size, count, duration, reserved, sampleValue, flag);
    ++mVideoSamplesSinceFlush;
    if (mProResFlushEnabled && mVideoSamplesSinceFlush >= mProResFlushInterval) {
        writer.FlushTrack(track);
        mVideoSamplesSinceFlush = 0;
    }
    return r;
}

}  // namespace Wrenfield
