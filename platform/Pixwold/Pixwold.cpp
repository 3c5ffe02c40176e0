/*
 * Converts pictures between packed pixel formats one row at a time, through a row of float pixels.
 * A table ties each format code to its host name, memory layout and colour matrix; ReadRow unpacks
 * a row by layout, the matrix functions change colour space where the two sides differ, and
 * WriteRow packs the result. DV formats are handed to pixwold::ConvertDV before any of this.
 * Identical float formats bypass the float row so that their values stay untouched. The functions
 * at the end are separate fixed conversions that use neither the table nor the Pixel row.
 */
#include "Pixwold/Pixwold.h"

#include "PixwoldDV.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using qelmediatypes::PixelFormatName;

// The letters give the order of the channels in memory. An X in place of A is a fourth channel
// that is ignored on reading and written as opaque. Opaque marks formats whose rows can't be read
// or written pixel by pixel here.
enum class Layout { BGRA8, BGRA32f, ARGB8, ARGB16, VUYA8, VUYX8, VUYA32f, VUYX32f, UYVY8, V210, Opaque };
// RGB means that no matrix applies; the other two choose the luma weights.
enum class Matrix { RGB, Rec601, Rec709 };

struct FormatInfo {
    PW_PixelFormat code;
    uint32_t hostName;
    const char* name;
    Layout layout;
    Matrix matrix;
};

// Formats that share a layout differ only in matrix, code and names. A new entry needs a layout
// that both ReadRow and WriteRow handle, or Opaque.
constexpr FormatInfo kFormats[] = {
    {kPW_UYVY_422_8u_601, PixelFormatName("uyvy"), "UYVY_422_8u_601", Layout::UYVY8, Matrix::Rec601},
    {kPW_UYVY_422_8u_709, PixelFormatName("uyv7"), "UYVY_422_8u_709", Layout::UYVY8, Matrix::Rec709},
    {kPW_V210_422_10u_601, PixelFormatName("v210"), "V210_422_10u_601", Layout::V210, Matrix::Rec601},
    {kPW_V210_422_10u_709, PixelFormatName("v211"), "V210_422_10u_709", Layout::V210, Matrix::Rec709},
    {kPW_BGRA_4444_8u, PixelFormatName("bgra"), "BGRA_4444_8u", Layout::BGRA8, Matrix::RGB},
    {kPW_BGRA_4444_32f, PixelFormatName("BGRf"), "BGRA_4444_32f", Layout::BGRA32f, Matrix::RGB},
    {kPW_ARGB_4444_8u, PixelFormatName("argb"), "ARGB_4444_8u", Layout::ARGB8, Matrix::RGB},
    {kPW_ARGB_4444_16u, PixelFormatName("Argb"), "ARGB_4444_16u", Layout::ARGB16, Matrix::RGB},
    {kPW_VUYA_4444_8u_601, PixelFormatName("vuya"), "VUYA_4444_8u_601", Layout::VUYA8, Matrix::Rec601},
    {kPW_VUYA_4444_8u_709, PixelFormatName("VUYA"), "VUYA_4444_8u_709", Layout::VUYA8, Matrix::Rec709},
    {kPW_VUYX_4444_8u_601, PixelFormatName("vuyx"), "VUYX_4444_8u_601", Layout::VUYX8, Matrix::Rec601},
    {kPW_VUYX_4444_8u_709, PixelFormatName("vux7"), "VUYX_4444_8u_709", Layout::VUYX8, Matrix::Rec709},
    {kPW_VUYA_4444_32f_601, PixelFormatName("VUya"), "VUYA_4444_32f_601", Layout::VUYA32f, Matrix::Rec601},
    {kPW_VUYA_4444_32f_709, PixelFormatName("vUYa"), "VUYA_4444_32f_709", Layout::VUYA32f, Matrix::Rec709},
    {kPW_VUYX_4444_32f_601, PixelFormatName("VUyx"), "VUYX_4444_32f_601", Layout::VUYX32f, Matrix::Rec601},
    {kPW_VUYX_4444_32f_709, PixelFormatName("VUx7"), "VUYX_4444_32f_709", Layout::VUYX32f, Matrix::Rec709},
    {kPW_YUV_420_8u_601, PixelFormatName("i420"), "YUV_420_8u_601", Layout::Opaque, Matrix::Rec601},
    {kPW_YUV_420_8u_709, PixelFormatName("i427"), "YUV_420_8u_709", Layout::Opaque, Matrix::Rec709},
    {kPW_DV25_NTSC, PixelFormatName("dvn2"), "DV25_NTSC", Layout::Opaque, Matrix::Rec601},
    {kPW_DV25_PAL, PixelFormatName("dvp2"), "DV25_PAL", Layout::Opaque, Matrix::Rec601},
    {kPW_DV50_NTSC, PixelFormatName("dvn5"), "DV50_NTSC", Layout::Opaque, Matrix::Rec601},
    {kPW_DV50_PAL, PixelFormatName("dvp5"), "DV50_PAL", Layout::Opaque, Matrix::Rec601},
    {kPW_DV100_720_NTSC, PixelFormatName("dvn7"), "DV100_720_NTSC", Layout::Opaque, Matrix::Rec709},
    {kPW_DV100_720_PAL, PixelFormatName("dvp7"), "DV100_720_PAL", Layout::Opaque, Matrix::Rec709},
    {kPW_DV100_1080_NTSC, PixelFormatName("dvn1"), "DV100_1080_NTSC", Layout::Opaque, Matrix::Rec709},
    {kPW_DV100_1080_PAL, PixelFormatName("dvp1"), "DV100_1080_PAL", Layout::Opaque, Matrix::Rec709},
};

