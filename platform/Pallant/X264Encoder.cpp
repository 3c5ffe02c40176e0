// The H.264 encoder on libavcodec's libx264.
#include "../LibavTrace.h"
#include "H264Levels.h"
#include "InputRows.h"
#include "RowPool.h"
#include "qelcore/System.h"
#include "qelmediatypes/PixelFormatProperties.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Pallant::detail {

namespace {

using qelmediatypes::PixelFormatName;
// Time stamps are scaled in 128 bits, because a frame count times ticks times 27000000 can pass
// the range of 64 bits before the division brings it down again.
__extension__ typedef __int128 Wide;

// Pictures smaller than this are converted on the calling thread alone.
constexpr uint64_t kSharedRowsMinPixels = 640 * 360;

// The Annex B units of one access unit or parameter-set block, found by their three- or
// four-byte start codes; each unit without the zero bytes that may trail it.
struct Unit {
    // Points into the buffer that was split and owns nothing, so a Unit is valid only as long as
    // that buffer is.
    const uint8_t* data;
    size_t size;
};

// With the bytes 00 00 00 01 67 AA 00 00 01 68, the first start is found at 1, the unit begins at
// 4 and the next start is at 6, which gives {67 AA} and then {68}. Bytes ahead of the first start
// code are dropped, and input without one gives an empty list.
std::vector<Unit> SplitAnnexB(const uint8_t* data, size_t size) {
    std::vector<Unit> units;
    size_t i = 0;
    auto findStart = [&](size_t from) {
        for (size_t p = from; p + 3 <= size; ++p)
            if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) return p;
        return size;
    };
    i = findStart(0);
    while (i < size) {
        const size_t begin = i + 3;
        const size_t next = findStart(begin);
        // The first zero of a four-byte start code ends up at the tail of the unit before it, so
        // this trimming removes it too. A unit left with no bytes is skipped, which is why
        // UnitType may read data[0] unchecked.
        size_t end = next;
        while (end > begin && data[end - 1] == 0) --end;
        if (end > begin) units.push_back({data + begin, end - begin});
        i = next;
    }
    return units;
}

// The low five bits of the first byte hold the type: 0x67 gives 7 (SPS), 0x68 gives 8 (PPS), 0x65
// gives 5 (IDR slice).
uint8_t UnitType(const Unit& u) { return u.data[0] & 0x1f; }

// Calls go Init, StartVideoPass(0), PushVideoFrame for each picture, then Finish. Each push
// converts the packed 4:2:2 input to planar 4:2:0, sends it to libx264 and hands on whatever
// packets are ready. The event callback gets no bytes directly: it pulls them from mStream, whose
// functions read mUnit.
class X264Encoder final : public H264Codec {
public:
    X264Encoder() {
        mStreamFunctions.available = [](const H26xOutputStream* s) {
            const auto* self = static_cast<const X264Encoder*>(static_cast<const Stream*>(s)->owner);
            return uint32_t(self->mUnit.size() - self->mUnitRead);
        };
        // Copies up to size bytes and moves the read position on, so repeated calls walk through
        // the access unit and end with 0. A null destination copies nothing and leaves the
        // position alone.
        mStreamFunctions.read = [](H26xOutputStream* s, void* destination, uint32_t size) {
            auto* self = static_cast<X264Encoder*>(static_cast<Stream*>(s)->owner);
            const uint32_t n = std::min<uint32_t>(size, uint32_t(self->mUnit.size() - self->mUnitRead));
            if (n != 0 && destination) std::memcpy(destination, self->mUnit.data() + self->mUnitRead, n);
            self->mUnitRead += destination ? n : 0;
            return destination ? n : 0u;
        };
        mStream.functions = &mStreamFunctions;
        // The stream keeps a raw pointer back to this object, so the encoder must stay at the
        // address where it was built.
        mStream.owner = this;
    }

    ~X264Encoder() override { Release(); }

