/*
 * Offers a C-style CFHD encoder interface on top of libavcodec. An encoder is opened, prepared for
 * one frame size and pixel format, and then fed pictures: each is converted row by row into the
 * planar frame, encoded to one packet, and copied with any attached metadata into a sample that
 * the encoder owns. Metadata is gathered in a separate handle and copied to the encoder on
 * attaching. Tests can make a chosen call fail and can count the handles still open.
 */
#include "CFHDEncoder/CFHDEncoder.h"

#include "CFHDEncoder/Testing.h"

#include "../LibavTrace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Tuples keep the order in which their tags were first added, and CFHD_MetadataAdd keeps each tag
// unique.
struct CFHD_Metadata {
    struct Tuple {
        uint32_t tag = 0, type = 0;
        std::vector<uint8_t> value;
    };
    std::vector<Tuple> tuples;
};

// The codec objects live from one CFHD_PrepareToEncode to the next, while the metadata outlasts
// them and goes into every sample until another block is attached. A null context means not
// prepared.
struct CFHD_Encoder {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint32_t width = 0, height = 0;
    CFHD_PixelFormat input = 0;
    std::vector<CFHD_Metadata::Tuple> metadata;
    std::vector<uint8_t> sample;
    bool hasSample = false;

    // The libav free functions accept null and reset the pointer they are given, so this works on
    // a half-built encoder and may run twice.
    void ReleaseCodec() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

namespace {

using CFHD::testing::Call;

std::atomic<Call> sFailingCall{Call::None};
std::atomic<int32_t> sOpenEncoders{0};
std::atomic<int32_t> sOpenMetadata{0};

bool Fails(Call call) { return sFailingCall.load(std::memory_order_relaxed) == call; }

// libavcodec's quality levels (0 best to 12 lowest) for the SDK's 1 to 5.
const char* LibraryQuality(uint32_t quality) {
    static const char* const kLevels[] = {"12", "10", "8", "6", "3"};  // low, medium, high, film1, film2
    // Qualities above the highest are clamped here. One below the lowest would wrap the unsigned
    // subtraction, so CFHD_PrepareToEncode rejects it first. Quality 4 picks "6".
    return kLevels[std::min(quality, kCFHD_QualityHighest) - kCFHD_QualityLowest];
}

bool IsYUVInput(CFHD_PixelFormat f) { return f == kCFHD_PixelFormat2VUY || f == kCFHD_PixelFormatV210; }
bool IsRGBInput(CFHD_PixelFormat f) { return f == kCFHD_PixelFormatBGRA || f == kCFHD_PixelFormatB64A; }

// Copying with memcpy allows any alignment, as the caller's rows need not start on a word
// boundary.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint16_t* PlaneRow(AVFrame* f, int plane, uint32_t y) {
    // linesize counts bytes, so the row offset is added before the cast to 16-bit samples.
    return reinterpret_cast<uint16_t*>(f->data[plane] + ptrdiff_t(y) * f->linesize[plane]);
}

// Picture row y (top row 0) of the input into the 10-bit 4:2:2 planes.
void WriteYUVRow(CFHD_PixelFormat input, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    uint16_t* luma = PlaneRow(f, 0, y);
    uint16_t* cb = PlaneRow(f, 1, y);
    uint16_t* cr = PlaneRow(f, 2, y);
    if (input == kCFHD_PixelFormat2VUY) {
        // Each four bytes hold Cb, Y, Cr, Y for two pixels, so the width must be even. Shifting by
        // 2 scales 8 bits to 10: 235 becomes 940.
        for (uint32_t x = 0; x < width; x += 2, row += 4) {
            cb[x / 2] = uint16_t(row[0] << 2);
            luma[x] = uint16_t(row[1] << 2);
            cr[x / 2] = uint16_t(row[2] << 2);
            luma[x + 1] = uint16_t(row[3] << 2);
        }
        return;
    }
    // Six pixels in four words: Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5.
    for (uint32_t x = 0; x < width; x += 6, row += 16) {
        uint16_t s[12];
        for (int i = 0; i < 4; ++i) {
            const uint32_t w = Load32(row + 4 * i);
            // The three components sit in the low 30 bits of each word, the first one lowest. In s
            // the odd slots are then luma, and the even ones alternate Cb and Cr.
            for (int k = 0; k < 3; ++k) s[3 * i + k] = uint16_t((w >> (10 * k)) & 0x3ff);
        }
        // The last group may be partly used: at width 1280 it starts at x = 1278, so n is 2 and it
        // yields two luma samples and one of each chroma. All 16 of its bytes are still read,
        // which MinPitch allows for.
        const uint32_t n = std::min<uint32_t>(6, width - x);
        for (uint32_t k = 0; k < n; ++k) luma[x + k] = s[2 * k + 1];
        for (uint32_t k = 0; k < n / 2; ++k) cb[x / 2 + k] = s[4 * k], cr[x / 2 + k] = s[4 * k + 2];
    }
}

// Adding half the divisor rounds to nearest: 128 becomes 2056 and 255 becomes 4095. The 16-bit
// variant's largest product, 65535 * 4095, still fits in 32 bits.
uint16_t TwelveOf8(uint32_t v) { return uint16_t((v * 4095 + 127) / 255); }
uint16_t TwelveOf16(uint32_t v) { return uint16_t((v * 4095 + 32767) / 65535); }

// Picture row y of the RGB input into the 12-bit G, B, R (and A) planes.
void WriteRGBRow(CFHD_PixelFormat input, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    uint16_t* g = PlaneRow(f, 0, y);
    uint16_t* b = PlaneRow(f, 1, y);
    uint16_t* r = PlaneRow(f, 2, y);
    // Without an alpha plane in the frame, the input's alpha is dropped.
    uint16_t* a = f->data[3] ? PlaneRow(f, 3, y) : nullptr;
    for (uint32_t x = 0; x < width; ++x) {
        uint16_t rgba[4];
        if (input == kCFHD_PixelFormatBGRA) {
            const uint8_t* s = row + 4 * size_t(x);
            rgba[0] = TwelveOf8(s[2]), rgba[1] = TwelveOf8(s[1]), rgba[2] = TwelveOf8(s[0]), rgba[3] = TwelveOf8(s[3]);
        } else {
            // Four 16-bit words per pixel, in the order A, R, G, B and read in the machine's byte
            // order.
            const uint8_t* s = row + 8 * size_t(x);
            rgba[0] = TwelveOf16(Load16(s + 2)), rgba[1] = TwelveOf16(Load16(s + 4));
            rgba[2] = TwelveOf16(Load16(s + 6)), rgba[3] = TwelveOf16(Load16(s));
        }
        r[x] = rgba[0], g[x] = rgba[1], b[x] = rgba[2];
        if (a) a[x] = rgba[3];
    }
}

uint64_t MinPitch(CFHD_PixelFormat input, uint32_t width) {
    switch (input) {
    case kCFHD_PixelFormat2VUY: return 2 * uint64_t(width);
    // Rows are made of whole 16-byte groups of six pixels: width 1280 needs 214 groups, or 3424
    // bytes.
    case kCFHD_PixelFormatV210: return 16 * ((uint64_t(width) + 5) / 6);
    case kCFHD_PixelFormatBGRA: return 4 * uint64_t(width);
    default: return 8 * uint64_t(width);
    }
}

size_t PaddedSize(size_t size) { return (size + 3) & ~size_t(3); }

// Where the chunk goes: after the sample's header (the sample type, then the count of channel
// sizes and the sizes), where the codec's readers expect optional chunks; at 0 in a sample
// without that header.
size_t ChunkOffset(const uint8_t* s, size_t size) {
    const auto be16 = [s](size_t at) { return uint32_t(s[at]) << 8 | s[at + 1]; };
    if (size < 8 || be16(0) != 1 || be16(4) != 2) return 0;
    // Eight header bytes come before the sizes, each of which takes four: a count of 10 puts the
    // chunk at 48. An offset past the end of the packet falls back to 0.
    const size_t offset = 8 + 4 * size_t(be16(6));
    return offset <= size ? offset : 0;
}

// The packet with the metadata chunk put in, copied once; false when the chunk would not lie
// within the first 1024 bytes.
bool BuildSample(const uint8_t* packet, size_t size, const std::vector<CFHD_Metadata::Tuple>& tuples,
                 std::vector<uint8_t>& sample) {
    if (tuples.empty()) {
        sample.assign(packet, packet + size);
        return true;
    }
    std::vector<uint8_t> chunk(4, 0);
    for (const CFHD_Metadata::Tuple& t : tuples) {
        // The type takes the top byte and the length the lower 24 bits, limits that
        // CFHD_MetadataAdd enforces. The length is the unpadded one: type 0x63 with 5 bytes gives
        // 0x63000005, and the tuple occupies 8 + 8 bytes.
        const uint32_t word = t.type << 24 | uint32_t(t.value.size());
        const size_t at = chunk.size();
        chunk.resize(at + 8 + PaddedSize(t.value.size()), 0);
        std::memcpy(chunk.data() + at, &t.tag, 4);
        std::memcpy(chunk.data() + at + 4, &word, 4);
        std::memcpy(chunk.data() + at + 8, t.value.data(), t.value.size());
    }
    // Counted after the tuples but before the closing zero word is added, so the placeholder
    // header makes up for that word. One 16-byte tuple gives 20 / 4 = 5: four words of tuple and
    // the closing one, without the header.
    const size_t words = chunk.size() / 4;
    chunk.resize(chunk.size() + 4, 0);
    const size_t offset = ChunkOffset(packet, size);
    // Checked before the sample is resized; it also keeps the word count within the two bytes it
    // is given.
    if (offset + chunk.size() > kCFHD_MetadataChunkSearchBytes) return false;
    chunk[0] = 0xBF, chunk[1] = 0xFE, chunk[2] = uint8_t(words >> 8), chunk[3] = uint8_t(words);
    sample.resize(size + chunk.size());
    std::memcpy(sample.data(), packet, offset);
    std::memcpy(sample.data() + offset, chunk.data(), chunk.size());
    std::memcpy(sample.data() + offset + chunk.size(), packet + offset, size - offset);
    return true;
}

}  // namespace

