/*
 * Turns packed host pixels, one row at a time, into the planes of an AVFrame. WriteRow picks a
 * converter from the layout, and the converter picks its sample width and plane set from the
 * frame's format; WriteRowPair420 does the same for 4:2:0, where two rows share one chroma row.
 * None of them checks the pairing, so CanWrite has to accept it before WriteRow, and each source
 * row must hold at least MinRowBytes. Integer scaling adds half the divisor before dividing, so it
 * rounds to nearest. The one thing kept between calls is a per-thread chroma buffer in Write420.
 */
#include "InputRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Pallant::detail {

namespace {

// Copies the bytes out because a row pointer carries no alignment promise for T, and reading
// through a cast pointer would be undefined. The value is in the machine's byte order.
template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
T* PlaneRow(AVFrame* f, int plane, uint32_t y) {
    // linesize counts bytes, so the offset is added before the cast to T; the signed product also
    // allows a negative linesize.
    return reinterpret_cast<T*>(f->data[plane] + ptrdiff_t(y) * f->linesize[plane]);
}

// A 10-bit sample as the plane's sample: itself, or rounded to 8 bits.
template <class T>
T FromTen(uint32_t v) {
    // The clamp matters at the top: 1023 gives (1023 + 2) >> 2 = 256, which would wrap to 0 in 8
    // bits. 940 gives 235.
    if constexpr (sizeof(T) == 2) return T(v);
    else return T(std::min<uint32_t>((v + 2) >> 2, 255));
}

// One UYVY or v210 row into a row of luma and the row's 4:2:2 chroma (8 or 10 bits).
template <class T>
void Unpack422(InputLayout layout, const uint8_t* row, uint32_t width, T* luma, T* cb, T* cr) {
    // Rounded up, so an odd width keeps a chroma sample for its last pixel: 5 pixels have 3 pairs.
    const uint32_t pairs = (width + 1) / 2;
    if (layout == InputLayout::UYVY8) {
        // 8-bit codes become 10-bit ones by a factor of 4, which keeps video levels in place: 235
        // becomes 940.
        constexpr uint32_t shift = sizeof(T) == 2 ? 2 : 0;
        for (uint32_t j = 0; j < pairs; ++j) {
            const uint8_t* s = row + 4 * size_t(j);
            cb[j] = T(s[0] << shift), cr[j] = T(s[2] << shift);
            luma[2 * j] = T(s[1] << shift);
            // With an odd width the last pair has no second pixel, and writing it would go past
            // the row's luma.
            if (2 * j + 1 < width) luma[2 * j + 1] = T(s[3] << shift);
        }
        return;
    }
    uint32_t x = 0;
    // Whole groups of six pixels: Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5.
    for (; x + 6 <= width; x += 6) {
        const uint8_t* s = row + 16 * size_t(x / 6);
        const uint32_t w0 = Load<uint32_t>(s), w1 = Load<uint32_t>(s + 4), w2 = Load<uint32_t>(s + 8),
                       w3 = Load<uint32_t>(s + 12);
        // Samples sit at bits 0, 10 and 20 of each word; the mask drops the two unused top bits.
        const auto at = [](uint32_t w, int i) { return FromTen<T>((w >> (10 * i)) & 0x3ff); };
        T* l = luma + x;
        T* b = cb + x / 2;
        T* r = cr + x / 2;
        b[0] = at(w0, 0), l[0] = at(w0, 1), r[0] = at(w0, 2);
        l[1] = at(w1, 0), b[1] = at(w1, 1), l[2] = at(w1, 2);
        r[1] = at(w2, 0), l[3] = at(w2, 1), b[2] = at(w2, 2);
        l[4] = at(w3, 0), r[2] = at(w3, 1), l[5] = at(w3, 2);
    }
    // Runs at most once, for the 1 to 5 pixels after the last whole group. Their group still takes
    // 16 bytes in the source, but writing all six pixels would overrun the planes. A width of 1280
    // leaves 2 pixels after 213 groups.
    for (; x < width; x += 6) {
        const uint8_t* s = row + 16 * size_t(x / 6);
        uint32_t v[12];  // Cb0 Y0 Cr0 Y1 Cb2 Y2 Cr2 Y3 Cb4 Y4 Cr4 Y5
        for (int i = 0; i < 4; ++i) {
            const uint32_t w = Load<uint32_t>(s + 4 * i);
            v[3 * i] = w & 0x3ff, v[3 * i + 1] = (w >> 10) & 0x3ff, v[3 * i + 2] = (w >> 20) & 0x3ff;
        }
        const uint32_t n = std::min<uint32_t>(6, width - x);
        for (uint32_t k = 0; k < n; ++k) luma[x + k] = FromTen<T>(v[2 * k + 1]);
        // In v, luma has the odd places, Cb every fourth from 0 and Cr every fourth from 2. Chroma
        // rounds up as above: n = 5 writes 5 luma and 3 of each chroma.
        for (uint32_t p = 0; p < (n + 1) / 2; ++p) {
            cb[x / 2 + p] = FromTen<T>(v[4 * p]);
            cr[x / 2 + p] = FromTen<T>(v[4 * p + 2]);
        }
    }
}

// 4:2:2 planes (8 or 10 bits) from UYVY or v210 rows.
template <class T>
void Write422(InputLayout layout, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    Unpack422<T>(layout, row, width, PlaneRow<T>(f, 0, y), PlaneRow<T>(f, 1, y), PlaneRow<T>(f, 2, y));
}

// 4:2:0 planes from two rows of UYVY or v210: both luma rows, and the chroma row their mean.
template <class T>
void Write420(InputLayout layout, const uint8_t* first, const uint8_t* second, uint32_t width, uint32_t y0,
              uint32_t y1, uint32_t chromaRow, AVFrame* f) {
    const uint32_t pairs = (width + 1) / 2;
    // The first row's chroma goes straight into the chroma row; the second's is averaged in.
    T* cb = PlaneRow<T>(f, 1, chromaRow);
    T* cr = PlaneRow<T>(f, 2, chromaRow);
    // One buffer per thread, so rows converted at the same time don't overwrite each other's
    // chroma. It allocates only when a row needs more room than its thread has had before. Cb
    // fills the first half and Cr the second.
    thread_local std::vector<T> chroma;
    chroma.resize(2 * size_t(pairs));
    T* cb1 = chroma.data();
    T* cr1 = cb1 + pairs;
    Unpack422<T>(layout, first, width, PlaneRow<T>(f, 0, y0), cb, cr);
    Unpack422<T>(layout, second, width, PlaneRow<T>(f, 0, y1), cb1, cr1);
    for (uint32_t j = 0; j < pairs; ++j) {
        // Widened before adding, so 8-bit sums can't wrap, and halves round up: 100 and 101 give
        // 101.
        cb[j] = T((uint32_t(cb[j]) + cb1[j] + 1) >> 1);
        cr[j] = T((uint32_t(cr[j]) + cr1[j] + 1) >> 1);
    }
}

// The 10-bit code nearest v (ties to even), within 0 to 1023. NaN, and values too large for a
// long, give 0, as the nearest long (which is then LONG_MIN) clamped would.
inline uint16_t Code10(float v) {
    const float inRange = v < 9.2233720e18f ? v : 0.0f;  // false for NaN too
    const float clamped = std::min(std::max(inRange, 0.0f), 1023.0f);
    // Adding 2^23 leaves no fraction: the sum is rounded to the nearest integer, ties to even.
    constexpr float kShift = 8388608.0f;
    // Floats from 2^23 to 2^24 are spaced exactly 1 apart, and the clamp to 1023 keeps the sum in
    // that range. 2.5 gives 2 and 3.5 gives 4. This needs the default rounding mode, and compiler
    // settings that let float sums be reordered could cancel the two steps.
    return uint16_t(int32_t((clamped + kShift) - kShift));
}

#if defined(__SSE2__)
// Code10 of four samples at once.
inline __m128i Codes10(__m128 v) {
    // The comparison gives all ones or all zeros per lane, so the AND turns NaN and oversized
    // lanes into 0 without a branch.
    const __m128 inRange = _mm_and_ps(v, _mm_cmplt_ps(v, _mm_set1_ps(9.2233720e18f)));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(inRange, _mm_setzero_ps()), _mm_set1_ps(1023.0f));
    const __m128 shift = _mm_set1_ps(8388608.0f);
    return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(clamped, shift), shift));
}