// Returns a pointer into kFormats, or null for an unknown code. Equal pointers therefore mean the
// same format, which PW_ConvertWithChannelOffset relies on.
const FormatInfo* Find(PW_PixelFormat code) {
    for (const FormatInfo& f : kFormats)
        if (f.code == code) return &f;
    return nullptr;
}

// One pixel between reading and writing: R, G, B or Y, Cb, Cr (chroma signed, -0.5 to 0.5),
// and alpha, all nominally 0 to 1.
struct Pixel {
    // Which of the two meanings c has depends on the matrix of the format last read or converted
    // to; the pixel itself doesn't record it.
    float c[3];
    float a;
};

struct Coefficients {
    // The luma weights of red and blue. Green gets the rest, 1 - kr - kb, so white always has luma
    // 1.
    float kr, kb;
};

Coefficients CoefficientsOf(Matrix m) {
    return m == Matrix::Rec709 ? Coefficients{0.2126f, 0.0722f} : Coefficients{0.299f, 0.114f};
}

// Red and blue come straight from the colour differences, and green is what remains of the luma
// equation. For Rec. 709 with Y 0.5, Cb 0 and Cr 0.1, red is 0.657, blue 0.5 and green 0.453.
// Results outside 0 to 1 are kept, so nothing is lost before the write.
void YUVToRGB(Pixel& p, Matrix m) {
    const Coefficients k = CoefficientsOf(m);
    const float y = p.c[0], cb = p.c[1], cr = p.c[2];
    const float r = y + 2.0f * (1.0f - k.kr) * cr;
    const float b = y + 2.0f * (1.0f - k.kb) * cb;
    const float g = (y - k.kr * r - k.kb * b) / (1.0f - k.kr - k.kb);
    p.c[0] = r, p.c[1] = g, p.c[2] = b;
}

// The inverse of YUVToRGB. The divisors bring chroma to -0.5 to 0.5: pure red in Rec. 601 gives Y
// 0.299, Cb -0.169 and Cr 0.5.
void RGBToYUV(Pixel& p, Matrix m) {
    const Coefficients k = CoefficientsOf(m);
    const float r = p.c[0], g = p.c[1], b = p.c[2];
    const float y = k.kr * r + (1.0f - k.kr - k.kb) * g + k.kb * b;
    p.c[0] = y;
    p.c[1] = (b - y) / (2.0f * (1.0f - k.kb));
    p.c[2] = (r - y) / (2.0f * (1.0f - k.kr));
}