    int32_t Init(bool hasVideo, bool audioOnly, const qelmediatypes::FrameRate& frameRate, int32_t width,
                 int32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType, int32_t,
                 int32_t profile, int32_t level, int32_t, bool hdr10, const colorimetry_t& hdr10Metadata,
                 int32_t bitrateEncoding, double targetMbps, double maxMbps, bool keyframeIntervalSet,
                 int32_t keyframeInterval, const std::shared_ptr<H26xAudioEncoder>&, int32_t, int32_t, int32_t,
                 const std::u16string&, const std::u16string&, const std::u16string&, const std::u16string&, int32_t,
                 bool bPictures, bool, bool, bool, const zpSEIColorCodesRec& colorCodes, bool, int64_t,
                 uint64_t, const qelmediatypes::TickTime&, const qelmediatypes::TickTime&,
                 const H26xFrameBufferCreatorSuite*, qelmediatypes::FrameRate, int32_t, bool) override {
        // One object encodes one stream: a second Init is refused once a context is open or Finish
        // has been called.
        if (mContext || mFinished) return kH26xErrInvalidArgument;
        mInputPixelFormat = kH26xNoInputPixelFormat;
        const int64_t ticks = frameRate.TicksPerFrame();
        const bool interlaced = fieldType == 1 || fieldType == 2;
        // 4:2:0 chroma takes rows in pairs, hence the even height. Interlaced pictures pair rows
        // within a field, so each field needs an even number of rows and the height must divide by
        // 4: 1080 is refused there, 1088 accepted.
        if (!hasVideo || audioOnly || ticks <= 0 || ticks == INT64_MAX || width <= 0 || height <= 0 ||
            width % 2 != 0 || height % (interlaced ? 4 : 2) != 0 || profile < 0 || profile > 4 || targetMbps <= 0)
            return kH26xErrInvalidArgument;
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return kH26xErrUnavailable;
        platform_libav::RouteLogToTrace();

        const bool tenBit = profile == 4;
        const bool rec601 = colorCodes.matrixCoefficients == 5 || colorCodes.matrixCoefficients == 6;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c) return kH26xErrCodec;
        int num = 0, den = 0;
        // The time base becomes the length of one frame in seconds, reduced to fit two ints, so
        // pts can simply count frames.
        av_reduce(&num, &den, ticks, qelmediatypes::kTicksPerSecond, INT_MAX);
        c->time_base = {num, den};
        c->framerate = {den, num};
        c->width = width;
        c->height = height;
        c->pix_fmt = tenBit ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
        if (pixelAspect.numerator > 0 && pixelAspect.denominator > 0)
            c->sample_aspect_ratio = {pixelAspect.numerator, pixelAspect.denominator};
        // Puts the SPS and PPS in extradata when the codec opens. BuildDecoderConfiguration reads
        // them there and fails without them.
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (interlaced) {
            c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            c->field_order = fieldType == 1 ? AV_FIELD_TT : AV_FIELD_BB;
        }
        // Codes outside 1 to 22 are replaced before the casts to enums: 9 stays 9, while 0 and 23
        // become 2.
        auto code = [](uint32_t v) { return v >= 1 && v <= 22 ? int(v) : 2; };  // 2: unspecified
        c->color_primaries = AVColorPrimaries(code(colorCodes.colorPrimaries));
        c->color_trc = AVColorTransferCharacteristic(code(colorCodes.transferCharacteristics));
        c->colorspace = AVColorSpace(code(colorCodes.matrixCoefficients));
        c->color_range = AVCOL_RANGE_MPEG;
        if (keyframeIntervalSet && keyframeInterval > 0) c->gop_size = keyframeInterval;
        // Baseline (profile 0) has no B pictures, so the request is ignored for it.
        c->max_b_frames = bPictures && profile != 0 ? 3 : 0;
        // When the level is 100 or FindLevelLimits doesn't know it, the context keeps its default
        // and the encoder picks the level.
        if (level != 100 && FindLevelLimits(level)) c->level = level;
        const int64_t target = int64_t(targetMbps * 1e6);
        // Only errors reach the log: the encoder's statistics are no concern of the host's.
        std::string x264Params = "log=0";
        if (bitrateEncoding == 0) {
            // Constant rate: the average and the peak are equal, and the buffer holds one second
            // at that rate, capped at INT_MAX because the field is an int.
            c->bit_rate = c->rc_max_rate = target;
            c->rc_buffer_size = int(std::min<int64_t>(target, INT_MAX));
            av_opt_set(c->priv_data, "nal-hrd", "cbr", 0);
        } else {
            c->bit_rate = target;
            // The peak can't fall below the average: a target of 20 with a maximum of 10 gives a
            // peak of 20 Mbit/s.
            c->rc_max_rate = std::max(target, int64_t(maxMbps * 1e6));
            c->rc_buffer_size = int(std::min<int64_t>(c->rc_max_rate, INT_MAX));
        }
        if (hdr10 && hdr10Metadata.present) {
            const colorimetry_t& m = hdr10Metadata;
            // The string takes the primaries in the order green, blue, red, and indices 0, 1 and 2
            // of the metadata arrays are used in that same order.
            x264Params += ":mastering-display=G(" + std::to_string(m.primaryX[0]) + "," + std::to_string(m.primaryY[0]) +
                         ")B(" + std::to_string(m.primaryX[1]) + "," + std::to_string(m.primaryY[1]) + ")R(" +
                         std::to_string(m.primaryX[2]) + "," + std::to_string(m.primaryY[2]) + ")WP(" +
                         std::to_string(m.whiteX) + "," + std::to_string(m.whiteY) + ")L(" +
                         std::to_string(m.maxLuminance) + "," + std::to_string(m.minLuminance) + "):cll=" +
                         std::to_string(m.maxContentLightLevel) + "," + std::to_string(m.maxFrameAverageLightLevel);
        }
        // Indexed by profile, which was checked above to be 0 to 4. Profiles 2 and 3 both select
        // high.
        static const char* const kProfiles[] = {"baseline", "main", "high", "high", "high10"};
        av_opt_set(c->priv_data, "profile", kProfiles[profile], 0);
        av_opt_set(c->priv_data, "preset", "medium", 0);
        av_opt_set(c->priv_data, "x264-params", x264Params.c_str(), 0);
        c->thread_count = 0;