// Four float pixels from x on; the index of the first pixel left for the plain loop.
template <bool withAlpha>
uint32_t WriteFloatPixels(const uint8_t* row, uint32_t width, uint16_t* luma, uint16_t* cb, uint16_t* cr,
                          uint16_t* alpha) {
    // Video floats are code / 255, so 1020 (4 x 255) yields four times the 8-bit code, 235 / 255
    // giving 940. Alpha uses the full 0 to 1023.
    const __m128 alphaScale = _mm_set1_ps(1023.0f), videoScale = _mm_set1_ps(1020.0f);
    uint32_t x = 0;
    // Stops when fewer than four pixels are left, so no load or store passes the row's end: a
    // width of 10 returns 8.
    for (; x + 4 <= width; x += 4) {
        const float* s = reinterpret_cast<const float*>(row + 16 * size_t(x));
        __m128 a = _mm_loadu_ps(s), l = _mm_loadu_ps(s + 4), u = _mm_loadu_ps(s + 8), v = _mm_loadu_ps(s + 12);
        _MM_TRANSPOSE4_PS(a, l, u, v);  // now four A, four Y, four U and four V
        // The pack saturates to signed 16 bits, which changes nothing as codes end at 1023. Y
        // lands in the low half and U in the high half, and each 8-byte store below writes four
        // samples.
        const __m128i luv = _mm_packs_epi32(Codes10(_mm_mul_ps(l, videoScale)), Codes10(_mm_mul_ps(u, videoScale)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + x), luv);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + x), _mm_srli_si128(luv, 8));
        const __m128i vv = Codes10(_mm_mul_ps(v, videoScale));
        if constexpr (withAlpha) {
            const __m128i av = _mm_packs_epi32(vv, Codes10(_mm_mul_ps(a, alphaScale)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + x), av);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha + x), _mm_srli_si128(av, 8));
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + x), _mm_packs_epi32(vv, vv));
        }
    }
    return x;
}
#endif