template <class T>
T Load(const uint8_t* p) {
    // Copying through memcpy lets p have any alignment and avoids reading bytes through a pointer
    // of another type.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The code nearest v * scale + offset (ties to even), within 0 to maxValue (below 2^23); NaN
// gives 0.
inline uint32_t Quantize(float v, float scale, float offset, uint32_t maxValue) {
    // For 8-bit luma, 0.5 gives 0.5 * 219 + 16 = 125.5, a tie that goes to the even code 126.
    const float x = v * scale + offset;
    // Written as a negated test so that NaN, which fails every comparison, also ends here and
    // never reaches the cast.
    if (!(x > 0.0f)) return 0;
    if (x >= float(maxValue)) return maxValue;
    // Below 2^23, adding 2^23 leaves no fraction: the sum is rounded to the nearest integer,
    // ties to even, as nearbyint rounds in the default mode (without the library call).
    constexpr float kShift = 8388608.0f;
    // The brackets matter: if the two shifts were cancelled, as fast-math options permit, the cast
    // would cut the fraction off instead of rounding.
    return uint32_t((x + kShift) - kShift);
}

// The value of every code of a few bits, computed once as the formula gives it.
template <size_t N>
struct CodeTable {
    float value[N];
    template <class F>
    explicit CodeTable(F f) {
        for (size_t i = 0; i < N; ++i) value[i] = f(uint32_t(i));
    }
    float operator[](uint32_t code) const { return value[code]; }
};

// 8-bit and 10-bit video-range Y'CbCr, and 8-bit full range.
const CodeTable<256> kUnit8([](uint32_t v) { return float(v) / 255.0f; });
// Codes beyond the nominal range aren't clamped: 16 gives 0, 235 gives 1, and 255 gives about
// 1.09. Headroom and footroom thus survive a trip from one video format to another.
const CodeTable<256> kLuma8([](uint32_t v) { return (float(v) - 16.0f) / 219.0f; });
// 128 is zero chroma; 16 and 240 are the ends at -0.5 and 0.5.
const CodeTable<256> kChroma8([](uint32_t v) { return (float(v) - 128.0f) / 224.0f; });
// The 8-bit limits times four: 64 gives 0 and 940 gives 1. Chroma below is centred on 512 and
// reaches 0.5 at 960.
const CodeTable<1024> kLuma10([](uint32_t v) { return (float(v) - 64.0f) / 876.0f; });
const CodeTable<1024> kChroma10([](uint32_t v) { return (float(v) - 512.0f) / 896.0f; });
inline uint8_t Luma8(float v) { return uint8_t(Quantize(v, 219.0f, 16.0f, 255)); }
inline uint8_t Chroma8(float v) { return uint8_t(Quantize(v, 224.0f, 128.0f, 255)); }
inline uint32_t Luma10(float v) { return Quantize(v, 876.0f, 64.0f, 1023); }
inline uint32_t Chroma10(float v) { return Quantize(v, 896.0f, 512.0f, 1023); }

// ReadRow and WriteRow choose the layout once a row and then go over its pixels.
void ReadRow(const FormatInfo& f, const uint8_t* row, uint32_t width, std::vector<Pixel>& out) {
    // The lambda passed in is inlined into this loop, so the switch on the layout costs nothing
    // per pixel. out must already hold width pixels.
    const auto each = [width, &out](auto read) {
        for (uint32_t x = 0; x < width; ++x) read(x, out[x]);
    };
    switch (f.layout) {
    case Layout::BGRA8:
        each([row](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 4 * size_t(x);
            p = {{kUnit8[s[2]], kUnit8[s[1]], kUnit8[s[0]]}, kUnit8[s[3]]};
        });
        return;
    case Layout::BGRA32f:
        each([row](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 16 * size_t(x);
            p = {{Load<float>(s + 8), Load<float>(s + 4), Load<float>(s)}, Load<float>(s + 12)};
        });
        return;
    case Layout::ARGB8:
        each([row](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 4 * size_t(x);
            p = {{kUnit8[s[1]], kUnit8[s[2]], kUnit8[s[3]]}, kUnit8[s[0]]};
        });
        return;
    case Layout::ARGB16:  // the host's 16-bit channels run from 0 to 32768
        each([row](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 8 * size_t(x);
            // Codes above 32768 come out greater than 1; a float destination keeps them and an
            // integer one clamps them.
            auto c = [s](int i) { return Load<uint16_t>(s + 2 * i) / 32768.0f; };
            p = {{c(1), c(2), c(3)}, c(0)};
        });
        return;
    case Layout::VUYA8:
    case Layout::VUYX8: {
        // The fourth byte of an X format may hold anything, so alpha is set to 1 instead of being
        // read.
        const bool alpha = f.layout == Layout::VUYA8;
        each([row, alpha](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 4 * size_t(x);
            p = {{kLuma8[s[2]], kChroma8[s[1]], kChroma8[s[0]]}, alpha ? kUnit8[s[3]] : 1.0f};
        });
        return;
    }
    case Layout::VUYA32f:
    case Layout::VUYX32f: {
        const bool alpha = f.layout == Layout::VUYA32f;
        each([row, alpha](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 16 * size_t(x);
            p = {{Load<float>(s + 8), Load<float>(s + 4), Load<float>(s)}, alpha ? Load<float>(s + 12) : 1.0f};
        });
        return;
    }
    case Layout::UYVY8:
        // Two pixels share four bytes, Cb Y0 Cr Y1. Pixel 5 uses the group at byte 8 and takes its
        // luma from byte 11. Both pixels get the same chroma, without interpolation.
        each([row](uint32_t x, Pixel& p) {
            const uint8_t* s = row + 4 * size_t(x / 2);
            p = {{kLuma8[s[x % 2 ? 3 : 1]], kChroma8[s[0]], kChroma8[s[2]]}, 1.0f};
        });
        return;
    case Layout::V210:
        // A group of six pixels at a time: Cb0 Y0 Cr0 Y1 Cb2 Y2 Cr2 Y3 Cb4 Y4 Cr4 Y5.
        for (uint32_t x = 0; x < width; x += 6) {
            // Six pixels fill 16 bytes: four little-endian words with three 10-bit codes each,
            // lowest bits first. The whole group is read even if fewer than six pixels remain, so
            // a row must be padded to full groups.
            const uint8_t* s = row + 16 * size_t(x / 6);
            uint32_t v[12];
            for (int i = 0; i < 4; ++i) {
                const uint32_t w = Load<uint32_t>(s + 4 * i);
                v[3 * i] = w & 0x3ff, v[3 * i + 1] = (w >> 10) & 0x3ff, v[3 * i + 2] = (w >> 20) & 0x3ff;
            }
            for (uint32_t k = 0; k < 6 && x + k < width; ++k) {
                // Pixels 2k and 2k + 1 share chroma. For k = 3 the pair is 1, so the codes are Y
                // v[7], Cb v[4] and Cr v[6].
                const uint32_t pair = k / 2;
                out[x + k] = {{kLuma10[v[2 * k + 1]], kChroma10[v[4 * pair]], kChroma10[v[4 * pair + 2]]}, 1.0f};
            }
        }
        return;
    case Layout::Opaque:
        // The convert function turns these layouts away before it reads a row, so out is left as
        // it was.
        return;
    }
}

bool IsFloatLayout(Layout l) { return l == Layout::BGRA32f || l == Layout::VUYA32f || l == Layout::VUYX32f; }

// A row of a float layout into the same layout, as ReadRow and WriteRow would carry it.
void CopyFloatRow(const FormatInfo& f, const uint8_t* from, uint8_t* to, uint32_t width) {
    // With a real fourth channel the row is copied whole, NaN and out-of-range values included.
    // memmove allows source and destination to overlap.
    if (f.layout != Layout::VUYX32f) {
        std::memmove(to, from, 16 * size_t(width));
        return;
    }
    // The X channel may hold anything in the source, so only the three colour floats are moved and
    // 1 is stored behind them.
    for (uint32_t x = 0; x < width; ++x) {
        std::memmove(to + 16 * size_t(x), from + 16 * size_t(x), 12);
        Store(to + 16 * size_t(x) + 12, 1.0f);
    }
}

void WriteRow(const FormatInfo& f, uint8_t* row, uint32_t width, const std::vector<Pixel>& in) {
    const auto unit = [](float v) { return uint8_t(Quantize(v, 255.0f, 0.0f, 255)); };
    const auto each = [width, &in](auto write) {
        for (uint32_t x = 0; x < width; ++x) write(x, in[x]);
    };
    switch (f.layout) {
    case Layout::BGRA8:
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 4 * size_t(x);
            d[0] = unit(p.c[2]), d[1] = unit(p.c[1]), d[2] = unit(p.c[0]), d[3] = unit(p.a);
        });
        return;
    case Layout::BGRA32f:
        // Floats are stored without clamping, so values below 0 or above 1 reach the destination.
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 16 * size_t(x);
            Store(d, p.c[2]), Store(d + 4, p.c[1]), Store(d + 8, p.c[0]), Store(d + 12, p.a);
        });
        return;
    case Layout::ARGB8:
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 4 * size_t(x);
            d[0] = unit(p.a), d[1] = unit(p.c[0]), d[2] = unit(p.c[1]), d[3] = unit(p.c[2]);
        });
        return;
    case Layout::ARGB16:
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 8 * size_t(x);
            // Full scale is 32768, not 65535, to match ReadRow; 1.0 is stored as 32768 and larger
            // values are held there.
            auto c = [](float v) { return uint16_t(Quantize(v, 32768.0f, 0.0f, 32768)); };
            Store(d, c(p.a)), Store(d + 2, c(p.c[0])), Store(d + 4, c(p.c[1])), Store(d + 6, c(p.c[2]));
        });
        return;
    case Layout::VUYA8:
    case Layout::VUYX8: {
        const bool alpha = f.layout == Layout::VUYA8;
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 4 * size_t(x);
            d[0] = Chroma8(p.c[2]), d[1] = Chroma8(p.c[1]), d[2] = Luma8(p.c[0]);
            d[3] = alpha ? unit(p.a) : 255;
        });
        return;
    }
    case Layout::VUYA32f:
    case Layout::VUYX32f: {
        const bool alpha = f.layout == Layout::VUYA32f;
        each([&](uint32_t x, const Pixel& p) {
            uint8_t* d = row + 16 * size_t(x);
            Store(d, p.c[2]), Store(d + 4, p.c[1]), Store(d + 8, p.c[0]);
            Store(d + 12, alpha ? p.a : 1.0f);
        });
        return;
    }
    case Layout::UYVY8:
        // Each pair is written with its first pixel.
        for (uint32_t x = 0; x < width; x += 2) {
            const Pixel& p = in[x];
            // At an odd width the last pixel is paired with itself, so the full four bytes are
            // still written. The destination row needs room for an even number of pixels.
            const Pixel& q = x + 1 < width ? in[x + 1] : p;
            uint8_t* d = row + 2 * size_t(x);
            // Chroma is the mean of the two pixels: Cb 0.1 and 0.3 give 0.2, stored as code 173.
            // Each pixel keeps its own luma.
            d[0] = Chroma8((p.c[1] + q.c[1]) / 2), d[1] = Luma8(p.c[0]);
            d[2] = Chroma8((p.c[2] + q.c[2]) / 2), d[3] = Luma8(q.c[0]);
        }
        return;
    case Layout::V210:
        // Each group of six is written with its first pixel.
        for (uint32_t x = 0; x < width; x += 6) {
            uint32_t v[12];
            for (uint32_t k = 0; k < 6; ++k) {
                // Past the end of the row the last pixel is repeated. At width 8 the second group
                // holds pixels 6 and 7 and then four more copies of 7, so the padding has no
                // colour of its own to bleed into the picture.
                const Pixel& a = in[std::min(x + k, width - 1)];
                v[2 * k + 1] = Luma10(a.c[0]);
                // Chroma is made once for each pair, at k = 0, 2 and 4, and lands at v[2k] and
                // v[2k + 2], on either side of the first luma code. Together with the luma codes
                // this fills all twelve entries.
                if (k % 2 == 0) {
                    const Pixel& b = in[std::min(x + k + 1, width - 1)];
                    v[2 * k] = Chroma10((a.c[1] + b.c[1]) / 2);
                    v[2 * k + 2] = Chroma10((a.c[2] + b.c[2]) / 2);
                }
            }
            uint8_t* d = row + 16 * size_t(x / 6);
            // The codes sit at bits 0, 10 and 20 of each word, and the top two bits stay zero.
            // Quantize has limited each code to 1023, so none spills into its neighbour.
            for (int i = 0; i < 4; ++i) Store(d + 4 * i, v[3 * i] | (v[3 * i + 1] << 10) | (v[3 * i + 2] << 20));
        }
        return;
    case Layout::Opaque:
        return;
    }
}

}  // namespace

