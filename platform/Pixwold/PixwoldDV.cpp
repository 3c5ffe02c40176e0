// DV, DVCPRO 50 and DVCPRO HD frames through libavcodec's dvvideo codec. Codec contexts are
// opened once per format and kept in a pool: each call takes one (or opens one when every
// context of the format is busy on another thread) and gives it back when it is done.
#include "PixwoldDV.h"

#include "../LibavTrace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pixwold {

namespace {

struct DVFormat {
    PW_PixelFormat code;
    uint32_t width, height;
    AVPixelFormat pixels;  // the encoder's input
    AVRational timeBase;   // tells the 525- from the 625-line profile where the size does not
    uint32_t frameBytes;
    PW_PixelFormat rows;   // 8-bit 4:2:2 rows of the format's matrix, between DV and other formats
};

constexpr DVFormat kDVFormats[] = {
    {kPW_DV25_NTSC, 720, 480, AV_PIX_FMT_YUV411P, {1001, 30000}, 120000, kPW_UYVY_422_8u_601},
    {kPW_DV25_PAL, 720, 576, AV_PIX_FMT_YUV420P, {1, 25}, 144000, kPW_UYVY_422_8u_601},
    {kPW_DV50_NTSC, 720, 480, AV_PIX_FMT_YUV422P, {1001, 30000}, 240000, kPW_UYVY_422_8u_601},
    {kPW_DV50_PAL, 720, 576, AV_PIX_FMT_YUV422P, {1, 25}, 288000, kPW_UYVY_422_8u_601},
    {kPW_DV100_1080_NTSC, 1280, 1080, AV_PIX_FMT_YUV422P, {1001, 30000}, 480000, kPW_UYVY_422_8u_709},
    {kPW_DV100_1080_PAL, 1440, 1080, AV_PIX_FMT_YUV422P, {1, 25}, 576000, kPW_UYVY_422_8u_709},
    {kPW_DV100_720_NTSC, 960, 720, AV_PIX_FMT_YUV422P, {1001, 60000}, 240000, kPW_UYVY_422_8u_709},
    {kPW_DV100_720_PAL, 960, 720, AV_PIX_FMT_YUV422P, {1, 50}, 288000, kPW_UYVY_422_8u_709},
};
constexpr size_t kDVFormatCount = std::size(kDVFormats);
constexpr uint32_t kBlockBytes = 80;  // one DIF block
constexpr int kScalerFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP;

const DVFormat* FindDV(PW_PixelFormat code) {
    for (const DVFormat& f : kDVFormats)
        if (f.code == code) return &f;
    return nullptr;
}

size_t SlotOf(const DVFormat& f) { return size_t(&f - kDVFormats); }
bool IsRec709(const DVFormat& f) { return f.rows == kPW_UYVY_422_8u_709; }
bool Is720p(const DVFormat& f) { return f.height == 720; }

// The DV codecs share out their work in slices; frames are not threaded (each call returns
// its own frame at once).
AVCodecContext* OpenCodec(const AVCodec* codec, const DVFormat* f) {
    if (!codec) return nullptr;
    platform_libav::RouteLogToTrace();
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    ctx->thread_type = FF_THREAD_SLICE;
    if (f) {
        ctx->width = int(f->width);
        ctx->height = int(f->height);
        ctx->pix_fmt = f->pixels;
        ctx->time_base = f->timeBase;
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    return ctx;
}

// An encoder of one DV format, its input picture and the scaler that fills it.
struct Encoder {
    explicit Encoder(const DVFormat& f) : format(f) {
        codec = OpenCodec(avcodec_find_encoder(AV_CODEC_ID_DVVIDEO), &f);
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (picture) {
            picture->format = f.pixels;
            picture->width = int(f.width);
            picture->height = int(f.height);
            if (av_frame_get_buffer(picture, 0) < 0) av_frame_free(&picture);
        }
    }
    ~Encoder() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    bool Ready() const { return codec && picture && packet; }

    const DVFormat& format;
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVPixelFormat scalerInput = AV_PIX_FMT_NONE;
    std::vector<uint8_t> rows;  // 4:2:2 rows of sources the scaler does not read
};

// A decoder of any DV profile, with room for two decoded pictures.
struct Decoder {
    Decoder() {
        codec = OpenCodec(avcodec_find_decoder(AV_CODEC_ID_DVVIDEO), nullptr);
        for (AVFrame*& p : pictures) p = av_frame_alloc();
    }
    ~Decoder() {
        sws_freeContext(scaler);
        for (AVFrame*& p : pictures) av_frame_free(&p);
        avcodec_free_context(&codec);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool Ready() const { return codec && pictures[0] && pictures[1]; }

    AVCodecContext* codec = nullptr;
    AVFrame* pictures[2] = {};
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rows;
};

// Idle codec objects by slot. Made once and never destroyed, so that a render thread that
// finishes during process exit still finds it.
template <class T, size_t Slots>
class Pool {
public:
    std::unique_ptr<T> Take(size_t slot) {
        std::lock_guard lock(mMutex);
        if (mIdle[slot].empty()) return nullptr;
        std::unique_ptr<T> item = std::move(mIdle[slot].back());
        mIdle[slot].pop_back();
        return item;
    }
    void Give(size_t slot, std::unique_ptr<T> item) {
        std::lock_guard lock(mMutex);
        mIdle[slot].push_back(std::move(item));
    }

private:
    std::mutex mMutex;
    std::vector<std::unique_ptr<T>> mIdle[Slots];
};

using EncoderPool = Pool<Encoder, kDVFormatCount>;
using DecoderPool = Pool<Decoder, 1>;

EncoderPool& Encoders() {
    static EncoderPool* pool = new EncoderPool;
    return *pool;
}
DecoderPool& Decoders() {
    static DecoderPool* pool = new DecoderPool;
    return *pool;
}

// A codec object for the length of one call. One that failed is dropped, not given back.
template <class T, size_t Slots>
class Lease {
public:
    template <class... Args>
    Lease(Pool<T, Slots>& pool, size_t slot, Args&... args) : mPool(pool), mSlot(slot), mItem(pool.Take(slot)) {
        if (!mItem) {
            try {
                mItem = std::make_unique<T>(args...);
            } catch (const std::bad_alloc&) {
                return;
            }
        }
        if (!mItem->Ready()) mItem.reset();
    }
    ~Lease() {
        if (mItem) mPool.Give(mSlot, std::move(mItem));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    explicit operator bool() const { return mItem != nullptr; }
    T* operator->() const { return mItem.get(); }
    T& operator*() const { return *mItem; }
    void Discard() { mItem.reset(); }

private:
    Pool<T, Slots>& mPool;
    const size_t mSlot;
    std::unique_ptr<T> mItem;
};

using EncoderLease = Lease<Encoder, kDVFormatCount>;
using DecoderLease = Lease<Decoder, 1>;

bool IsRGB(AVPixelFormat f) { return f == AV_PIX_FMT_BGRA || f == AV_PIX_FMT_ARGB; }

// Sources the scaler reads as they come.
AVPixelFormat DirectInput(PW_PixelFormat source, const DVFormat& f) {
    switch (source) {
    case kPW_BGRA_4444_8u:
        return AV_PIX_FMT_BGRA;
    case kPW_ARGB_4444_8u:
        return AV_PIX_FMT_ARGB;
    default:
        return source == f.rows ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_NONE;
    }
}

SwsContext* EncoderScaler(Encoder& e, AVPixelFormat input) {
    if (e.scaler && e.scalerInput == input) return e.scaler;
    sws_freeContext(e.scaler);
    const DVFormat& f = e.format;
    e.scaler = sws_getContext(int(f.width), int(f.height), input, int(f.width), int(f.height), f.pixels, kScalerFlags,
                              nullptr, nullptr, nullptr);
    e.scalerInput = e.scaler ? input : AV_PIX_FMT_NONE;
    if (e.scaler && IsRGB(input)) {
        // Full-range R'G'B' to video-range Y'CbCr of the format's matrix.
        const int* matrix = sws_getCoefficients(IsRec709(f) ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(e.scaler, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16);
    }
    return e.scaler;
}

// The channel offset of a 720p frame: its first DIF block is channel 0 or 2. Block ids carry
// the channel: FSC (bit 3 of byte 1) is its low bit, FSP (bit 2) is set for channels 0 and 1.
int32_t ChannelOffsetOf(const uint8_t* frame) { return (frame[1] & 0x04) ? 0 : 2; }

// A 720p stream places the macroblocks of a frame in channels 2 and 3 differently from one in
// channels 0 and 1, and the encoder chooses by the parity of its frame count: set it, so that
// neither the pool nor the order of calls decides.
void SetChannelOffset(AVCodecContext* codec, int32_t channelOffset) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 2, 100)
    codec->frame_num = channelOffset / 2;
#else
    codec->frame_number = channelOffset / 2;
#endif
}

// The section types of the first DIF blocks of a frame: header, two subcode, three VAUX, audio.
bool LooksLikeDV(const uint8_t* frame) {
    constexpr uint8_t kSections[] = {0, 1, 1, 2, 2, 2, 3};
    for (size_t b = 0; b < std::size(kSections); ++b)
        if ((frame[b * kBlockBytes] >> 5) != kSections[b]) return false;
    return true;
}

// Encodes the encoder's picture into `destination` (the format's frame size).
int32_t EncodePicture(EncoderLease& e, uint8_t* destination, int32_t channelOffset) {
    const DVFormat& f = e->format;
    SetChannelOffset(e->codec, channelOffset);
    if (avcodec_send_frame(e->codec, e->picture) < 0 || avcodec_receive_packet(e->codec, e->packet) < 0) {
        e.Discard();
        return kPW_CodecFailure;
    }
    const bool whole = e->packet->size == int(f.frameBytes);
    if (whole) std::memcpy(destination, e->packet->data, f.frameBytes);
    av_packet_unref(e->packet);
    if (!whole) {
        e.Discard();
        return kPW_CodecFailure;
    }
    return kPW_Success;
}

int32_t Encode(const DVFormat& f, const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat,
               uint8_t* destination, int32_t channelOffset) {
    if (sourceRowBytes > INT_MAX || sourceRowBytes < -INT_MAX) return kPW_BadArgument;
    EncoderLease e(Encoders(), SlotOf(f), f);
    if (!e) return kPW_CodecFailure;
    AVPixelFormat input = DirectInput(sourceFormat, f);
    const uint8_t* rows = static_cast<const uint8_t*>(source);
    int64_t rowBytes = sourceRowBytes;
    if (input == AV_PIX_FMT_NONE) {
        // Through 8-bit 4:2:2 rows of the format's matrix.
        rowBytes = 2 * int64_t(f.width);
        e->rows.resize(size_t(rowBytes) * f.height);
        const int32_t converted = PW_Convert(source, sourceRowBytes, sourceFormat, e->rows.data(), rowBytes, f.rows,
                                             f.width, f.height, 0);
        if (converted != kPW_Success) return converted;
        rows = e->rows.data();
        input = AV_PIX_FMT_UYVY422;
    }
    SwsContext* scaler = EncoderScaler(*e, input);
    if (!scaler || av_frame_make_writable(e->picture) < 0) return kPW_CodecFailure;
    const uint8_t* const planes[4] = {rows, nullptr, nullptr, nullptr};
    const int strides[4] = {int(rowBytes), 0, 0, 0};
    if (sws_scale(scaler, planes, strides, 0, int(f.height), e->picture->data, e->picture->linesize) !=
        int(f.height))
        return kPW_CodecFailure;
    return EncodePicture(e, destination, channelOffset);
}

// Decodes `size` bytes of one DV frame into picture `slot`.
int32_t Decode(Decoder& d, int slot, const void* bytes, uint32_t size) {
    if (size < 7 * kBlockBytes || !LooksLikeDV(static_cast<const uint8_t*>(bytes))) return kPW_CodecFailure;
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    // A padded copy: the decoder may read a little past the frame's last byte.
    if (!packet || av_new_packet(packet.get(), int(size)) < 0) return kPW_CodecFailure;
    std::memcpy(packet->data, bytes, size);
    AVFrame* picture = d.pictures[slot];
    av_frame_unref(picture);
    if (avcodec_send_packet(d.codec, packet.get()) < 0 || avcodec_receive_frame(d.codec, picture) < 0)
        return kPW_CodecFailure;
    return kPW_Success;
}

// The picture is one of format `f` (DV PAL also as DVCPRO's 4:1:1).
bool PictureIs(const AVFrame& p, const DVFormat& f) {
    return p.width == int(f.width) && p.height == int(f.height) &&
           (p.format == f.pixels || (f.code == kPW_DV25_PAL && p.format == AV_PIX_FMT_YUV411P));
}

// Decodes a frame of `f` into 8-bit 4:2:2 rows of its matrix (the decoder's row buffer).
int32_t DecodeToRows(DecoderLease& d, const DVFormat& f, const void* source) {
    if (!d) return kPW_CodecFailure;
    if (Decode(*d, 0, source, f.frameBytes) != kPW_Success) return kPW_CodecFailure;
    const AVFrame& p = *d->pictures[0];
    if (!PictureIs(p, f)) return kPW_CodecFailure;
    const int rowBytes = int(2 * f.width);
    d->rows.resize(size_t(rowBytes) * f.height);
    d->scaler = sws_getCachedContext(d->scaler, p.width, p.height, AVPixelFormat(p.format), p.width, p.height,
                                     AV_PIX_FMT_UYVY422, kScalerFlags, nullptr, nullptr, nullptr);
    uint8_t* const planes[4] = {d->rows.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {rowBytes, 0, 0, 0};
    if (!d->scaler || sws_scale(d->scaler, p.data, p.linesize, 0, p.height, planes, strides) != p.height)
        return kPW_CodecFailure;
    return kPW_Success;
}

}  // namespace

bool IsDVFormat(PW_PixelFormat format) { return FindDV(format) != nullptr; }

int32_t ConvertDV(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat, void* destination,
                  int64_t destinationRowBytes, PW_PixelFormat destinationFormat, uint32_t width, uint32_t height,
                  int32_t channelOffset) {
    const DVFormat* from = FindDV(sourceFormat);
    const DVFormat* to = FindDV(destinationFormat);
    for (const DVFormat* f : {from, to})
        if (f && (width != f->width || height != f->height)) return kPW_WrongSize;
    if ((from && sourceRowBytes < int64_t(from->frameBytes)) || (to && destinationRowBytes < int64_t(to->frameBytes)))
        return kPW_WrongSize;
    uint8_t* const out = static_cast<uint8_t*>(destination);
    const bool keepChannels = channelOffset < 0;
    channelOffset = std::max(channelOffset, 0);
    if (!from) return Encode(*to, source, sourceRowBytes, sourceFormat, out, channelOffset);
    // A 720p frame asked for in other channels is decoded and encoded again.
    if (from == to &&
        (keepChannels || !Is720p(*to) || ChannelOffsetOf(static_cast<const uint8_t*>(source)) == channelOffset)) {
        std::memmove(out, source, from->frameBytes);
        return kPW_Success;
    }
    DecoderLease d(Decoders(), 0);
    if (const int32_t decoded = DecodeToRows(d, *from, source); decoded != kPW_Success) return decoded;
    const int64_t rowBytes = 2 * int64_t(width);
    if (to) return Encode(*to, d->rows.data(), rowBytes, from->rows, out, channelOffset);
    return PW_Convert(d->rows.data(), rowBytes, from->rows, destination, destinationRowBytes, destinationFormat, width,
                      height, 0);
}

}  // namespace pixwold

uint32_t PW_GetDVFrameSize(PW_PixelFormat format, uint32_t* width, uint32_t* height) {
    const pixwold::DVFormat* f = pixwold::FindDV(format);
    if (width) *width = f ? f->width : 0;
    if (height) *height = f ? f->height : 0;
    return f ? f->frameBytes : 0;
}

int32_t PW_CompressDV100720pWithChannelOffset(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat,
                                              uint32_t width, uint32_t height, void* destination,
                                              int64_t destinationRowBytes, int32_t channelOffset,
                                              PW_PixelFormat destinationFormat, int32_t options) {
    const pixwold::DVFormat* to = pixwold::FindDV(destinationFormat);
    if (!to || !pixwold::Is720p(*to) || (channelOffset != 0 && channelOffset != 2)) return kPW_BadArgument;
    return PW_ConvertWithChannelOffset(source, sourceRowBytes, sourceFormat, destination, destinationRowBytes,
                                       destinationFormat, width, height, options, channelOffset);
}

int32_t PW_MergeDV(const void* previous, const void* current, void* merged, uint32_t size, int32_t) {
    using namespace pixwold;
    if (!previous || !current || !merged || size == 0 || size > uint32_t(INT_MAX)) return kPW_BadArgument;
    DecoderLease d(Decoders(), 0);
    if (!d) return kPW_CodecFailure;
    if (Decode(*d, 0, previous, size) != kPW_Success || Decode(*d, 1, current, size) != kPW_Success)
        return kPW_CodecFailure;
    const AVFrame& first = *d->pictures[0];
    const AVFrame& second = *d->pictures[1];
    const DVFormat* f = nullptr;
    for (const DVFormat& candidate : kDVFormats)
        if (candidate.frameBytes == size && PictureIs(first, candidate) && first.format == candidate.pixels)
            f = &candidate;
    if (!f) return kPW_WrongSize;
    if (Is720p(*f)) return kPW_Unsupported;
    if (second.width != first.width || second.height != first.height || second.format != first.format)
        return kPW_CodecFailure;

    EncoderLease e(Encoders(), SlotOf(*f), *f);
    if (!e || av_frame_make_writable(e->picture) < 0) return kPW_CodecFailure;
    // 525- and 625-line DV shows the lower field first, 1080-line DVCPRO HD the upper one.
    const int firstFieldRow = f->height == 1080 ? 0 : 1;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(f->pixels);
    AVFrame& out = *e->picture;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane ? AV_CEIL_RSHIFT(out.height, desc->log2_chroma_h) : out.height;
        const size_t rowSize = size_t(plane ? AV_CEIL_RSHIFT(out.width, desc->log2_chroma_w) : out.width);
        for (int y = 0; y < rows; ++y) {
            const AVFrame& from = y % 2 == firstFieldRow ? first : second;
            std::memcpy(out.data[plane] + int64_t(y) * out.linesize[plane],
                        from.data[plane] + int64_t(y) * from.linesize[plane], rowSize);
        }
    }
    return EncodePicture(e, static_cast<uint8_t*>(merged), 0);
}