        // Until both steps succeed the context is held only by c, so it is freed here and mContext
        // stays null. The configuration has to wait for the open, which is what fills extradata.
        if (avcodec_open2(c, codec, nullptr) < 0 || !BuildDecoderConfiguration(c, tenBit)) {
            avcodec_free_context(&c);
            return kH26xErrCodec;
        }
        mContext = c;
        mFrame = av_frame_alloc();
        mPacket = av_packet_alloc();
        if (!mFrame || !mPacket || !AllocateFrame()) {
            Release();
            return kH26xErrCodec;
        }
        mLayout = tenBit ? InputLayout::V210 : InputLayout::UYVY8;
        mMinRowBytes = MinRowBytes(mLayout, uint32_t(width));
        mTicksPerFrame = ticks;
        mInterlaced = interlaced;
        mTopFieldFirst = fieldType == 1;
        const int cores = std::clamp(int(qelcore::utility::CPUCount()), 1, 64);
        // The pool is made only for pictures of at least 230400 pixels on more than one core;
        // otherwise mRowPool stays null and PushVideoFrame converts on its own thread.
        if (cores > 1 && uint64_t(width) * uint64_t(height) >= kSharedRowsMinPixels)
            mRowPool = std::make_unique<RowPool>(unsigned(cores));
        // Tells the caller which packed format to push. The name carries the matrix as well as the
        // depth, so 10-bit Rec. 601 asks for v210 and 10-bit Rec. 709 for v211.
        mInputPixelFormat = tenBit ? PixelFormatName(rec601 ? "v210" : "v211") : PixelFormatName(rec601 ? "uyvy" : "uyv7");
        return kH26xOK;
    }

    int32_t StartVideoPass(int32_t pass) override {
        if (!mContext || mFinished) return kH26xErrNotInitialized;
        if (pass != 0) return kH26xErrInvalidArgument;
        mStarted = true;
        return kH26xOK;
    }

    int32_t PushVideoFrame(const void* pixels, int32_t rowBytes, int32_t width, int32_t height) override {
        if (mFinished) return kH26xErrFinished;
        // mStarted is set only when a context exists, so past this check mContext can be used
        // without a null test.
        if (!mStarted) return kH26xErrNotInitialized;
        // A negative rowBytes is allowed for rows stored bottom up, with pixels at the top row. It
        // is widened before being negated, since the lowest int32 has no positive counterpart.
        if (!pixels || width != mContext->width || height != mContext->height ||
            uint64_t(rowBytes < 0 ? -int64_t(rowBytes) : rowBytes) < mMinRowBytes)
            return kH26xErrInvalidArgument;
        // The encoder may still hold a reference to the last picture's buffer for lookahead or B
        // pictures. Writing into it would change a picture not yet encoded, so a new buffer is
        // taken in that case.
        if (!av_frame_is_writable(mFrame)) {
            av_frame_unref(mFrame);
            if (!AllocateFrame()) return kH26xErrCodec;
        }
        const auto* base = static_cast<const uint8_t*>(pixels);
        const uint32_t w = uint32_t(width), h = uint32_t(height);
        const bool fields = mInterlaced;
        const InputLayout layout = mLayout;
        AVFrame* frame = mFrame;
        // Each step makes one chroma row, c, from two luma rows. For interlaced input c = 0, 1, 2,
        // 3 takes rows 0 and 2, 1 and 3, 4 and 6, 5 and 7, so chroma from the two fields is not
        // mixed.
        auto rows = [&](uint32_t first, uint32_t end) {
            for (uint32_t c = first; c < end; ++c) {
                // Progressive: rows 2c and 2c + 1. Interlaced: the two rows of one field, 4j + f and 4j + f + 2.
                const uint32_t y0 = fields ? 4 * (c / 2) + (c % 2) : 2 * c;
                const uint32_t y1 = fields ? y0 + 2 : y0 + 1;
                WriteRowPair420(layout, base + int64_t(y0) * rowBytes, base + int64_t(y1) * rowBytes, w, y0, y1, c,
                                frame);
            }
        };
        // The lambda holds references to locals and the frame is sent right afterwards, so Run
        // must have completed all h / 2 steps when it returns.
        if (mRowPool) mRowPool->Run(h / 2, rows);
        else rows(0, h / 2);
        frame->pts = mNextPts++;
        frame->interlaced_frame = mInterlaced;
        frame->top_field_first = mInterlaced && mTopFieldFirst;
        if (avcodec_send_frame(mContext, frame) < 0) return kH26xErrCodec;
        // Packets are taken out after every send, so the codec has room for the next picture. One
        // push may report no access unit, or several.
        return Drain();
    }

    // Sending a null frame starts the flush, and Drain then collects the delayed pictures. The end
    // of stream is reported even if nothing was started or the flush failed; a second call returns
    // kH26xErrFinished without another event.
    int32_t Finish(int32_t) override {
        if (mFinished) return kH26xErrFinished;
        mFinished = true;
        int32_t r = kH26xOK;
        if (mContext && mStarted) {
            r = avcodec_send_frame(mContext, nullptr) < 0 ? kH26xErrCodec : Drain();
        }
        Report(kH26xEventEndOfStream, nullptr);
        return r;
    }

    int32_t GetDecoderConfiguration(void* destination, uint32_t* size) override {
        if (!size) return kH26xErrInvalidArgument;
        if (mDecoderConfiguration.empty()) {
            *size = 0;
            return kH26xErrNotInitialized;
        }
        const uint32_t needed = uint32_t(mDecoderConfiguration.size());
        // A null destination asks for the size alone. With a buffer, size gives its capacity on
        // entry and the bytes needed on return, also when the buffer is too small.
        if (!destination) {
            *size = needed;
            return kH26xOK;
        }
        if (*size < needed) {
            *size = needed;
            return kH26xErrBufferTooSmall;
        }
        std::memcpy(destination, mDecoderConfiguration.data(), needed);
        *size = needed;
        return kH26xOK;
    }