qelmediatypes::PixelFormat PW_PWPixelFormatToQELPixelFormat(PW_PixelFormat format) {
    const FormatInfo* f = Find(format);
    // An unknown code gives the invalid pair rather than a lookup with no name.
    if (!f) return qelmediatypes::kPixelFormatPair_Invalid;
    return qelmediatypes::LookupPixelFormat(f->hostName);
}

PW_PixelFormat PW_QELPixelFormatToPWPixelFormat(const qelmediatypes::PixelFormat& format) {
    // The name alone isn't enough: the flags must equal the properties looked up for that name. A
    // known name with other flags, such as another row order, gives kPW_PixelFormat_None.
    for (const FormatInfo& f : kFormats)
        if (f.hostName == format.format && qelmediatypes::LookupPropertiesForName(f.hostName) == format.flags)
            return f.code;
    return kPW_PixelFormat_None;
}

bool PW_IsOriginBottomLeft(PW_PixelFormat format) {
    const FormatInfo* f = Find(format);
    // False also for an unknown format, so a false result alone doesn't prove a top-left origin.
    return f && qelmediatypes::IsBottomUpPacked(qelmediatypes::LookupPropertiesForName(f->hostName));
}

std::string PW_PixelFormatToStr(PW_PixelFormat format) {
    const FormatInfo* f = Find(format);
    // An unknown format gives an empty string.
    return f ? f->name : std::string();
}

