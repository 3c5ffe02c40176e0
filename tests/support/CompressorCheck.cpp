/*
 * Draws a computed test picture in a codec's input layout, compresses it, decodes the result with
 * libavcodec and scores the match in decibels. Reference holds the picture as formulas of x and y.
 * WriteRow packs those samples into rows and Expected works out from the same formulas what a
 * decoder should return, so the two must change together. Data runs from MakeImage through
 * CompressImage and Decode to PSNR. No state is kept between these calls: PSNR rebuilds the
 * Reference from the decoded frame's size, without noise.
 */
#include "support/CompressorCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "Pallant/CodecFactory.h"
#include "qelmediatypes/PixelFormatProperties.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace pallant_test {

namespace {

// A new layout needs an arm in LayoutRowBytes and WriteRow, a way out of LayoutOf, and a place in
// IsEightBit and IsRGB, which steer Expected.
enum class Layout { UYVY8, V210, AYUV16, AYUV32f, ARGB8, BGRA8, ARGB16 };

// Names are compared with their case, so "argb" (8 bits a channel) and "Argb" (16 bits) are
// different layouts. A name not listed ends in the VUYA arm, whatever it is.
Layout LayoutOf(const qelmediatypes::PixelFormat& f) {
    using qelmediatypes::PixelFormatName;
    const uint32_t n = f.format;
    if (n == PixelFormatName("uyvy") || n == PixelFormatName("uyv7")) return Layout::UYVY8;
    if (n == PixelFormatName("v210") || n == PixelFormatName("v211")) return Layout::V210;
    if (n == PixelFormatName("argb")) return Layout::ARGB8;
    if (n == PixelFormatName("bgra")) return Layout::BGRA8;
    if (n == PixelFormatName("Argb")) return Layout::ARGB16;
    // The VUYA family: the float formats have depth code 5.
    return qelmediatypes::ChannelDepthCode(f.flags) == 5 ? Layout::AYUV32f : Layout::AYUV16;
}

// AYUV16 counts as eight-bit although its samples are 16 bits wide: WriteRow drops the low two
// bits of each 10-bit value before widening it, so only eight bits of information reach the codec.
bool IsEightBit(Layout l) { return l == Layout::UYVY8 || l == Layout::AYUV16; }
bool IsRGB(Layout l) { return l == Layout::ARGB8 || l == Layout::BGRA8 || l == Layout::ARGB16; }

// The picture: smooth ramps and waves, with rows that all differ (a flip shows); noisy, the
// same with strong noise on every sample, which no rate spends few bits on.
struct Reference {
    uint32_t w, h;
    bool noisy;
    std::vector<int> cb, cr, b8;  // by x, by y, by x + y