private:
    // The stream handed to the callback: the public record, and the encoder it reads from.
    struct Stream : H26xOutputStream {
        // Lets the plain callbacks get from the stream record back to its encoder.
        void* owner = nullptr;
    };

    // Needs mFrame without buffers, either new or just unreferenced. Unreferencing also resets the
    // fields, so format, size and colour are set again each time.
    bool AllocateFrame() {
        mFrame->format = mContext->pix_fmt;
        mFrame->width = mContext->width;
        mFrame->height = mContext->height;
        mFrame->color_primaries = mContext->color_primaries;
        mFrame->color_trc = mContext->color_trc;
        mFrame->colorspace = mContext->colorspace;
        mFrame->color_range = mContext->color_range;
        mFrame->sample_aspect_ratio = mContext->sample_aspect_ratio;
        return av_frame_get_buffer(mFrame, 0) >= 0;
    }

    // 'avcC' from the encoder's SPS and PPS.
    bool BuildDecoderConfiguration(const AVCodecContext* c, bool tenBit) {
        if (!c->extradata || c->extradata_size <= 0) return false;
        std::vector<Unit> sps, pps;
        for (const Unit& u : SplitAnnexB(c->extradata, size_t(c->extradata_size))) {
            // Bytes 1 to 3 of the SPS are copied into the header below, hence the minimum of four
            // bytes.
            if (UnitType(u) == 7 && u.size >= 4) sps.push_back(u);
            else if (UnitType(u) == 8) pps.push_back(u);
        }
        // The record stores the SPS count in five bits and the PPS count in eight, which sets the
        // limits of 31 and 255.
        if (sps.empty() || pps.empty() || sps.size() > 31 || pps.size() > 255) return false;
        std::vector<uint8_t>& b = mDecoderConfiguration;
        // Version 1, then profile, compatibility and level from the first SPS. 0xff is six set
        // reserved bits and the length size less one, 3; with a single SPS the last byte is 0xe1.
        b = {1, sps[0].data[1], sps[0].data[2], sps[0].data[3], 0xff, uint8_t(0xe0 | sps.size())};
        // Each parameter set follows a 16-bit big-endian length: 25 bytes are announced as 00 19.
        auto put = [&](const Unit& u) {
            b.push_back(uint8_t(u.size >> 8));
            b.push_back(uint8_t(u.size));
            b.insert(b.end(), u.data, u.data + u.size);
        };
        for (const Unit& u : sps) put(u);
        b.push_back(uint8_t(pps.size()));
        for (const Unit& u : pps) put(u);
        const uint8_t profileIdc = sps[0].data[1];
        // These profiles carry four more bytes: chroma format 1 (4:2:0), luma and chroma depth
        // less 8, and no SPS extensions. Ten bits give fd fa fa 00, eight bits fd f8 f8 00.
        if (profileIdc == 100 || profileIdc == 110 || profileIdc == 122 || profileIdc == 144) {
            const uint8_t depth = tenBit ? 2 : 0;
            b.insert(b.end(), {uint8_t(0xfc | 1), uint8_t(0xf8 | depth), uint8_t(0xf8 | depth), 0});
        }
        return true;
    }

    int32_t Drain() {
        for (;;) {
            const int r = avcodec_receive_packet(mContext, mPacket);
            // EAGAIN means that more input is needed, which is normal while the encoder looks
            // ahead; EOF marks the end of a flush. Neither is an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kH26xOK;
            if (r < 0) return kH26xErrCodec;
            ReportPacket();
            av_packet_unref(mPacket);
        }
    }

    // One access unit: every unit but the parameter sets, each behind a four-byte start code.
    void ReportPacket() {
        mUnit.clear();
        mUnitRead = 0;
        uint16_t type = kH26xPicturePredicted;
        bool typed = false;
        for (const Unit& u : SplitAnnexB(mPacket->data, size_t(mPacket->size))) {
            const uint8_t t = UnitType(u);
            if (t == 7 || t == 8) continue;
            // The first slice decides the picture type. A first byte of 0x65 is a sync picture,
            // 0x41 a predicted one, and 0x01, whose reference bits are zero, one that no other
            // picture refers to.
            if (!typed && (t == 1 || t == 5)) {
                typed = true;
                type = t == 5 ? kH26xPictureSync : (u.data[0] & 0x60) == 0 ? kH26xPictureDisposable : kH26xPicturePredicted;
            }
            mUnit.insert(mUnit.end(), {0, 0, 0, 1});
            mUnit.insert(mUnit.end(), u.data, u.data + u.size);
        }
        H26xEventData data;
        data.pictureType = type;
        // Frames to 1/27000000 s: pts x ticks a frame x 27000000 / ticks a second, rounded.
        const Wide scaled = Wide(std::max<int64_t>(mPacket->pts, 0)) * mTicksPerFrame * Wide(kH26xTimeStampsPerSecond) +
                            qelmediatypes::kTicksPerSecond / 2;
        // At 25 frames a second, frame 10 gets 10800000. Packets arrive in decoding order, so with
        // B pictures the stamps can step backwards between reports.
        data.timeStamp = uint64_t(scaled / qelmediatypes::kTicksPerSecond);
        Report(kH26xEventSampleReady, &data);
        // The bytes can be read only during the callback; after it the stream reports nothing
        // available.
        mUnit.clear();
        mUnitRead = 0;
    }

    // Without a callback the event is dropped. The context is copied into the stream before each
    // call, so the callback sees the current one.
    void Report(uint32_t event, const H26xEventData* data) {
        if (!mEventCallback) return;
        mStream.context = mEventContext;
        mEventCallback(&mStream, this, event, data);
    }

    // The libav free functions accept null and reset the pointers, so this works on a
    // half-finished Init and may run again from the destructor.
    void Release() {
        mRowPool.reset();
        av_packet_free(&mPacket);
        av_frame_free(&mFrame);
        avcodec_free_context(&mContext);
    }

    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    std::unique_ptr<RowPool> mRowPool;
    std::vector<uint8_t> mDecoderConfiguration;
    H26xOutputStreamFunctions mStreamFunctions{};
    Stream mStream;
    // The access unit being reported, and below it how far the callback has read.
    std::vector<uint8_t> mUnit;
    size_t mUnitRead = 0;
    InputLayout mLayout = InputLayout::UYVY8;
    uint64_t mMinRowBytes = 0;
    int64_t mTicksPerFrame = 0;
    int64_t mNextPts = 0;
    bool mInterlaced = false;
    // Has meaning only when mInterlaced is set.
    bool mTopFieldFirst = true;
    bool mStarted = false;
    bool mFinished = false;
};

}  // namespace

std::shared_ptr<H264Codec> MakeX264Encoder() { return std::make_shared<X264Encoder>(); }

}  // namespace Pallant::detail
