#include "LibraryCompressor.h"

#include "../LibavTrace.h"

#include "DNxTable.h"
#include "ParamBytes.h"
#include "Pallant/DNxHD.h"
#include "Pallant/FrameSizes.h"
#include "Pallant/Testing.h"
#include "qelcore/FourCharCode.h"
#include "qelcore/System.h"
#include "qelmediatypes/PixelFormatProperties.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

namespace Pallant::detail {

using qelcore::FourCC;

namespace {

using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;

constexpr int kMaxThreads = 16;
// Pictures smaller than this are converted on the calling thread alone.
constexpr uint64_t kSharedRowsMinPixels = 320 * 240;
// Joined frames smaller than this are copied by one thread: more would cost about what they
// save.
constexpr size_t kSharedJoinMinBytes = size_t(256) << 10;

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
        s.sliceThreads = false;  // qtrle has no threads: bands of lines share the cores
        s.bandLines = 16;
        s.join = JoinAnimationBands;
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
        if (!WritesDNxAlphaType(int32_t((*values)[4]))) return kCompressorErrUnsupportedAlpha;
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
        // prores_ks threads keep much of a frame on one thread: bands of macroblock rows, each
        // spending the bits a macroblock of the whole picture gets.
        s.bandLines = ProResRowLines(s.interlaced);
        s.join = JoinProResBands;
        s.rateOption = "bits_per_mb";
        // A row's last bands may be parts of it, cut where its slices of eight macroblocks end.
        s.partColumns = 8 * 16;
        // Each picture keeps every core busy until the next comes: the threads stay awake.
        s.stayAwake = true;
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

// Sets an integer option of the encoder's own. An option whose allowed range is narrower than
// the values the encoder itself picks (prores_ks's bits per macroblock with alpha, which it
// scales past its maximum) is written in place, where the option table says it is kept.
bool SetRate(AVCodecContext* c, const char* name, int64_t value) {
    const AVOption* o = av_opt_find(c->priv_data, name, nullptr, 0, 0);
    if (!o || o->type != AV_OPT_TYPE_INT || value < INT32_MIN || value > INT32_MAX) return false;
    if (double(value) >= o->min && double(value) <= o->max) return av_opt_set_int(c->priv_data, name, value, 0) >= 0;
    const int v = int(value);
    std::memcpy(static_cast<uint8_t*>(c->priv_data) + o->offset, &v, sizeof v);
    return true;
}

// Set by the test hooks: the lines of every band (0: each codec's own); whether rows are cut.
std::atomic<uint32_t> gBandLines{0};
std::atomic<bool> gRowCuts{true};

// A libavcodec encoder for pictures of width x height as the set-up says, on threads slice
// threads; null when it does not open. rate: the value of the set-up's rate option (0: the
// encoder's own choice).
AVCodecContext* OpenEncoder(const AVCodec* codec, const EncoderSetup& s, uint32_t width, uint32_t height, int threads,
                            int64_t rate) {
    platform_libav::RouteLogToTrace();
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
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
    c->thread_type = FF_THREAD_SLICE;
    c->thread_count = threads;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : s.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
    bool ok = rate == 0 || SetRate(c, s.rateOption, rate);
    ok = ok && avcodec_open2(c, codec, &options) >= 0 && av_dict_count(options) == 0;
    av_dict_free(&options);
    int64_t opened = 0;
    if (ok && rate != 0) ok = av_opt_get_int(c->priv_data, s.rateOption, 0, &opened) >= 0 && opened == rate;
    if (!ok) avcodec_free_context(&c);
    return c;
}

// Sends the picture and takes the frame it makes into packet; false when the encoder fails.
bool EncodePicture(AVCodecContext* c, AVFrame* picture, AVPacket* packet) {
    const int64_t pts = picture->pts;
    if (avcodec_send_frame(c, picture) < 0) return false;
    // Intra-only encoders without frame threads answer the frame just sent; anything older
    // left over from a failed call is dropped.
    int received;
    while ((received = avcodec_receive_packet(c, packet)) == 0 && packet->pts != pts) av_packet_unref(packet);
    if (received < 0 || packet->size <= 0) {
        av_packet_unref(packet);
        return false;
    }
    return true;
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

void LibraryCompressor::FreeBands() {
    for (Band& b : mBands) {
        av_packet_free(&b.packet);
        av_frame_free(&b.picture);
        avcodec_free_context(&b.context);
    }
    mBands.clear();
    mCutRows.reset();
    mCutRowCount = 0;
}

void LibraryCompressor::Release() {
    mRowPool.reset();
    FreeBands();
    mBandBytes.clear();
    mJoinLayout = {};
    mJoined.reset();
    mJoinedCapacity = 0;
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    av_frame_free(&mSpareFrame);
    avcodec_free_context(&mContext);
    mOutput = {};
}

bool LibraryCompressor::OpenBands(const AVCodec* codec, const EncoderSetup& s, uint32_t threads) {
    // The bands spend what the whole picture's encoder would: its choice for the whole size.
    int64_t rate = 0;
    if (s.rateOption && av_opt_get_int(mContext->priv_data, s.rateOption, 0, &rate) < 0) return false;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(s.pixelFormat);
    if (!desc) return false;
    const uint32_t width = uint32_t(mContext->width);
    const std::vector<uint32_t> rows = BandHeights(uint32_t(mContext->height), s.bandLines);
    const uint32_t units = s.partColumns ? (width + s.partColumns - 1) / s.partColumns : 0;
    const TailCut tail = gRowCuts.load() ? CutTail(uint32_t(rows.size()), units, threads) : TailCut{};
    mCutRowCount = tail.partUnits ? tail.rows : 0;
    mCutRows = std::make_unique<CutRow[]>(mCutRowCount);
    const uint32_t firstCut = uint32_t(rows.size()) - mCutRowCount;
    uint32_t first = 0;
    for (uint32_t r = 0; r < rows.size(); first += rows[r++]) {
        const bool cut = r >= firstCut;
        if (cut) mCutRows[r - firstCut].first = first, mCutRows[r - firstCut].lines = rows[r];
        const uint32_t partWidth = cut ? tail.partUnits * s.partColumns : width;
        for (uint32_t x = 0; x < width; x += partWidth) {
            Band& b = mBands.emplace_back();
            b.first = first, b.lines = rows[r];
            b.x = x, b.width = std::min(partWidth, width - x);
            if (cut) b.cutRow = r - firstCut;
            for (int c = 0; c < desc->nb_components; ++c) {
                const bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
                b.planeOffset[desc->comp[c].plane] = int64_t(chroma ? x >> desc->log2_chroma_w : x) * desc->comp[c].step;
            }
            b.context = OpenEncoder(codec, s, b.width, b.lines, 1, rate);
            b.picture = av_frame_alloc();
            b.packet = av_packet_alloc();
            if (!b.context || !b.picture || !b.packet) return false;
        }
    }
    mBandBytes.resize(mBands.size());
    mJoin = s.join;
    return true;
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
    if (const uint32_t lines = gBandLines.load(); lines != 0 && s.join) s.bandLines = lines;
    const bool banded = s.join && s.bandLines != 0 && height > s.bandLines;

    const int cores = std::clamp(int(qelcore::utility::CPUCount()), 1, kMaxThreads);
    const bool shared = cores > 1 && uint64_t(width) * height >= kSharedRowsMinPixels;
    mContext = OpenEncoder(codec, s, width, height, s.sliceThreads && !banded ? cores : 1, 0);
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mContext || !mFrame || !mPacket) {
        Release();
        return kCompressorErrCodec;
    }
    // Bands that cannot spend as the whole picture's encoder does are not used: it encodes alone.
    if (banded && !OpenBands(codec, s, shared ? uint32_t(cores) : 1)) {
        FreeBands();
        if (s.sliceThreads) {
            avcodec_free_context(&mContext);
            mContext = OpenEncoder(codec, s, width, height, cores, 0);
            if (!mContext) {
                Release();
                return kCompressorErrCodec;
            }
        }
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
    if (shared) mRowPool = std::make_unique<RowPool>(unsigned(cores), s.stayAwake && !mBands.empty());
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

bool LibraryCompressor::LayOutJoined() {
    for (size_t i = 0; i < mBands.size(); ++i) {
        if (!mBands[i].encoded) return false;
        mBandBytes[i] = {mBands[i].packet->data, size_t(mBands[i].packet->size)};
    }
    if (!mJoin(mBandBytes, uint32_t(mContext->width), mJoinLayout)) return false;
    const size_t size = mJoinLayout.size;
    if (size > mJoinedCapacity) {
        // Room to spare, so frames a little larger than the largest so far fit.
        mJoinedCapacity = 0;
        mJoined.reset(new (std::nothrow) uint8_t[size + size / 4]);
        if (!mJoined) return false;
        mJoinedCapacity = size + size / 4;
    }
    mJoinLayout.CopyHead(mJoined.get());
    return true;
}

int32_t LibraryCompressor::CompressBands(const uint8_t* top, int64_t rowBytes, int64_t pts) {
    const uint32_t width = uint32_t(mContext->width);
    const auto writeRows = [&](uint32_t first, uint32_t lines) {
        for (uint32_t y = first; y < first + lines; ++y) WriteRow(mLayout, top + int64_t(y) * rowBytes, width, y, mFrame);
    };
    const uint32_t bands = uint32_t(mBands.size());
    const bool awake = mRowPool && mRowPool->StaysAwake();
    // The thread that ends the last band lays out the joined frame; the bands' bytes are then
    // copied into it in a few shares, by the threads that found no band left to take.
    std::atomic<uint32_t> bandsLeft{bands};
    enum : uint32_t { kLayingOut, kLaidOut, kRefused };
    std::atomic<uint32_t> joined{kLayingOut};
    const uint32_t shares = mRowPool && mJoinedCapacity >= kSharedJoinMinBytes ? std::min(bands, mRowPool->Threads()) : 1;
    const auto encode = [&](Band& b) {
        av_packet_unref(b.packet);
        if (b.cutRow == UINT32_MAX) {
            writeRows(b.first, b.lines);
        } else {
            // Its conversion was taken before any part: it is running or done.
            std::atomic<int64_t>& converted = mCutRows[b.cutRow].converted;
            for (int64_t seen; (seen = converted.load(std::memory_order_acquire)) != pts;) WaitWhileEqual(converted, seen, awake);
        }
        b.encoded = av_frame_ref(b.picture, mFrame) >= 0;
        if (!b.encoded) return;
        for (int p = 0; p < AV_NUM_DATA_POINTERS && b.picture->data[p]; ++p)
            b.picture->data[p] += ptrdiff_t(b.first) * b.picture->linesize[p] + b.planeOffset[p];
        b.picture->width = int(b.width);
        b.picture->height = int(b.lines);
        b.picture->pts = pts;
        b.encoded = EncodePicture(b.context, b.picture, b.packet);
        av_frame_unref(b.picture);  // the encoder keeps its own reference where it needs one
    };
    // The rows cut into parts are converted first, each by one thread; whole rows are written
    // and encoded by the thread that takes them.
    auto job = [&](uint32_t i) {
        if (i < mCutRowCount) {
            CutRow& row = mCutRows[i];
            writeRows(row.first, row.lines);
            row.converted.store(pts, std::memory_order_release);
            row.converted.notify_all();
        } else if (i -= mCutRowCount; i < bands) {
            encode(mBands[i]);
            if (bandsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                joined.store(LayOutJoined() ? kLaidOut : kRefused, std::memory_order_release);
                joined.notify_all();
            }
        } else {
            i -= bands;
            uint32_t state;
            while ((state = joined.load(std::memory_order_acquire)) == kLayingOut) WaitWhileEqual(joined, state, awake);
            if (state != kLaidOut) return;
            for (uint32_t band = bands * i / shares; band < bands * (i + 1) / shares; ++band)
                mJoinLayout.CopyBand(mBandBytes[band], band, mJoined.get());
        }
    };
    const uint32_t jobs = mCutRowCount + bands + shares;
    if (mRowPool) mRowPool->RunEach(jobs, job);
    else for (uint32_t i = 0; i < jobs; ++i) job(i);
    if (joined.load() != kLaidOut) return kCompressorErrCodec;
    mOutput = {mJoined.get(), uint32_t(mJoinLayout.size)};
    return kCompressorOK;
}

int32_t LibraryCompressor::Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                                    uint32_t* outputSize) {
    SetErrorOutputs(output, outputSize);
    std::lock_guard lock(mMutex);
    if (!mContext) return kCompressorErrNotInitialized;
    if (!source || !output || !outputSize) return kCompressorErrInvalidArgument;
    const uint64_t stride = uint64_t(std::llabs(int64_t(rowBytes)));
    const uint32_t width = uint32_t(mContext->width), height = uint32_t(mContext->height);
    if (stride < mMinRowBytes || size < stride * (height - 1) + mMinRowBytes) return kCompressorErrInvalidArgument;

    // The bytes of the previous call go now.
    av_packet_unref(mPacket);
    mOutput = {};
    if (!TakeWritableFrame()) return kCompressorErrCodec;
    // Picture rows from the top row on, each step (signed) bytes after the one above.
    const auto* top = static_cast<const uint8_t*>(source);
    int64_t step = rowBytes;
    if (rowBytes > 0 && mPositiveRowsBottomUp) top += int64_t(height - 1) * rowBytes, step = -step;
    const int64_t pts = mNextPts++;
    if (!mBands.empty()) {
        const int32_t result = CompressBands(top, step, pts);
        if (result != kCompressorOK) return result;
    } else {
        auto rows = [&](uint32_t first, uint32_t end) {
            for (uint32_t y = first; y < end; ++y) WriteRow(mLayout, top + int64_t(y) * step, width, y, mFrame);
        };
        if (mRowPool) mRowPool->Run(height, rows);
        else rows(0, height);
        mFrame->pts = pts;
        if (!EncodePicture(mContext, mFrame, mPacket)) return kCompressorErrCodec;
        mOutput = {mPacket->data, uint32_t(mPacket->size)};
    }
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
        {FourCC("apco"), "proxy", false}, {FourCC("apcs"), "lt", false}, {FourCC("apcn"), "standard", false},
        {FourCC("apch"), "hq", false},    {FourCC("ap4h"), "4444", true}, {FourCC("ap4x"), "4444xq", true},
    };
    if (codecType == FourCC("anim") || codecType == FourCC("rle ")) return std::make_shared<AnimationCompressor>(codecType);
    if (codecType == FourCC("dnhd") || codecType == FourCC("AVdn") || codecType == FourCC("AVdh"))
        return std::make_shared<DNxCompressor>(codecType);
    for (const ProResFlavour& f : kProRes)
        if (f.code == codecType) return std::make_shared<ProResCompressor>(codecType, f.profile, f.is4444);
    return nullptr;
}

}  // namespace Pallant::detail

void Pallant::testing::SetCompressionBandLines(uint32_t lines) { Pallant::detail::gBandLines.store(lines); }
void Pallant::testing::SetCompressionRowCuts(bool cut) { Pallant::detail::gRowCuts.store(cut); }