    // The waves are tabulated once because each sample of the picture is asked for again and
    // again. cb and cr stay within 212 to 812 and b8 within 28 to 228, clear of the clamps in
    // Noisy. b8 is indexed by x + y, hence its length of width + height.
    Reference(uint32_t width, uint32_t height, bool withNoise = false)
        : w(width), h(height), noisy(withNoise), cb(width), cr(height), b8(width + height) {
        constexpr double kTurn = 2 * std::numbers::pi;
        for (uint32_t x = 0; x < w; ++x) cb[x] = 512 + int(std::lround(300 * std::sin(kTurn * x / w)));
        for (uint32_t y = 0; y < h; ++y) cr[y] = 512 + int(std::lround(300 * std::cos(kTurn * y / h)));
        for (uint32_t s = 0; s < w + h; ++s) b8[s] = 128 + int(std::lround(100 * std::sin(kTurn * s / w)));
    }
    // Y'CbCr and A samples are 10-bit, the ones ending in 8 are 8-bit. Each ramp divides by its
    // largest numerator, so it ends exactly at the top: x + 2y reaches w + 2h - 3 in the last
    // corner, giving 64 + 876 = 940. The number after x, y gives each channel its own noise.
    int Y(uint32_t x, uint32_t y) const { return Noisy(int(64 + 876 * (x + 2 * y) / Span(w + 2 * h - 3)), x, y, 1, 64, 940); }
    int Cb(uint32_t x, uint32_t y) const { return Noisy(cb[x], x, y, 2, 64, 960); }
    int Cr(uint32_t x, uint32_t y) const { return Noisy(cr[y], x, y, 3, 64, 960); }
    int A(uint32_t x, uint32_t y) const { return Noisy(int(1023 * (x + y) / Span(w + h - 2)), x, y, 4, 0, 1023); }
    int R8(uint32_t x, uint32_t y) const { return Noisy(int(255 * x / Span(w - 1)), x, y, 5, 0, 255); }
    int G8(uint32_t x, uint32_t y) const { return Noisy(int(255 * y / Span(h - 1)), x, y, 6, 0, 255); }
    int B8(uint32_t x, uint32_t y) const { return Noisy(b8[x + y], x, y, 7, 0, 255); }
    int A8(uint32_t x, uint32_t y) const { return Noisy(int(255 * (x + y) / Span(w + h - 2)), x, y, 8, 0, 255); }
    // A ramp's denominator; pictures of one pixel a side have none.
    static uint32_t Span(uint32_t n) { return n == 0 ? 1 : n; }
    // The sample with noise of a quarter of its range added, when noisy.
    int Noisy(int v, uint32_t x, uint32_t y, uint32_t channel, int low, int high) const {
        if (!noisy) return v;
        // A hash of position and channel instead of a random generator: the same picture gets the
        // same noise on every run and in any order of calls.
        uint32_t k = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ channel * 0xC2B2AE3Du;
        k ^= k >> 15, k *= 0x2C1B3C6Du, k ^= k >> 12;
        const int range = high - low;
        // Centres the noise on the sample. For Y the range is 876, so k % 220 gives 0 to 219 and
        // the offset runs from -109 to 110 before the clamp.
        return std::clamp(v + int(k % uint32_t(range / 4 + 1)) - range / 8, low, high);
    }
};

// Bytes of a row without padding, rounded up to whole pixel groups: UYVY8 stores 2 pixels in 4
// bytes, so a width of 5 takes 12; V210 stores 6 pixels in 16 bytes, so a width of 7 takes 32.
int64_t LayoutRowBytes(Layout l, uint32_t w) {
    switch (l) {
    case Layout::UYVY8: return 4 * ((int64_t(w) + 1) / 2);
    case Layout::V210: return 16 * ((int64_t(w) + 5) / 6);
    case Layout::ARGB8:
    case Layout::BGRA8: return 4 * int64_t(w);
    case Layout::ARGB16:
    case Layout::AYUV16: return 8 * int64_t(w);
    case Layout::AYUV32f: return 16 * int64_t(w);
    }
    return 0;
}

// The type of v decides how many bytes are written, in the machine's own byte order. memcpy is
// used because p need not be aligned for T.
template <class T>
void Put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Writes one picture row; row must have room for LayoutRowBytes bytes. Anything beyond that is
// left as it was.
void WriteRow(Layout l, const Reference& r, uint32_t y, uint8_t* row) {
    const uint32_t w = r.w;
    switch (l) {
    case Layout::UYVY8:
        // Chroma is taken from the even column of each pair, without averaging, which is the
        // column PlanePSNR compares it with. At an odd width the last pair repeats the last luma
        // sample.
        for (uint32_t x = 0; x < w; x += 2) {
            uint8_t* d = row + 2 * x;
            d[0] = uint8_t(r.Cb(x, y) >> 2), d[1] = uint8_t(r.Y(x, y) >> 2);
            d[2] = uint8_t(r.Cr(x, y) >> 2), d[3] = uint8_t(r.Y(std::min(x + 1, w - 1), y) >> 2);
        }
        return;
    case Layout::V210:
        for (uint32_t x = 0; x < w; x += 6) {
            uint32_t v[12];
            // Lines up twelve samples as Cb Y Cr Y and so on: luma at odd indices, chroma from
            // columns 0, 2 and 4 of the group at even ones. Columns past the right edge repeat the
            // last pixel.
            for (uint32_t k = 0; k < 6; ++k) {
                const uint32_t px = std::min(x + k, w - 1);
                v[2 * k + 1] = uint32_t(r.Y(px, y));
                if (k % 2 == 0) v[2 * k] = uint32_t(r.Cb(px, y)), v[2 * k + 2] = uint32_t(r.Cr(px, y));
            }
            // Three 10-bit samples go into each 32-bit word, the first in the lowest bits: word 0
            // holds Cb0, Y0, Cr0 and word 1 holds Y1, Cb2, Y2.
            for (int i = 0; i < 4; ++i)
                Put<uint32_t>(row + 16 * (x / 6) + 4 * i, v[3 * i] | (v[3 * i + 1] << 10) | (v[3 * i + 2] << 20));
        }
        return;
    case Layout::AYUV16:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* d = row + 8 * size_t(x);
            // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535: 940 >> 2
            // is 235, stored as 60395 (0xEBEB).
            auto c = [](int v10) { return uint16_t((v10 >> 2) * 257); };
            Put(d, c(r.A(x, y))), Put(d + 2, c(r.Y(x, y))), Put(d + 4, c(r.Cb(x, y))), Put(d + 6, c(r.Cr(x, y)));
        }
        return;
    case Layout::AYUV32f:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* d = row + 16 * size_t(x);
            // Alpha is full range, so 1023 becomes 1.0. The others divide by 1020, which is 255 *
            // 4, so that luma 940 becomes 235/255, the same fraction as in 8 bits.
            Put(d, r.A(x, y) / 1023.0f), Put(d + 4, r.Y(x, y) / 1020.0f);
            Put(d + 8, r.Cb(x, y) / 1020.0f), Put(d + 12, r.Cr(x, y) / 1020.0f);
        }
        return;
    case Layout::ARGB8:
    case Layout::BGRA8:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* d = row + 4 * size_t(x);
            const uint8_t a = uint8_t(r.A8(x, y)), cr = uint8_t(r.R8(x, y)), g = uint8_t(r.G8(x, y)),
                          b = uint8_t(r.B8(x, y));
            if (l == Layout::ARGB8) d[0] = a, d[1] = cr, d[2] = g, d[3] = b;
            else d[0] = b, d[1] = g, d[2] = cr, d[3] = a;
        }
        return;
    case Layout::ARGB16:
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* d = row + 8 * size_t(x);
            // Full scale is 32768 here, not 65535: 255 maps to 32768 and 0 to 0.
            auto c = [](int v8) { return uint16_t(std::lround(v8 * 32768.0 / 255)); };
            Put(d, c(r.A8(x, y))), Put(d + 2, c(r.R8(x, y))), Put(d + 4, c(r.G8(x, y))), Put(d + 6, c(r.B8(x, y)));
        }
        return;
    }
}