bool PW_TakesFrameSize(PW_PixelFormat format, uint32_t width, uint32_t height) {
    if (!Find(format)) return false;
    uint32_t dvWidth = 0, dvHeight = 0;
    // A nonzero result means that the format has one fixed frame size, and then only that exact
    // size is accepted. Other formats take any size from 1 to kPW_LargestSide on each side.
    if (PW_GetDVFrameSize(format, &dvWidth, &dvHeight) != 0) return width == dvWidth && height == dvHeight;
    return width >= 1 && height >= 1 && width <= kPW_LargestSide && height <= kPW_LargestSide;
}

int32_t PW_Convert(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat, void* destination,
                   int64_t destinationRowBytes, PW_PixelFormat destinationFormat, uint32_t width, uint32_t height,
                   int32_t options) {
    // The channel offset matters only to the DV path; -1 is passed for callers that don't give
    // one.
    return PW_ConvertWithChannelOffset(source, sourceRowBytes, sourceFormat, destination, destinationRowBytes,
                                       destinationFormat, width, height, options, -1);
}

int32_t PW_ConvertWithChannelOffset(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat,
                                    void* destination, int64_t destinationRowBytes, PW_PixelFormat destinationFormat,
                                    uint32_t width, uint32_t height, int32_t, int32_t channelOffset) {
    // The options argument has no name and no effect. Row bytes may be negative, since each row's
    // address is computed from the start in signed 64-bit arithmetic.
    const FormatInfo* from = Find(sourceFormat);
    const FormatInfo* to = Find(destinationFormat);
    if (!from || !to || !source || !destination) return kPW_BadArgument;
    // This test must precede the Opaque one below: DV formats are listed as Opaque too and would
    // be refused as unsupported.
    if (pixwold::IsDVFormat(sourceFormat) || pixwold::IsDVFormat(destinationFormat))
        return pixwold::ConvertDV(source, sourceRowBytes, sourceFormat, destination, destinationRowBytes,
                                  destinationFormat, width, height, channelOffset);
    if (from->layout == Layout::Opaque || to->layout == Layout::Opaque) return kPW_Unsupported;
    // Unpacking and repacking wouldn't change the meaning of these values, so the shortcut saves
    // work and keeps every colour bit. Integer formats converted to themselves still take the long
    // way.
    if (from == to && IsFloatLayout(from->layout)) {
        // Floats go through unchanged: only the rows move (and an X channel is written as 1).
        for (uint32_t y = 0; y < height; ++y)
            CopyFloatRow(*from, static_cast<const uint8_t*>(source) + int64_t(y) * sourceRowBytes,
                         static_cast<uint8_t*>(destination) + int64_t(y) * destinationRowBytes, width);
        return 0;
    }
    const bool fromYUV = from->matrix != Matrix::RGB, toYUV = to->matrix != Matrix::RGB;
    // One scratch row serves the whole picture. Each row is read completely before it is written,
    // so the reads of a row can't be disturbed by its own writes.
    std::vector<Pixel> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        ReadRow(*from, static_cast<const uint8_t*>(source) + int64_t(y) * sourceRowBytes, width, row);
        // The matrix step is skipped when both sides are RGB or share a matrix; then only range
        // and packing change. From Rec. 601 to Rec. 709 both calls run, passing through RGB. From
        // RGB to Y'CbCr only the second runs, and the other way only the first.
        if (fromYUV != toYUV || (fromYUV && from->matrix != to->matrix)) {
            for (Pixel& p : row) {
                if (fromYUV) YUVToRGB(p, from->matrix);
                if (toYUV) RGBToYUV(p, to->matrix);
            }
        }
        WriteRow(*to, static_cast<uint8_t*>(destination) + int64_t(y) * destinationRowBytes, width, row);
    }
    return 0;
}