// 4:4:4 10-bit planes (with alpha for yuva444p10) from A,Y,U,V rows.
template <InputLayout layout, bool withAlpha>
void Write444(const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    uint16_t* luma = PlaneRow<uint16_t>(f, 0, y);
    uint16_t* cb = PlaneRow<uint16_t>(f, 1, y);
    uint16_t* cr = PlaneRow<uint16_t>(f, 2, y);
    uint16_t* alpha = withAlpha ? PlaneRow<uint16_t>(f, 3, y) : nullptr;
    uint32_t first = 0;
#if defined(__SSE2__)
    // Both paths scale, clamp and round alike, so a pixel's code doesn't depend on which of them
    // handled its column.
    if constexpr (layout == InputLayout::AYUV32f) first = WriteFloatPixels<withAlpha>(row, width, luma, cb, cr, alpha);
#endif
    for (uint32_t x = first; x < width; ++x) {
        uint32_t a, l, u, v;
        if constexpr (layout == InputLayout::AYUV16) {
            const uint8_t* s = row + 8 * size_t(x);
            // 16-bit codes of 8-bit values (x 257): 1020 / 65535 gives the 10-bit code (x 4).
            auto video = [](uint32_t c) { return (c * 1020 + 32767) / 65535; };
            // 65535 x 1023 + 32767 is about 67 million, well within 32 bits.
            a = (Load<uint16_t>(s) * 1023u + 32767) / 65535;
            l = video(Load<uint16_t>(s + 2)), u = video(Load<uint16_t>(s + 4)), v = video(Load<uint16_t>(s + 6));
        } else {
            const uint8_t* s = row + 16 * size_t(x);
            auto video = [](float c) { return Code10(c * 1020.0f); };
            a = Code10(Load<float>(s) * 1023.0f);
            l = video(Load<float>(s + 4)), u = video(Load<float>(s + 8)), v = video(Load<float>(s + 12));
        }
        luma[x] = uint16_t(l), cb[x] = uint16_t(u), cr[x] = uint16_t(v);
        if constexpr (withAlpha) alpha[x] = uint16_t(a);
    }
}

// Settles layout and alpha once a row, so the pixel loops carry no such tests. Source alpha is
// dropped when the frame has no alpha plane.
void Write444(InputLayout layout, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    const bool alpha = f->format == AV_PIX_FMT_YUVA444P10LE;
    if (layout == InputLayout::AYUV16) {
        if (alpha) Write444<InputLayout::AYUV16, true>(row, width, y, f);
        else Write444<InputLayout::AYUV16, false>(row, width, y, f);
    } else {
        if (alpha) Write444<InputLayout::AYUV32f, true>(row, width, y, f);
        else Write444<InputLayout::AYUV32f, false>(row, width, y, f);
    }
}

// One RGB pixel with alpha, in 16-bit units (0 to 65535).
struct RGBA16 {
    uint32_t r, g, b, a;
};

// Brings each layout to one scale so the writers need no case per source. 8-bit values times 257
// span it exactly: 255 becomes 65535.
RGBA16 ReadRGB(InputLayout layout, const uint8_t* row, uint32_t x) {
    switch (layout) {
    case InputLayout::ARGB8: {
        const uint8_t* s = row + 4 * size_t(x);
        return {s[1] * 257u, s[2] * 257u, s[3] * 257u, s[0] * 257u};
    }
    case InputLayout::BGRA8: {
        const uint8_t* s = row + 4 * size_t(x);
        return {s[2] * 257u, s[1] * 257u, s[0] * 257u, s[3] * 257u};
    }
    default: {  // ARGB16, 0 to 32768
        const uint8_t* s = row + 8 * size_t(x);
        // Scales 32768 to 65535, rounding to nearest: 16384 gives 32768. Inputs above 32768 are
        // clamped, and even 65535 squared plus 16384 fits 32 bits.
        auto c = [s](int i) { return std::min<uint32_t>((Load<uint16_t>(s + 2 * i) * 65535u + 16384) >> 15, 65535); };
        return {c(1), c(2), c(3), c(0)};
    }
    }
}