bool CFHD_TakesFrameSize(CFHD_EncodedFormat format, uint32_t width, uint32_t height) {
    const bool yuv = format == kCFHD_EncodedFormatYUV422;
    if (!yuv && format != kCFHD_EncodedFormatRGB444 && format != kCFHD_EncodedFormatRGBA4444) return false;
    if (width % kCFHD_WidthMultiple != 0 || width < (yuv ? kCFHD_MinWidthYUV : kCFHD_MinWidthRGB) ||
        height < kCFHD_MinHeight || width > kCFHD_MaxWidth || height > kCFHD_MaxHeight)
        return false;
    // A 4:2:2 frame needs a width divisible by 32 or a height divisible by 16. At this test 1920
    // passes with any height, while 720 passes with 576 but not with 486.
    return !yuv || width % 32 == 0 || height % 16 == 0;
}

CFHD_Error CFHD_OpenEncoder(CFHD_EncoderRef* encoder, void* allocator) {
    // Only the default allocator is supported, so a non-null one is refused.
    if (!encoder || allocator) return kCFHD_ErrorInvalidArgument;
    *encoder = nullptr;
    if (Fails(Call::OpenEncoder)) return kCFHD_ErrorOutOfMemory;
    *encoder = new (std::nothrow) CFHD_Encoder;
    if (!*encoder) return kCFHD_ErrorOutOfMemory;
    sOpenEncoders.fetch_add(1);
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_PrepareToEncode(CFHD_EncoderRef e, uint32_t width, uint32_t height, CFHD_PixelFormat inputFormat,
                                CFHD_EncodedFormat encodedFormat, uint32_t flags, uint32_t quality) {
    if (!e || quality < kCFHD_QualityLowest ||
        (flags & ~(kCFHD_EncodingFlagsQuick | kCFHD_EncodingFlagsStandardDefinition)) != 0)
        return kCFHD_ErrorInvalidArgument;
    const bool yuv = encodedFormat == kCFHD_EncodedFormatYUV422;
    if (yuv ? !IsYUVInput(inputFormat) : !IsRGBInput(inputFormat)) return kCFHD_ErrorInvalidArgument;
    if (!CFHD_TakesFrameSize(encodedFormat, width, height)) return kCFHD_ErrorBadFrameSize;
    if (Fails(Call::PrepareToEncode)) return kCFHD_ErrorCodecFailure;
    // Everything above leaves the encoder untouched, so a refused call keeps the earlier
    // preparation and sample. From here on a failure leaves it unprepared, though its metadata
    // stays.
    e->ReleaseCodec();
    e->hasSample = false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CFHD);
    if (!codec) return kCFHD_ErrorCodecFailure;
    platform_libav::RouteLogToTrace();
    e->context = avcodec_alloc_context3(codec);
    e->frame = av_frame_alloc();
    e->packet = av_packet_alloc();
    if (!e->context || !e->frame || !e->packet) {
        e->ReleaseCodec();
        return kCFHD_ErrorOutOfMemory;
    }
    AVCodecContext* c = e->context;
    c->width = int(width);
    c->height = int(height);
    c->time_base = AVRational{1, 25};
    c->thread_count = 1;  // one picture, one sample: callers encode on several threads themselves
    c->pix_fmt = yuv ? AV_PIX_FMT_YUV422P10LE
                     : (encodedFormat == kCFHD_EncodedFormatRGBA4444 ? AV_PIX_FMT_GBRAP12LE : AV_PIX_FMT_GBRP12LE);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "quality", LibraryQuality(quality), 0);
    const int opened = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves entries it did not use in the dictionary, so it is freed whether or not
    // opening worked.
    av_dict_free(&options);
    // av_frame_get_buffer works out the planes from these three fields, so they must be set before
    // it runs.
    e->frame->format = c->pix_fmt;
    e->frame->width = c->width;
    e->frame->height = c->height;
    if (opened < 0 || av_frame_get_buffer(e->frame, 0) < 0) {
        e->ReleaseCodec();
        return kCFHD_ErrorCodecFailure;
    }
    e->width = width;
    e->height = height;
    e->input = inputFormat;
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_EncodeSample(CFHD_EncoderRef e, const void* frame, int32_t pitch) {
    if (!e || !frame) return kCFHD_ErrorInvalidArgument;
    if (!e->context) return kCFHD_ErrorNotPrepared;
    // A negative pitch means that rows run towards lower addresses, so its magnitude is compared.
    // Widening before the negation keeps the smallest int32_t from overflowing.
    if (uint64_t(pitch < 0 ? -int64_t(pitch) : pitch) < MinPitch(e->input, e->width)) return kCFHD_ErrorInvalidArgument;
    if (Fails(Call::EncodeSample)) return kCFHD_ErrorCodecFailure;
    // Cleared before any work, so after a failed encode CFHD_GetSampleData cannot return the
    // previous picture.
    e->hasSample = false;
    // The codec may still hold a reference to the buffers from the last picture; if so, the frame
    // gets new ones before it is overwritten.
    if (av_frame_make_writable(e->frame) < 0) return kCFHD_ErrorOutOfMemory;
    const uint8_t* base = static_cast<const uint8_t*>(frame);
    const bool rgb = IsRGBInput(e->input);
    for (uint32_t y = 0; y < e->height; ++y) {
        const uint32_t stored = e->input == kCFHD_PixelFormatB64A ? e->height - 1 - y : y;  // bottom row first
        const uint8_t* row = base + int64_t(stored) * pitch;
        if (rgb)
            WriteRGBRow(e->input, row, e->width, y, e->frame);
        else
            WriteYUVRow(e->input, row, e->width, y, e->frame);
    }
    if (avcodec_send_frame(e->context, e->frame) < 0 || avcodec_receive_packet(e->context, e->packet) < 0)
        return kCFHD_ErrorCodecFailure;
    const bool built = BuildSample(e->packet->data, size_t(e->packet->size), e->metadata, e->sample);
    // The sample is a copy by now, so the packet's data can go even when the metadata did not fit.
    av_packet_unref(e->packet);
    if (!built) return kCFHD_ErrorMetadataTooLarge;
    e->hasSample = true;
    return kCFHD_ErrorOkay;
}

