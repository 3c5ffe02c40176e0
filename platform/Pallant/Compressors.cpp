#include "LibraryCompressor.h"

#include "DNxTable.h"
#include "FourCharCode.h"
#include "ParamBytes.h"
#include "Pallant/FrameSizes.h"
#include "qelcore/System.h"
#include "qelmediatypes/PixelFormatProperties.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <span>

namespace Pallant::detail {

namespace {

using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;

constexpr int kMaxThreads = 16;
// Pictures smaller than this are converted on the calling thread alone.
constexpr uint64_t kSharedRowsMinPixels = 320 * 240;

struct NamedLayout {
    uint32_t name;
    InputLayout layout;
};

std::vector<PixelFormat> Formats(std::span<const NamedLayout> list) {
    std::vector<PixelFormat> formats;
    for (const NamedLayout& n : list) formats.push_back(qelmediatypes::LookupPixelFormat(n.name));
    return formats;
}

// The layout of an input format the list names (name and properties must both match).
const NamedLayout* FindLayout(std::span<const NamedLayout> list, const PixelFormat& format) {
    for (const NamedLayout& n : list)
        if (qelmediatypes::LookupPixelFormat(n.name) == format) return &n;
    return nullptr;
}

constexpr NamedLayout kAnimationInputs[] = {
    {PixelFormatName("argb"), InputLayout::ARGB8},
    {PixelFormatName("bgra"), InputLayout::BGRA8},
};
constexpr NamedLayout kYUV422Inputs[] = {
    {PixelFormatName("uyv7"), InputLayout::UYVY8},
    {PixelFormatName("uyvy"), InputLayout::UYVY8},
    {PixelFormatName("v211"), InputLayout::V210},
    {PixelFormatName("v210"), InputLayout::V210},
};
constexpr NamedLayout kDNxRGBInputs[] = {
    {PixelFormatName("Argb"), InputLayout::ARGB16},
    {PixelFormatName("bgra"), InputLayout::BGRA8},
};
constexpr NamedLayout kProRes422Inputs[] = {
    {PixelFormatName("v211"), InputLayout::V210},
    {PixelFormatName("v210"), InputLayout::V210},
    {PixelFormatName("uyv7"), InputLayout::UYVY8},
    {PixelFormatName("uyvy"), InputLayout::UYVY8},
};
constexpr NamedLayout kProRes4444Inputs[] = {
    {PixelFormatName("VUYA"), InputLayout::AYUV16},  {PixelFormatName("vuya"), InputLayout::AYUV16},
    {PixelFormatName("vux7"), InputLayout::AYUV16},  {PixelFormatName("vuyx"), InputLayout::AYUV16},
    {PixelFormatName("vUYa"), InputLayout::AYUV32f}, {PixelFormatName("VUya"), InputLayout::AYUV32f},
    {PixelFormatName("VUx7"), InputLayout::AYUV32f}, {PixelFormatName("VUyx"), InputLayout::AYUV32f},
};

// Animation: qtrle, every frame a key frame (frames may reach the compressor in any order).
class AnimationCompressor final : public LibraryCompressor {
public:
    using LibraryCompressor::LibraryCompressor;
    std::vector<PixelFormat> GetSupportedInputFormats() const override { return Formats(kAnimationInputs); }

protected:
    int32_t Prepare(const InitRequest& r, EncoderSetup& s) const override {
        const NamedLayout* in = FindLayout(kAnimationInputs, r.format);
        if (!in) return kCompressorErrUnsupportedFormat;
        if (!GetFrameSizeLimits(GetCodecType()).Takes(r.width, r.height, false)) return kCompressorErrUnsupportedSize;
        s.encoder = "qtrle";
        s.layout = in->layout;
        s.pixelFormat = r.flag ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24;
        s.gopSize = 1;
        s.sliceThreads = false;  // qtrle has no threads
        s.bottomUpFormatsStoredBottomUp = true;
        return kCompressorOK;
    }
};

// DNxHD/DNxHR: dnxhd, the compression named by the parameters.
class DNxCompressor final : public LibraryCompressor {
public:
    using LibraryCompressor::LibraryCompressor;
    std::vector<PixelFormat> GetSupportedInputFormats() const override {
        std::vector<PixelFormat> formats = Formats(kYUV422Inputs);
        for (const PixelFormat& f : Formats(kDNxRGBInputs))
            if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
        return formats;
    }

protected:
    int32_t Prepare(const InitRequest& r, EncoderSetup& s) const override {
        const auto values = UnpackParams(r.params, PixelFormatName("DNxP"), 5);
        if (!values) return kCompressorErrBadParams;
        const PixelFormat paramsFormat{(*values)[0], (*values)[1]};
        const DNxCompression* c = FindDNxCompression((*values)[2]);
        if (!c || paramsFormat != r.format) return kCompressorErrBadParams;
        if ((*values)[4] != 0) return kCompressorErrUnsupportedAlpha;
        const NamedLayout* in = FindLayout(c->rgb ? std::span<const NamedLayout>(kDNxRGBInputs) : kYUV422Inputs, r.format);
        if (!in) return kCompressorErrUnsupportedFormat;
        // DNxHD has one frame size per compression; DNxHR takes a range.
        if (!GetFrameSizeLimits(GetCodecType(), c->id).Takes(r.width, r.height, false))
            return kCompressorErrUnsupportedSize;
        s.encoder = "dnxhd";
        s.layout = in->layout;
        s.pixelFormat = c->rgb ? AV_PIX_FMT_GBRP10LE : c->bitDepth == 10 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV422P;
        s.options.emplace_back("profile", c->profile);
        s.bitRate = int64_t(c->megabits) * 1000000;
        s.interlaced = !c->progressive;
        s.experimental = c->experimental;
        s.range = c->rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        return kCompressorOK;
    }
};

// ProRes: prores_ks with the profile of the code.
class ProResCompressor final : public LibraryCompressor {
public:
    ProResCompressor(uint32_t codecType, const char* profile, bool is4444)
        : LibraryCompressor(codecType), mProfile(profile), m4444(is4444) {}
    std::vector<PixelFormat> GetSupportedInputFormats() const override {
        return Formats(m4444 ? std::span<const NamedLayout>(kProRes4444Inputs) : kProRes422Inputs);
    }

protected:
    int32_t Prepare(const InitRequest& r, EncoderSetup& s) const override {
        const auto values = UnpackParams(r.params, PixelFormatName("PRsP"), 4);
        if (!values) return kCompressorErrBadParams;
        const uint32_t fieldType = (*values)[0];
        if (fieldType > 2) return kCompressorErrBadParams;
        const NamedLayout* in = FindLayout(m4444 ? std::span<const NamedLayout>(kProRes4444Inputs) : kProRes422Inputs, r.format);
        if (!in) return kCompressorErrUnsupportedFormat;
        if (!GetFrameSizeLimits(GetCodecType()).Takes(r.width, r.height, fieldType != 0))
            return kCompressorErrUnsupportedSize;
        s.encoder = "prores_ks";
        s.layout = in->layout;
        const bool alpha = m4444 && r.flag && qelmediatypes::HasAlphaClass(r.format.flags);
        s.pixelFormat = !m4444 ? AV_PIX_FMT_YUV422P10LE : alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
        s.options.emplace_back("profile", mProfile);
        s.bottomUpFormatsStoredBottomUp = true;
        s.interlaced = fieldType != 0;
        s.topFieldFirst = fieldType != 2;
        // Codes the library has no name for are written as unspecified.
        const auto known = [](uint32_t v, const char* name) { return v <= 255 && name != nullptr; };
        if (known((*values)[1], av_color_primaries_name(AVColorPrimaries((*values)[1]))))
            s.primaries = AVColorPrimaries((*values)[1]);
        if (known((*values)[2], av_color_transfer_name(AVColorTransferCharacteristic((*values)[2]))))
            s.transfer = AVColorTransferCharacteristic((*values)[2]);
        if (known((*values)[3], av_color_space_name(AVColorSpace((*values)[3])))) s.matrix = AVColorSpace((*values)[3]);
        s.range = AVCOL_RANGE_MPEG;
        return kCompressorOK;
    }

private:
    const char* mProfile;
    bool m4444;
};

void SetErrorOutputs(void** output, uint32_t* outputSize) {
    if (output) *output = nullptr;
    if (outputSize) *outputSize = 0;
}

}  // namespace

LibraryCompressor::~LibraryCompressor() { Release(); }

bool LibraryCompressor::IsInitialized() const {
    std::lock_guard lock(mMutex);
    return mContext != nullptr;
}

PixelFormat LibraryCompressor::GetInputFormat() const {
    std::lock_guard lock(mMutex);
    return mContext ? mFormat : qelmediatypes::kPixelFormatPair_Invalid;
}

std::pair<uint32_t, uint32_t> LibraryCompressor::FrameSize() const {
    std::lock_guard lock(mMutex);
    if (!mContext) return {0, 0};
    return {uint32_t(mContext->width), uint32_t(mContext->height)};
}

void LibraryCompressor::Release() {
    mRowPool.reset();
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    av_frame_free(&mSpareFrame);
    avcodec_free_context(&mContext);
    mOutput = {};
}

int32_t LibraryCompressor::Initialize(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                                      const PixelFormat& inputFormat, const CodecParams& params) {
    std::lock_guard lock(mMutex);
    if (mContext) return kCompressorErrAlreadyInitialized;
    if (count != 1) return kCompressorErrInvalidArgument;
    if (width == 0 || height == 0) return kCompressorErrUnsupportedSize;
    EncoderSetup s;
    if (const int32_t refused = Prepare({width, height, flag, inputFormat, params}, s); refused != kCompressorOK)
        return refused;
    const AVCodec* codec = avcodec_find_encoder_by_name(s.encoder);
    if (!codec || !CanWrite(s.layout, s.pixelFormat)) return kCompressorErrCodec;

    mContext = avcodec_alloc_context3(codec);
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mContext || !mFrame || !mPacket) {
        Release();
        return kCompressorErrCodec;
    }
    AVCodecContext* c = mContext;
    c->width = int(width);
    c->height = int(height);
    c->pix_fmt = s.pixelFormat;
    c->time_base = {1001, 30000};
    c->framerate = {30000, 1001};
    c->bit_rate = s.bitRate;
    c->gop_size = s.gopSize;
    c->max_b_frames = 0;
    if (s.interlaced) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (s.experimental) c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    c->color_primaries = s.primaries;
    c->color_trc = s.transfer;
    c->colorspace = s.matrix;
    c->color_range = s.range;
    // One call compresses one frame and returns it: slice threads only, never frame threads.
    const int cores = std::clamp(int(qelcore::utility::CPUCount()), 1, kMaxThreads);
    c->thread_type = FF_THREAD_SLICE;
    c->thread_count = s.sliceThreads ? cores : 1;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : s.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const int opened = avcodec_open2(c, codec, &options);
    const bool unused = av_dict_count(options) != 0;
    av_dict_free(&options);
    if (opened < 0 || unused) {
        Release();
        return kCompressorErrCodec;
    }