int32_t PW_Convert_VUYA_4444_8u_To_AYUV_4444_16u_InPlace(void* pixels, int64_t rowBytes, uint32_t width,
                                                          uint32_t height) {
    // Failure is -1 here and success 0.
    if (!pixels) return -1;
    for (uint32_t y = 0; y < height; ++y) {
        // Pixels grow from 4 to 8 bytes, so rowBytes is the pitch of the result and must cover 8 *
        // width, with the 8-bit samples packed at the start of each row.
        uint8_t* row = static_cast<uint8_t*>(pixels) + int64_t(y) * rowBytes;
        // From the last pixel back, so no sample is overwritten before it is read.
        for (uint32_t x = width; x-- > 0;) {
            // Pixel 0 is written over its own bytes, so all four samples go into locals before the
            // first store.
            const uint8_t v = row[4 * x], u = row[4 * x + 1], l = row[4 * x + 2], a = row[4 * x + 3];
            uint8_t* d = row + 8 * size_t(x);
            // Multiplying by 257 repeats the byte in both halves, which maps 0 to 0, 128 to 32896
            // and 255 to exactly 65535.
            Store<uint16_t>(d, uint16_t(a * 257)), Store<uint16_t>(d + 2, uint16_t(l * 257));
            Store<uint16_t>(d + 4, uint16_t(u * 257)), Store<uint16_t>(d + 6, uint16_t(v * 257));
        }
    }
    return 0;
}