// The pointer handed out refers to the encoder's own buffer: the caller must not free it, and must
// be done with it before the next CFHD_EncodeSample or CFHD_CloseEncoder.
CFHD_Error CFHD_GetSampleData(CFHD_EncoderRef e, void** data, size_t* size) {
    if (!e || !data || !size) return kCFHD_ErrorInvalidArgument;
    *data = nullptr;
    *size = 0;
    if (!e->hasSample) return kCFHD_ErrorNotPrepared;
    if (Fails(Call::GetSampleData)) return kCFHD_ErrorCodecFailure;
    *data = e->sample.data();
    *size = e->sample.size();
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_CloseEncoder(CFHD_EncoderRef e) {
    if (!e) return kCFHD_ErrorInvalidArgument;
    e->ReleaseCodec();
    delete e;
    sOpenEncoders.fetch_sub(1);
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_MetadataOpen(CFHD_MetadataRef* metadata) {
    if (!metadata) return kCFHD_ErrorInvalidArgument;
    *metadata = nullptr;
    if (Fails(Call::MetadataOpen)) return kCFHD_ErrorOutOfMemory;
    *metadata = new (std::nothrow) CFHD_Metadata;
    if (!*metadata) return kCFHD_ErrorOutOfMemory;
    sOpenMetadata.fetch_add(1);
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_MetadataAdd(CFHD_MetadataRef m, uint32_t tag, uint32_t type, size_t size, const void* value, bool) {
    // A tuple stores its type in 8 bits and its length in 24, so larger values are refused here.
    // An empty value may come with a null pointer.
    if (!m || (size > 0 && !value) || type > 0xFF || size > 0xFFFFFF) return kCFHD_ErrorInvalidArgument;
    if (Fails(Call::MetadataAdd)) return kCFHD_ErrorOutOfMemory;
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    auto it = std::find_if(m->tuples.begin(), m->tuples.end(),
                           [tag](const CFHD_Metadata::Tuple& t) { return t.tag == tag; });
    // Adding a tag again overwrites its type and value in place, so its position among the tuples
    // does not change.
    CFHD_Metadata::Tuple& t = it != m->tuples.end() ? *it : m->tuples.emplace_back();
    t.tag = tag;
    t.type = type;
    t.value.assign(bytes, bytes + size);
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_MetadataAttach(CFHD_EncoderRef e, CFHD_MetadataRef m) {
    if (!e || !m) return kCFHD_ErrorInvalidArgument;
    if (Fails(Call::MetadataAttach)) return kCFHD_ErrorOutOfMemory;
    // This replaces the earlier block with a copy, so the handle can be changed or closed
    // afterwards without affecting the encoder. Attaching an empty block removes the metadata from
    // later samples.
    e->metadata = m->tuples;
    return kCFHD_ErrorOkay;
}

CFHD_Error CFHD_MetadataClose(CFHD_MetadataRef m) {
    if (!m) return kCFHD_ErrorInvalidArgument;
    delete m;
    sOpenMetadata.fetch_sub(1);
    return kCFHD_ErrorOkay;
}

namespace CFHD::testing {

// The chosen call keeps failing until Call::None is set.
void SetFailingCall(Call call) { sFailingCall.store(call); }
int32_t OpenEncoders() { return sOpenEncoders.load(); }
int32_t OpenMetadataBlocks() { return sOpenMetadata.load(); }

}  // namespace CFHD::testing