    mFrame->format = s.pixelFormat;
    mFrame->width = int(width);
    mFrame->height = int(height);
    mFrame->color_primaries = s.primaries;
    mFrame->color_trc = s.transfer;
    mFrame->colorspace = s.matrix;
    mFrame->color_range = s.range;
    mFrame->interlaced_frame = s.interlaced;
    mFrame->top_field_first = s.interlaced && s.topFieldFirst;
    if (av_frame_get_buffer(mFrame, 0) < 0) {
        Release();
        return kCompressorErrCodec;
    }
    if (cores > 1 && uint64_t(width) * height >= kSharedRowsMinPixels)
        mRowPool = std::make_unique<RowPool>(unsigned(cores));
    mFormat = inputFormat;
    mLayout = s.layout;
    mMinRowBytes = MinRowBytes(s.layout, width);
    mPositiveRowsBottomUp = s.bottomUpFormatsStoredBottomUp && qelmediatypes::IsBottomUpPacked(inputFormat.flags);
    mNextPts = 0;
    return kCompressorOK;
}

bool LibraryCompressor::TakeWritableFrame() {
    if (av_frame_is_writable(mFrame)) return true;
    // The encoder still holds the last picture: fill the other one.
    if (!mSpareFrame) {
        mSpareFrame = av_frame_alloc();
        bool made = mSpareFrame && av_frame_copy_props(mSpareFrame, mFrame) >= 0;
        if (made) {
            mSpareFrame->format = mFrame->format, mSpareFrame->width = mFrame->width;
            mSpareFrame->height = mFrame->height;
            made = av_frame_get_buffer(mSpareFrame, 0) >= 0;
        }
        if (!made) {
            av_frame_free(&mSpareFrame);
            return false;
        }
    }
    std::swap(mFrame, mSpareFrame);
    return av_frame_is_writable(mFrame) || av_frame_make_writable(mFrame) >= 0;
}