// Undoes the factor of 257 exactly, so 8-bit sources reach 8-bit pictures unchanged: 51400 gives
// 200.
uint8_t To8(uint32_t v16) { return uint8_t((v16 * 255 + 32767) / 65535); }
uint16_t To10(uint32_t v16) { return uint16_t((v16 * 1023 + 32767) / 65535); }

void WriteRGB(InputLayout layout, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* f) {
    // Source and picture share the byte order here, so the pixels are copied whole, without any
    // row padding.
    if (f->format == AV_PIX_FMT_ARGB && layout == InputLayout::ARGB8) {
        std::memcpy(PlaneRow<uint8_t>(f, 0, y), row, 4 * size_t(width));
        return;
    }
    if (f->format == AV_PIX_FMT_GBRP10LE) {
        // The planes of this format are ordered green, blue, red, and it has no place for alpha.
        uint16_t* g = PlaneRow<uint16_t>(f, 0, y);
        uint16_t* b = PlaneRow<uint16_t>(f, 1, y);
        uint16_t* r = PlaneRow<uint16_t>(f, 2, y);
        for (uint32_t x = 0; x < width; ++x) {
            const RGBA16 p = ReadRGB(layout, row, x);
            r[x] = To10(p.r), g[x] = To10(p.g), b[x] = To10(p.b);
        }
        return;
    }
    // What remains is one packed plane, with 4 bytes a pixel for ARGB and 3 for RGB24.
    uint8_t* d = PlaneRow<uint8_t>(f, 0, y);
    const bool argb = f->format == AV_PIX_FMT_ARGB;
    for (uint32_t x = 0; x < width; ++x) {
        const RGBA16 p = ReadRGB(layout, row, x);
        if (argb) *d++ = To8(p.a);
        *d++ = To8(p.r), *d++ = To8(p.g), *d++ = To8(p.b);
    }
}

}  // namespace

// Counts whole pairs or groups, as the readers take them, and no padding: v210 at 1280 pixels
// needs 214 groups, 3424 bytes. Widening first keeps the sums from wrapping at huge widths.
uint64_t MinRowBytes(InputLayout layout, uint32_t width) {
    switch (layout) {
    case InputLayout::UYVY8: return 4 * ((uint64_t(width) + 1) / 2);
    case InputLayout::V210: return 16 * ((uint64_t(width) + 5) / 6);
    case InputLayout::ARGB8:
    case InputLayout::BGRA8: return 4 * uint64_t(width);
    case InputLayout::ARGB16:
    case InputLayout::AYUV16: return 8 * uint64_t(width);
    case InputLayout::AYUV32f: return 16 * uint64_t(width);
    }
    return 0;
}

// 4:2:0 formats are absent because WriteRow has one row and their chroma needs two; they go
// through WriteRowPair420.
bool CanWrite(InputLayout layout, AVPixelFormat format) {
    switch (layout) {
    case InputLayout::UYVY8:
    case InputLayout::V210: return format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUV422P10LE;
    case InputLayout::AYUV16:
    case InputLayout::AYUV32f: return format == AV_PIX_FMT_YUV444P10LE || format == AV_PIX_FMT_YUVA444P10LE;
    case InputLayout::ARGB8:
    case InputLayout::BGRA8:
    case InputLayout::ARGB16:
        return format == AV_PIX_FMT_ARGB || format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_GBRP10LE;
    }
    return false;
}

void WriteRow(InputLayout layout, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* frame) {
    switch (layout) {
    case InputLayout::UYVY8:
    case InputLayout::V210:
        if (frame->format == AV_PIX_FMT_YUV422P10LE) Write422<uint16_t>(layout, row, width, y, frame);
        else Write422<uint8_t>(layout, row, width, y, frame);
        return;
    case InputLayout::AYUV16:
    case InputLayout::AYUV32f: Write444(layout, row, width, y, frame); return;
    case InputLayout::ARGB8:
    case InputLayout::BGRA8:
    case InputLayout::ARGB16: WriteRGB(layout, row, width, y, frame); return;
    }
}

// Takes only UYVY8 and V210, since Unpack422 reads any other layout as v210. The three row numbers
// are independent, so the two rows needn't be neighbours.
void WriteRowPair420(InputLayout layout, const uint8_t* first, const uint8_t* second, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t chromaRow, AVFrame* frame) {
    if (frame->format == AV_PIX_FMT_YUV420P10LE) Write420<uint16_t>(layout, first, second, width, y0, y1, chromaRow, frame);
    else Write420<uint8_t>(layout, first, second, width, y0, y1, chromaRow, frame);
}

}  // namespace Pallant::detail