int32_t PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(const void* source, int64_t sourceRowBytes,
                                                                         void* destination,
                                                                         int64_t destinationRowBytes, uint32_t width,
                                                                         uint32_t height) {
    if (!source || !destination) return -1;
#if defined(__SSE2__)
    // A pixel a step: (A, 16 + 219 Y, 128 + 224 U, 128 + 224 V) / (1, 255, 255, 255), each
    // product, sum and quotient rounded as in the plain loop below; alpha is moved bit for bit.
    const __m128 scale = _mm_setr_ps(1.0f, 219.0f, 224.0f, 224.0f);
    // Minus zero is the addend that leaves even a -0 as it is; plus zero would turn it into 0.
    const __m128 offset = _mm_setr_ps(-0.0f, 16.0f, 128.0f, 128.0f);
    const __m128 range = _mm_setr_ps(1.0f, 255.0f, 255.0f, 255.0f);
    // All bits are set in the first lane only. The final step uses this mask to take alpha from
    // the shuffled input and the other three lanes from the computed values.
    const __m128 alphaLane = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(y) * sourceRowBytes;
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(y) * destinationRowBytes;
        for (uint32_t x = 0; x < width; ++x, s += 16, d += 16) {
            const __m128 vuya = _mm_loadu_ps(reinterpret_cast<const float*>(s));
            // Reverses the lanes, from V U Y A in memory to A Y U V, so that they line up with
            // scale, offset and range. A luma of 1 becomes 235 / 255, about 0.922, and zero chroma
            // 128 / 255, about 0.502.
            const __m128 aluv = _mm_shuffle_ps(vuya, vuya, _MM_SHUFFLE(0, 1, 2, 3));
            const __m128 video = _mm_div_ps(_mm_add_ps(_mm_mul_ps(aluv, scale), offset), range);
            _mm_storeu_ps(reinterpret_cast<float*>(d),
                          _mm_or_ps(_mm_and_ps(alphaLane, aluv), _mm_andnot_ps(alphaLane, video)));
        }
    }