void LibraryCompressor::WriteRows(const uint8_t* top, int64_t rowBytes) {
    const uint32_t width = uint32_t(mContext->width), height = uint32_t(mContext->height);
    auto rows = [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) WriteRow(mLayout, top + int64_t(y) * rowBytes, width, y, mFrame);
    };
    if (mRowPool) mRowPool->Run(height, rows);
    else rows(0, height);
}

int32_t LibraryCompressor::Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                                    uint32_t* outputSize) {
    SetErrorOutputs(output, outputSize);
    std::lock_guard lock(mMutex);
    if (!mContext) return kCompressorErrNotInitialized;
    if (!source || !output || !outputSize) return kCompressorErrInvalidArgument;
    const uint64_t stride = uint64_t(std::llabs(int64_t(rowBytes)));
    const uint64_t height = uint64_t(mContext->height);
    if (stride < mMinRowBytes || size < stride * (height - 1) + mMinRowBytes) return kCompressorErrInvalidArgument;

    // The bytes of the previous call go now.
    av_packet_unref(mPacket);
    mOutput = {};
    if (!TakeWritableFrame()) return kCompressorErrCodec;
    const auto* first = static_cast<const uint8_t*>(source);
    if (rowBytes > 0 && mPositiveRowsBottomUp) WriteRows(first + int64_t(height - 1) * rowBytes, -int64_t(rowBytes));
    else WriteRows(first, rowBytes);
    const int64_t pts = mFrame->pts = mNextPts++;
    if (avcodec_send_frame(mContext, mFrame) < 0) return kCompressorErrCodec;
    // Intra-only encoders without frame threads answer the frame just sent; anything older
    // left over from a failed call is dropped.
    int received;
    while ((received = avcodec_receive_packet(mContext, mPacket)) == 0 && mPacket->pts != pts)
        av_packet_unref(mPacket);
    if (received < 0 || mPacket->size <= 0) {
        av_packet_unref(mPacket);
        return kCompressorErrCodec;
    }
    mOutput = {mPacket->data, uint32_t(mPacket->size)};
    *output = &mOutput;
    *outputSize = mOutput.size;
    return kCompressorOK;
}

int32_t LibraryCompressor::End() {
    std::lock_guard lock(mMutex);
    Release();
    return kCompressorOK;
}

std::shared_ptr<Compressor> MakeLibraryCompressor(uint32_t codecType) {
    struct ProResFlavour {
        uint32_t code;
        const char* profile;
        bool is4444;
    };
    static const ProResFlavour kProRes[] = {
        {Code("apco"), "proxy", false}, {Code("apcs"), "lt", false}, {Code("apcn"), "standard", false},
        {Code("apch"), "hq", false},    {Code("ap4h"), "4444", true}, {Code("ap4x"), "4444xq", true},
    };
    if (codecType == Code("anim") || codecType == Code("rle ")) return std::make_shared<AnimationCompressor>(codecType);
    if (codecType == Code("dnhd") || codecType == Code("AVdn") || codecType == Code("AVdh"))
        return std::make_shared<DNxCompressor>(codecType);
    for (const ProResFlavour& f : kProRes)
        if (f.code == codecType) return std::make_shared<ProResCompressor>(codecType, f.profile, f.is4444);
    return nullptr;
}

}  // namespace Pallant::detail