enum class Channel { Y, Cb, Cr, A, R, G, B };

// What a decoder should give back for a channel at depth bits.
int Expected(Layout l, const Reference& r, Channel c, uint32_t x, uint32_t y, int bits) {
    if (IsRGB(l)) {
        const int v8 = c == Channel::R ? r.R8(x, y) : c == Channel::G ? r.G8(x, y) : c == Channel::B ? r.B8(x, y) : r.A8(x, y);
        // Depths other than 8 are answered in 10 bits, rounded to nearest: 128 becomes (128 * 1023
        // + 127) / 255 = 514.
        return bits == 8 ? v8 : (v8 * 1023 + 127) / 255;
    }
    int v10;
    if (c == Channel::A) {
        // Alpha is stretched, not shifted, so that opaque stays opaque: 1023 >> 2 is 255, which
        // comes back as 1023. Shifting would give 1020.
        v10 = IsEightBit(l) ? ((r.A(x, y) >> 2) * 1023 + 127) / 255 : r.A(x, y);
    } else {
        v10 = c == Channel::Y ? r.Y(x, y) : c == Channel::Cb ? r.Cb(x, y) : r.Cr(x, y);
        // Video levels scale by a plain factor of four between 8 and 10 bits: 943 becomes 235,
        // then 940.
        if (IsEightBit(l)) v10 = (v10 >> 2) << 2;
    }
    // Rounding to 8 bits can overshoot, as (1023 + 2) >> 2 is 256, hence the limit of 255. Twelve
    // bits is a shift: 940 becomes 3760.
    return bits == 8 ? std::min((v10 + 2) >> 2, 255) : bits == 12 ? v10 << 2 : v10;
}

// Tells PlanePSNR where one channel's samples lie, so that planar and packed frames go through the
// same loop.
struct PlaneView {
    Channel channel;
    int plane;      // index into data
    int offset;     // byte offset of the sample in a packed pixel
    int step;       // bytes from one sample to the next
    int xScale;     // 2 for subsampled chroma
};