#else
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(y) * sourceRowBytes;
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(y) * destinationRowBytes;
        for (uint32_t x = 0; x < width; ++x, s += 16, d += 16) {
            // All four values are loaded before the first store, because the order is reversed and
            // the destination may be the source itself.
            const float v = Load<float>(s), u = Load<float>(s + 4), l = Load<float>(s + 8), a = Load<float>(s + 12);
            Store(d, a);
            Store(d + 4, (16.0f + 219.0f * l) / 255.0f);
            Store(d + 8, (128.0f + 224.0f * u) / 255.0f);
            Store(d + 12, (128.0f + 224.0f * v) / 255.0f);
        }
    }
#endif
    return 0;
}

// Widens samples from the 0 to 32768 scale to the full 0 to 65535. The sample size doesn't change,
// so unlike the VUYA expansion above the loop can run forwards in place.
int32_t PW_Convert_15u_To_16u_InPlace(void* pixels, int64_t rowBytes, uint32_t width, uint32_t height) {
    if (!pixels) return kPW_BadArgument;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(pixels) + int64_t(y) * rowBytes;
        // Four channels a pixel, all scaled alike, so the channel order doesn't matter.
        for (uint32_t i = 0; i < 4 * width; ++i) {
            const uint32_t v = Load<uint16_t>(row + 2 * size_t(i));
            // Adding half the divisor rounds to nearest: 1 becomes 2, and 16384 becomes 32768.
            // Values from 32768 up are held at 65535, which also keeps the product within 32 bits.
            Store<uint16_t>(row + 2 * size_t(i), uint16_t(v >= 32768 ? 65535 : (v * 65535 + 16384) / 32768));
        }
    }
    return kPW_Success;
}