double PlanePSNR(const AVFrame& f, Layout l, const Reference& r, const PlaneView& v, int bits) {
    const bool wide = bits > 8;
    double sum = 0;
    uint64_t n = 0;
    for (uint32_t y = 0; y < r.h; ++y) {
        const uint8_t* row = f.data[v.plane] + ptrdiff_t(y) * f.linesize[v.plane];
        // Rounds the chroma width up: 5 pixels have 3 chroma samples, compared with columns 0, 2
        // and 4. Rows are not scaled, so only horizontal subsampling fits.
        for (uint32_t x = 0; x < (r.w + v.xScale - 1) / uint32_t(v.xScale); ++x) {
            const uint8_t* s = row + v.offset + ptrdiff_t(x) * v.step;
            int got;
            if (wide) {
                uint16_t u;
                std::memcpy(&u, s, 2);
                got = u;
            } else {
                got = *s;
            }
            const double d = got - Expected(l, r, v.channel, x * uint32_t(v.xScale), y, bits);
            sum += d * d, ++n;
        }
    }
    const double peak = (1 << bits) - 1;
    // An exact match would divide by zero, so it scores a fixed 99 dB.
    return sum == 0 ? 99.0 : 10 * std::log10(peak * peak * double(n) / sum);
}

}  // namespace

// Needs at least four characters. "AVdn" gives 0x4156646E. The cast to uint8_t keeps a negative
// char from spreading its sign over the higher bytes.
uint32_t FourCC(const char* text) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 8) | uint8_t(text[i]);
    return code;
}

// The reverse order of FourCC: the first character ends in the lowest byte, so "v210" is looked up
// as 0x30313276.
qelmediatypes::PixelFormat Format(const char* name) {
    uint32_t memoryOrder = 0;
    for (int i = 3; i >= 0; --i) memoryOrder = (memoryOrder << 8) | uint8_t(name[i]);
    return qelmediatypes::LookupPixelFormat(memoryOrder);
}

Image MakeImage(const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height, bool bottomUp,
                int64_t extraRowBytes, bool noisy) {
    const Layout l = LayoutOf(format);
    Image image{width, height, LayoutRowBytes(l, width) + extraRowBytes, {}};
    // Padding added by extraRowBytes keeps this fill value, since WriteRow stops at the layout's
    // own row length.
    image.bytes.assign(size_t(image.rowBytes) * height, 0xA5);
    const Reference r(width, height, noisy);
    for (uint32_t y = 0; y < height; ++y)
        WriteRow(l, r, y, image.bytes.data() + size_t(bottomUp ? height - 1 - y : y) * size_t(image.rowBytes));
    return image;
}

bool StoredBottomUp(uint32_t codecType, const qelmediatypes::PixelFormat& format) {
    // The DNx codes take their pictures top row first whatever the format's flags say.
    const bool dnx = codecType == FourCC("dnhd") || codecType == FourCC("AVdn") || codecType == FourCC("AVdh");
    return !dnx && qelmediatypes::IsBottomUpPacked(format.flags);
}

FramePtr Decode(const char* decoder, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height,
                int bitsPerCodedSample, uint32_t codecTag) {
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder);
    if (!codec || bytes.empty()) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = int(width), ctx->height = int(height);
    // The depth, tag and size must be set before avcodec_open2, because decoders read them while
    // they initialise.
    ctx->bits_per_coded_sample = bitsPerCodedSample;
    ctx->codec_tag = __builtin_bswap32(codecTag);  // libavcodec keeps tags in memory order
    // With frame threading a decoder may hold pictures back, and the single receive below would
    // then get none.
    ctx->thread_count = 1;
    FramePtr frame(av_frame_alloc());
    AVPacket* pkt = av_packet_alloc();
    bool ok = avcodec_open2(ctx, codec, nullptr) == 0 && av_new_packet(pkt, int(bytes.size())) == 0;
    if (ok) {
        std::memcpy(pkt->data, bytes.data(), bytes.size());
        pkt->flags |= AV_PKT_FLAG_KEY;
        // One packet must yield one frame at once: no flush is sent, so a decoder that asks for
        // more input counts as failed.
        ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame.get()) == 0;
    }
    // Both are freed on success and failure alike. The frame holds its own references to its
    // buffers and outlives the context.
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok ? std::move(frame) : nullptr;
}

double PSNR(const AVFrame& f, const qelmediatypes::PixelFormat& format) {
    const Layout l = LayoutOf(format);
    const Reference r(uint32_t(f.width), uint32_t(f.height));
    std::vector<PlaneView> views;
    int bits = 10;
    switch (f.format) {
    // Only lowers the depth, then shares the next arm, where the sample step follows from bits.
    case AV_PIX_FMT_YUV422P: bits = 8; [[fallthrough]];
    case AV_PIX_FMT_YUV422P10LE: {
        const int step = bits > 8 ? 2 : 1;
        views = {{Channel::Y, 0, 0, step, 1}, {Channel::Cb, 1, 0, step, 2}, {Channel::Cr, 2, 0, step, 2}};
        break;
    }
    case AV_PIX_FMT_YUVA444P12LE:
    // Adds alpha (plane 3) and falls through, so the shared arm has to insert its views; assigning
    // them would drop alpha from the measurement.
    case AV_PIX_FMT_YUVA444P10LE: views.push_back({Channel::A, 3, 0, 2, 1}); [[fallthrough]];
    case AV_PIX_FMT_YUV444P12LE:
    case AV_PIX_FMT_YUV444P10LE:
        if (f.format == AV_PIX_FMT_YUV444P12LE || f.format == AV_PIX_FMT_YUVA444P12LE) bits = 12;
        views.insert(views.end(), {{Channel::Y, 0, 0, 2, 1}, {Channel::Cb, 1, 0, 2, 1}, {Channel::Cr, 2, 0, 2, 1}});
        break;
    case AV_PIX_FMT_GBRP10LE: views = {{Channel::G, 0, 0, 2, 1}, {Channel::B, 1, 0, 2, 1}, {Channel::R, 2, 0, 2, 1}}; break;
    case AV_PIX_FMT_RGB24:
        bits = 8;
        views = {{Channel::R, 0, 0, 3, 1}, {Channel::G, 0, 1, 3, 1}, {Channel::B, 0, 2, 3, 1}};
        break;
    case AV_PIX_FMT_ARGB:
        bits = 8;
        views = {{Channel::A, 0, 0, 4, 1}, {Channel::R, 0, 1, 4, 1}, {Channel::G, 0, 2, 4, 1}, {Channel::B, 0, 3, 4, 1}};
        break;
    // The 0 returned here also falls below any useful threshold in the calling test.
    default: ADD_FAILURE() << "decoded format " << f.format; return 0;
    }
    double lowest = 99.0;
    // The worst plane decides, so a damaged chroma or alpha plane cannot hide behind good luma in
    // an average.
    for (const PlaneView& v : views) lowest = std::min(lowest, PlanePSNR(f, l, r, v, bits));
    return lowest;
}

// output points at a CompressedOutput record, not at the bytes themselves. The bytes are copied
// out, so the result stays valid after the codec is used again or destroyed.
std::vector<uint8_t> CompressWith(Pallant::Compressor& codec, const void* source, uint32_t size, int32_t rowBytes) {
    void* output = nullptr;
    uint32_t outputSize = 0;
    if (codec.Compress(source, size, rowBytes, &output, &outputSize) != Pallant::kCompressorOK || !output) return {};
    const auto* out = static_cast<const Pallant::CompressedOutput*>(output);
    EXPECT_EQ(out->size, outputSize);
    const auto* data = static_cast<const uint8_t*>(out->data);
    return std::vector<uint8_t>(data, data + outputSize);
}

// The codec lives only for this call. rowBytes is passed on as the image has it, padding included.
std::vector<uint8_t> CompressImage(uint32_t codecType, const Image& image, const qelmediatypes::PixelFormat& format,
                                   uint8_t flag, const Pallant::CodecParams& params) {
    const std::shared_ptr<Pallant::Compressor> codec = Pallant::CodecFactory::MakeCompressor(codecType);
    if (!codec) {
        ADD_FAILURE() << "no compressor";
        return {};
    }
    const int32_t init = codec->Initialize(image.width, image.height, flag, 1, format, params);
    if (init != Pallant::kCompressorOK) {
        ADD_FAILURE() << "Initialize answered " << init;
        return {};
    }
    std::vector<uint8_t> bytes =
        CompressWith(*codec, image.bytes.data(), uint32_t(image.bytes.size()), int32_t(image.rowBytes));
    EXPECT_FALSE(bytes.empty()) << "Compress failed";
    return bytes;
}

}  // namespace pallant_test
