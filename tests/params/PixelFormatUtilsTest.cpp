// Pixel-format utilities and the Pixwold conversions they rely on.
#include "Ferrol/Testing.h"
#include "Gravis/PixelFormats.h"
#include "Gravis/Testing.h"
#include "Host.h"
#include "Pixwold/Pixwold.h"
#include "Export/PixelFormatUtils.h"
#include "ZpSuiteCache.h"
#include "qelcore/Testing.h"
#include "qelcore/Trace.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "sdk/VixelSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;
using namespace Wrenfield;

// Covers the choice of ProRes pixel formats, their depths, the test whether a frame must be
// converted for a compressor and that conversion, then the Pixwold conversions beneath it, start
// frames and the trace line. Names are looked up into pairs of format code and flags, and
// conversions are compared with a formula or with the same conversion into top-down rows. The
// basic suite, the GPU and zero-copy switches and the trace level are set through free functions,
// not passed as arguments, so a test sets them before it calls the code that depends on them.
PixelFormat Named(const char (&name)[5]) { return qelmediatypes::LookupPixelFormat(PixelFormatName(name)); }

class WithHost : public ::testing::Test {
protected:
    // The functions under test take no host argument and find their suites through this pointer,
    // so it is set to the fixture's own host before each test.
    void SetUp() override { SetBasicSuite(host.BasicSuite()); }
    hostsim::Host host;
};

// The mode is a set of bits. Bit 0 picks the deeper format: apcn gives 8-bit uyvy in mode 4, apch
// gives 10-bit v210 in mode 5. Bit 1 asks for alpha and matters to the 4444 codes only: ap4h gives
// vuya in mode 6 and vuyx in mode 4, while apco in mode 6 still gives uyvy. Bit 2 cleared picks
// the 709 variant, as v211 for v210. Other codec codes, such as avc1, give the invalid pair.
TEST_F(WithHost, ProResPixelFormatsOnTheDefaultInvocation) {
    struct Case {
        const char* code;
        uint32_t mode;
        PixelFormat expected;
    };
    const Case cases[] = {
        {"apcn", 4, {PixelFormatName("uyvy"), 0x80881}}, {"apcn", 0, {PixelFormatName("uyv7"), 0x808a1}},
        {"apch", 5, {PixelFormatName("v210"), 0x80883}}, {"apch", 1, {PixelFormatName("v211"), 0x808a3}},
        {"apco", 6, {PixelFormatName("uyvy"), 0x80881}}, {"apcs", 3, {PixelFormatName("v211"), 0x808a3}},
        {"ap4h", 7, {PixelFormatName("VUya"), 0x8019b}}, {"ap4h", 3, {PixelFormatName("vUYa"), 0x801bb}},
        {"ap4x", 5, {PixelFormatName("VUyx"), 0x8039b}}, {"ap4x", 1, {PixelFormatName("VUx7"), 0x803bb}},
        {"ap4h", 6, {PixelFormatName("vuya"), 0x80181}}, {"ap4x", 2, {PixelFormatName("VUYA"), 0x801a1}},
        {"ap4h", 4, {PixelFormatName("vuyx"), 0x80381}}, {"ap4x", 0, {PixelFormatName("vux7"), 0x803a1}},
        {"avc1", 5, qelmediatypes::kPixelFormatPair_Invalid}, {"aprh", 0, qelmediatypes::kPixelFormatPair_Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " mode " << c.mode);
        EXPECT_EQ(GetProResPixelFormat(FourCC(*reinterpret_cast<const char(*)[5]>(c.code)), c.mode), c.expected);
    }
}

TEST_F(WithHost, ProRes4444OffTheDefaultInvocationTakesTheGPUFormats) {
    // A well-formed GUID that is neither the default one nor nil.
    host.SetAcceleratedRenderInvocation("12345678-1234-1234-1234-123456789abc");
    // Has to run before the GPU is switched on below: off the default invocation 4444 has no
    // fallback to the ordinary formats.
    EXPECT_EQ(GetProResPixelFormat(FourCC("ap4h"), 7), qelmediatypes::kPixelFormatPair_Invalid) << "no GPU";
    EXPECT_EQ(GetProResPixelFormat(FourCC("apch"), 5).format, PixelFormatName("v210")) << "4:2:2 keeps its table";
    GV::testing::SetGPUAccelerationAvailable(true);
    struct Case {
        bool zeroCopy;
        uint32_t mode;
        uint32_t expected;
    };
    // With zero copy, modes 2 and 7 share a format and mode 0 has another, so only the alpha bit
    // decides between them. Without it, the four modes tried give four formats.
    const Case cases[] = {
        {true, 2, 0x36347940}, {true, 7, 0x36347940}, {true, 0, 0x37347940}, {false, 6, 0x31367940},
        {false, 3, 0x31377940}, {false, 4, 0x32367940}, {false, 1, 0x32377940},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zeroCopy << " mode " << c.mode);
        // Set for each row, since the choice is read during the call and the rows switch from true
        // to false.
        RL::testing::SetAfterburnerZeroCopy(c.zeroCopy);
        EXPECT_EQ(GetProResPixelFormat(FourCC("ap4x"), c.mode).format, c.expected);
    }
}

// Upper and lower case are the same GUID, and a difference in the last digit is enough to leave
// the default. Text that cannot be parsed, too short or empty, is not taken for the nil GUID.
TEST_F(WithHost, InvocationIsDefaultOnlyForItsGuidOrTheNilGuid) {
    struct Case {
        const char* text;
        bool isDefault;
    };
    const Case cases[] = {
        {"F33089E2-1EDE-47C1-8A9E-B232BB1CC1A4", true}, {"f33089e2-1ede-47c1-8a9e-b232bb1cc1a4", true},
        {"00000000-0000-0000-0000-000000000000", true}, {"F33089E2-1EDE-47C1-8A9E-B232BB1CC1A5", false},
        {"not-a-guid-at-all-not-a-guid-at-all!", false}, {"F33089E2", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host.SetAcceleratedRenderInvocation(c.text);
        EXPECT_EQ(IsAcceleratedRenderInvocationDefault(), c.isDefault);
    }
}

// Uses its own host, because the suite has to be marked missing before the exporter is given the
// basic suite.
TEST(InvocationWithoutTheSuite, CountsAsDefault) {
    hostsim::Host host;
    host.SetSuiteFault("Tavrel Accelerated Render Invocation Suite", hostsim::SuiteFault::Missing);
    SetBasicSuite(host.BasicSuite());
    EXPECT_TRUE(IsAcceleratedRenderInvocationDefault());
}

// The lowest mode bit again picks the deeper samples: 16 bits for the 4444 codes, 10 for the 4:2:2
// ones, and 8 without it.
TEST(PixelFormatDepths, ComponentDepthAndBitsPerChannel) {
    EXPECT_EQ(GetProResComponentDepth(FourCC("ap4x"), 1), 16u);
    EXPECT_EQ(GetProResComponentDepth(FourCC("ap4h"), 0), 8u);
    EXPECT_EQ(GetProResComponentDepth(FourCC("apcs"), 1), 10u);
    EXPECT_EQ(GetProResComponentDepth(FourCC("apch"), 0), 8u);
    // The depth code sits in bits 1 to 3 of the flags. The flags 0x80883 of v210 give code 1, ten
    // bits; 0x8019b of VUya give 5, 32 bits; 0x80008 give 4, 24 bits. A code without a depth and
    // flags of another family both give 0.
    const std::pair<PixelFormat, uint32_t> bits[] = {
        {qelmediatypes::kPixelFormatPair_Invalid, 0}, {Named("uyvy"), 8}, {Named("v210"), 10},
        {Named("Argb"), 16}, {Named("VUya"), 32}, {{0, 0x80008}, 24}, {{0, 0x8000e}, 0},  // depth code 7
        {{0, 0x180006}, 0},  // not of the packed family
    };
    for (const auto& [format, expected] : bits) EXPECT_EQ(GetBitsPerChannel(format), expected) << std::hex << format.flags;
}

// Equal formats are passed through only if their rows run top-down. The doubled width goes with
// the widening in ConvertFrameForCompressor: an 8-bit pixel of four bytes becomes one of eight, so
// 1920 is reported as 3840. Float formats are turned round without widening.
TEST_F(WithHost, CompressorConversionIsNeededForBottomUpOrDifferentFormats) {
    struct Case {
        PixelFormat delivered, input;
        bool needed;
        uint32_t width;
    };
    const Case cases[] = {
        {Named("v210"), Named("v210"), false, 1920},   // top-down, the same: used as delivered
        {Named("vuya"), Named("vuya"), true, 3840},    // bottom-up rows must be turned round, and widened
        {Named("VUya"), Named("VUya"), true, 1920},
        {Named("sv46"), Named("sv46"), false, 1920},
        {{PixelFormatName("@pcn"), 0x80120}, {PixelFormatName("@pcn"), 0x80120}, false, 1920},
        {Named("uyvy"), Named("v210"), true, 1920},
        {Named("bgra"), Named("VUYA"), true, 3840},
        {Named("bgra"), Named("VUYa"), true, 1920},    // not a known format: no widening
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.delivered.format << " to " << c.input.format);
        // The function changes the width through a reference, so each row needs a fresh 1920.
        uint32_t width = 1920;
        EXPECT_EQ(NeedsCompressorConversion(c.delivered, c.input, width), c.needed);
        EXPECT_EQ(width, c.width);
    }
}

// 8-bit BGRA pixels: B, G, R, A.
std::vector<uint8_t> BGRAFrame(uint32_t w, uint32_t h) {
    std::vector<uint8_t> f(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &f[(size_t(y) * w + x) * 4];
            // Blue rises and red falls along a row, green rises and alpha falls from row to row,
            // so a swapped channel or a turned frame shows. At the sizes used, up to 12x2, no
            // sample leaves the byte range.
            p[0] = uint8_t(10 * x), p[1] = uint8_t(60 * y + 20), p[2] = uint8_t(200 - 10 * x), p[3] = uint8_t(255 - 50 * y);
        }
    return f;
}

// The result is compared with Pixwold's own top-down conversion, so only the turning, the new
// sample order and the widening are under test, not the colour arithmetic.
TEST(ConvertFrameForCompressor, BottomUpYUVIsWrittenFromTheLastRowAndWidenedTo16Bits) {
    constexpr uint32_t w = 3, h = 2;
    const std::vector<uint8_t> src = BGRAFrame(w, h);
    const int64_t rowBytes = 8 * w;  // room for the widened rows
    // The buffer is filled with 0xee so that bytes left unwritten do not pass for samples.
    std::vector<uint8_t> widened(size_t(rowBytes) * h, 0xee), plain(size_t(4 * w) * h);
    ConvertFrameForCompressor(Named("bgra"), src.data(), 4 * w, w, h, Named("VUYA"), widened.data(), rowBytes);
    // The same conversion into top-down rows, to compare with.
    PW_Convert(src.data(), 4 * w, kPW_BGRA_4444_8u, plain.data(), 4 * w, kPW_VUYA_4444_8u_709, w, h, 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* v = &plain[(size_t(y) * w + x) * 4];              // V U Y A
            // Row y of the plain frame is found in row h - 1 - y, and each destination pixel takes
            // eight bytes.
            const uint8_t* d = &widened[size_t(h - 1 - y) * rowBytes + 8 * x];  // A Y U V, 16 bits
            uint16_t a, l, u, vv;
            std::memcpy(&a, d, 2), std::memcpy(&l, d + 2, 2), std::memcpy(&u, d + 4, 2), std::memcpy(&vv, d + 6, 2);
            // Multiplying by 257 repeats the byte in both halves of the 16 bits, so the full range
            // is kept: 255 becomes 65535 and 0 stays 0.
            EXPECT_EQ(a, v[3] * 257) << x << "," << y;
            EXPECT_EQ(l, v[2] * 257);
            EXPECT_EQ(u, v[1] * 257);
            EXPECT_EQ(vv, v[0] * 257);
        }
    EXPECT_EQ(plain[3], 255) << "alpha kept";
}

TEST(ConvertFrameForCompressor, BottomUpFloatBecomesVideoRangeAYUV) {
    constexpr uint32_t w = 2, h = 2;
    // The samples include the ends of both scales: luma 0 and 1, chroma -0.5 and 0.5. All four
    // pixels differ, so a misplaced one is seen.
    float src[h][w][4] = {{{0, 0, 1, 1}, {0, 0, 0, 0.5f}}, {{0.5f, -0.5f, 0.5f, 1}, {0, 0, 0.25f, 1}}};  // V U Y A
    float dst[h][w][4] = {};
    ConvertFrameForCompressor(Named("vUYa"), src, sizeof src[0], w, h, Named("vUYa"), dst, sizeof dst[0]);
    // Row 0 lands in the last row; Y' = (16 + 219 Y) / 255, C' = (128 + 224 C) / 255.
    EXPECT_FLOAT_EQ(dst[1][0][0], 1.0f);
    // Luma 1 gives 16 + 219 = 235, the top of video range, and chroma 0 gives the middle, 128.
    // Alpha moves to the front and is not scaled.
    EXPECT_FLOAT_EQ(dst[1][0][1], 235.0f / 255);
    EXPECT_FLOAT_EQ(dst[1][0][2], 128.0f / 255);
    EXPECT_FLOAT_EQ(dst[1][1][0], 0.5f);
    EXPECT_FLOAT_EQ(dst[1][1][1], 16.0f / 255);
    // Source row 1 lands in row 0. The chroma ends give 128 - 112 = 16 and 128 + 112 = 240.
    EXPECT_FLOAT_EQ(dst[0][0][2], 16.0f / 255) << "U of -0.5";
    EXPECT_FLOAT_EQ(dst[0][0][3], 240.0f / 255) << "V of 0.5";
}

TEST(ConvertFrameForCompressor, EveryRowOfATallFloatFrameLandsInItsPlace) {
    constexpr uint32_t w = 3, h = 19;  // rows are converted a few at a time: more than one group
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "VUx7" : "vUYa");
        const PixelFormat format = opaque ? Named("VUx7") : Named("vUYa");
        // The filler -9 lies outside what these samples convert to, so a row that was skipped
        // cannot pass.
        std::vector<float> src(4 * w * h), dst(4 * w * h, -9.0f);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                float* p = &src[4 * (y * w + x)];
                // V depends on the row and U on the column, so a row or pixel that ends up in the
                // wrong place has the wrong chroma.
                p[0] = 0.01f * float(y), p[1] = 0.1f * float(x) - 0.2f, p[2] = 0.5f, p[3] = 0.25f;  // V U Y A (or X)
            }
        ConvertFrameForCompressor(format, src.data(), 16 * w, w, h, format, dst.data(), 16 * w);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float* v = &src[4 * (y * w + x)];
                const float* d = &dst[4 * ((h - 1 - y) * w + x)];  // A Y U V, video range
                // In the format without alpha the fourth sample holds 0.25 too, but it is ignored
                // and 1 is written.
                EXPECT_FLOAT_EQ(d[0], opaque ? 1.0f : 0.25f) << x << "," << y;
                EXPECT_FLOAT_EQ(d[1], (16.0f + 219.0f * v[2]) / 255);
                EXPECT_FLOAT_EQ(d[2], (128.0f + 224.0f * v[1]) / 255);
                EXPECT_FLOAT_EQ(d[3], (128.0f + 224.0f * v[0]) / 255);
            }
    }
}

TEST(ConvertFrameForCompressor, EveryRowOfATallEightBitFrameLandsInItsPlace) {
    constexpr uint32_t w = 3, h = 19;
    std::vector<uint8_t> src(4 * w * h);
    // The frame has 228 bytes, and steps of 7 do not repeat a byte value within 256, so no two
    // samples are equal and a misplaced row cannot match by chance.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7);
    const int64_t rowBytes = 8 * w;
    std::vector<uint8_t> widened(size_t(rowBytes) * h), plain(size_t(4 * w) * h);
    ConvertFrameForCompressor(Named("bgra"), src.data(), 4 * w, w, h, Named("VUYA"), widened.data(), rowBytes);
    PW_Convert(src.data(), 4 * w, kPW_BGRA_4444_8u, plain.data(), 4 * w, kPW_VUYA_4444_8u_709, w, h, 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* v = &plain[(size_t(y) * w + x) * 4];
            const uint8_t* d = &widened[size_t(h - 1 - y) * rowBytes + 8 * x];
            uint16_t l;
            std::memcpy(&l, d + 2, 2);
            // Luma is enough to tell the rows apart; the other channels are compared in the small
            // frame above.
            EXPECT_EQ(l, v[2] * 257) << x << "," << y;
        }
}

TEST(Pixwold, AFloatFormatIntoItselfKeepsEverySampleAndWritesXAsOne) {
    const float nan = std::nanf("1");
    // The samples lie far outside the usual range on purpose: a copy must not clamp, round or tidy
    // them.
    const float px[2][4] = {{0.25f, -3.0f, 1e30f, 0.5f}, {nan, 0.0f, -0.0f, 7.0f}};
    for (PW_PixelFormat f : {kPW_VUYA_4444_32f_709, kPW_BGRA_4444_32f, kPW_VUYX_4444_32f_601}) {
        SCOPED_TRACE(PW_PixelFormatToStr(f));
        float out[2][4] = {};
        ASSERT_EQ(PW_Convert(px, sizeof px, f, out, sizeof out, f, 2, 1, 4), 0);
        float expected[2][4];
        std::memcpy(expected, px, sizeof px);
        // In the X format the fourth sample carries nothing, so 1 is written in place of 0.5 and
        // 7.
        if (f == kPW_VUYX_4444_32f_601) expected[0][3] = expected[1][3] = 1.0f;
        // Bytes are compared because a NaN is not equal to itself, while -0.0 and 0.0 are equal
        // although their bits differ.
        EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
    }
}

TEST(Pixwold, FloatFullToVideoRangeIsExactForEverySample) {
    // Odd and extreme samples: NaNs (a signalling one in alpha), signed zeros, infinities,
    // subnormals and values far out of range.
    uint32_t signalling = 0x7fa00001;
    float sNaN;
    // Copied as bits, since no literal gives this value.
    std::memcpy(&sNaN, &signalling, sizeof sNaN);
    const float inf = std::numeric_limits<float>::infinity(), tiny = std::numeric_limits<float>::denorm_min();
    const float odd[] = {0.0f, -0.0f, 1.0f, -0.5f, 0.5f, 0.3f, 1e-3f, tiny, -tiny, 1e30f, -1e30f, inf, -inf,
                         std::nanf("1"), sNaN, 0.7137255f};
    constexpr size_t n = std::size(odd);
    std::vector<float> src(4 * n * n), dst(src.size(), -9.0f), inPlace;
    // With 16 samples, i % n and i / n bring every pair of V and U together in 256 pixels. Luma
    // runs three places ahead of V. As 7 and 16 have no common factor, alpha takes each value once
    // in a row.
    for (size_t i = 0; i < n * n; ++i) {
        src[4 * i] = odd[i % n], src[4 * i + 1] = odd[i / n], src[4 * i + 2] = odd[(i + 3) % n];  // V U Y
        src[4 * i + 3] = odd[(i * 7) % n];                                                         // A
    }
    // Taken before the first conversion, so both runs start from the same samples.
    inPlace = src;
    // One row of n pixels, n rows.
    const int64_t rowBytes = int64_t(16 * n);
    ASSERT_EQ(PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(src.data(), rowBytes, dst.data(),
                                                                               rowBytes, uint32_t(n), uint32_t(n)),
              0);
    // Source and destination are the same buffer. The sample order is reversed from VUYA to AYUV,
    // so all four samples of a pixel must be read before one is written.
    ASSERT_EQ(PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(
                  inPlace.data(), rowBytes, inPlace.data(), rowBytes, uint32_t(n), uint32_t(n)),
              0);
    // Comparing bits tells apart what float comparison hides: the sign of a zero and the payload
    // of a NaN.
    const auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (size_t i = 0; i < n * n; ++i) {
        const float* s = &src[4 * i];
        // The order of operations is part of the expectation: multiplying by 1/255 or fusing the
        // multiplication with the addition may round differently and change the last bit. Alpha is
        // copied, so the signalling NaN must arrive with its bits unchanged.
        const float expected[4] = {s[3], (16.0f + 219.0f * s[2]) / 255.0f, (128.0f + 224.0f * s[1]) / 255.0f,
                                   (128.0f + 224.0f * s[0]) / 255.0f};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(bits(dst[4 * i + size_t(c)]), bits(expected[c])) << "pixel " << i << " sample " << c;
            EXPECT_EQ(bits(inPlace[4 * i + size_t(c)]), bits(expected[c])) << "in place: pixel " << i;
        }
    }
}

TEST(Pixwold, PackedYUVRoundTripsThroughRGB) {
    // Twelve pixels are two full groups of v210, which packs six to a group, and an even width
    // suits UYVY's pairs.
    constexpr uint32_t w = 12, h = 2;
    const std::vector<uint8_t> src = BGRAFrame(w, h);
    for (PW_PixelFormat mid : {kPW_UYVY_422_8u_709, kPW_V210_422_10u_601, kPW_VUYX_4444_8u_601, kPW_ARGB_4444_16u,
                               kPW_VUYA_4444_32f_709}) {
        SCOPED_TRACE(PW_PixelFormatToStr(mid));
        // Sixteen bytes a pixel is what the 32-bit float format needs, and the narrower ones fit
        // in the same rows.
        std::vector<uint8_t> middle(size_t(16 * w) * h), back(src.size());
        ASSERT_EQ(PW_Convert(src.data(), 4 * w, kPW_BGRA_4444_8u, middle.data(), 16 * w, mid, w, h, 4), 0);
        ASSERT_EQ(PW_Convert(middle.data(), 16 * w, mid, back.data(), 4 * w, kPW_BGRA_4444_8u, w, h, 4), 0);
        const bool subsampled = mid == kPW_UYVY_422_8u_709 || mid == kPW_V210_422_10u_601;
        const bool opaque = subsampled || mid == kPW_VUYX_4444_8u_601;
        for (size_t i = 0; i < src.size(); ++i) {
            // A middle format without alpha cannot return it, so 255 lets alpha take any value
            // there. Shared chroma in 4:2:2 costs up to 40 steps across these gradients, while
            // full chroma has to come back within 3.
            const int tolerance = i % 4 == 3 ? (opaque ? 255 : 1) : (subsampled ? 40 : 3);
            EXPECT_NEAR(back[i], src[i], tolerance) << i;
        }
    }
    uint8_t dv[16] = {};
    EXPECT_NE(PW_Convert(dv, 16, kPW_DV25_NTSC, dv, 16, kPW_BGRA_4444_8u, 1, 1, 4), 0) << "DV is not a pixel layout";
    // A format number the library does not know is refused with an error as well.
    EXPECT_NE(PW_Convert(dv, 16, 0x1234, dv, 16, kPW_BGRA_4444_8u, 1, 1, 4), 0);
}

TEST(Pixwold, FormatsMapBothWaysAndOnlyBGRAFamiliesAreBottomUp) {
    for (PW_PixelFormat f : {kPW_UYVY_422_8u_601, kPW_V210_422_10u_709, kPW_BGRA_4444_8u, kPW_BGRA_4444_32f,
                             kPW_YUV_420_8u_709, kPW_VUYA_4444_32f_601, kPW_DV100_720_PAL, kPW_DV50_NTSC})
        EXPECT_EQ(PW_QELPixelFormatToPWPixelFormat(PW_PWPixelFormatToQELPixelFormat(f)), f) << std::hex << f;
    // The VUYA formats count as bottom-up along with BGRA, while v210 and DV run top-down.
    // ConvertFrameForCompressor relies on this to know which rows to turn round.
    EXPECT_TRUE(PW_IsOriginBottomLeft(kPW_BGRA_4444_8u));
    EXPECT_TRUE(PW_IsOriginBottomLeft(kPW_VUYA_4444_8u_709));
    EXPECT_FALSE(PW_IsOriginBottomLeft(kPW_V210_422_10u_709));
    EXPECT_FALSE(PW_IsOriginBottomLeft(kPW_DV25_PAL));
    // Unknown formats have an empty name, not an error, which leaves the gap in the CineForm trace
    // line below.
    EXPECT_EQ(PW_PixelFormatToStr(0), "");
    EXPECT_EQ(PW_PixelFormatToStr(kPW_PixelFormat_Unnamed), "");
    EXPECT_EQ(GV::SDKToBEPixelFormat(PixelFormatName("zzzz")), qelmediatypes::kPixelFormatPair_Invalid);
    EXPECT_EQ(GV::ChannelBitDepthToEncodingBitDepth(1), 10);
    EXPECT_EQ(GV::ChannelBitDepthToEncodingBitDepth(6), 0);
}

TEST(ConvertStartFrameToRate, ByTimecode) {
    constexpr int64_t d25 = 10160640000, d2997 = 8475667200, d5994 = 4237833600, d24 = 10584000000;
    struct Case {
        int64_t time, from;
        uint8_t drop;
        int64_t to;
        int64_t frame;
        uint8_t targetDrop;
    };
    const Case cases[] = {
        {12 * d25, d25, 0, d25, 12, 0},              // equal durations: the plain frame number
        {90000 * d25, d25, 1, d2997, 107892, 1},     // 01:00:00:00 at 29.97 drop frame
        {90000 * d25, d25, 0, d2997, 108000, 0},     // ... and without drop frame
        {12 * d25, d25, 0, d2997, 14, 0},            // frames scaled and rounded: 12 x 29.97 / 25
        {10 * d24 + 5, d24, 1, d5994, 25, 1},        // 10 of 24 give 25 of 59.94
        {1800 * d2997, d2997, 1, d25, 1502, 0},      // 00:01:00;02 drop frame at 25 fps: one minute and two frames
        {5 * d25, 0, 0, d25, 0, 0},                  // no source rate: the plain frame number at it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.from << " -> " << c.to);
        // Neither 0 nor 1, so the check shows that the flag is written in every case, also when
        // the frame number needs no conversion.
        uint8_t drop = 7;
        EXPECT_EQ(ConvertStartFrameToRate(c.time, c.from, c.drop, c.to, drop), c.frame);
        EXPECT_EQ(drop, c.targetDrop);
    }
}

// A basic suite that offers only a Vixel suite answering one pixel format.
uint32_t sFramePixelFormat = 0;
// Counts the calls, because whether the suite is asked is itself under test.
int sVixelCalls = 0;
zpResult FakePixelFormat(void*, uint32_t* f) {
    ++sVixelCalls;
    *f = sFramePixelFormat;
    return 0;
}
const zpVixelSuite sFakeVixel = [] {
    // All other functions stay null, so the code under test may call nothing but GetPixelFormat.
    zpVixelSuite s{};
    s.GetPixelFormat = FakePixelFormat;
    return s;
}();
// Refuses every other suite with a null pointer and an error.
zpResult FakeAcquire(const char* name, int32_t, const void** suite) {
    *suite = std::strcmp(name, kVixelSuiteName) == 0 ? &sFakeVixel : nullptr;
    return *suite ? 0 : -1;
}
// The second entry is null, so only acquiring is possible through this suite.
zpBasicSuite sFakeBasic{FakeAcquire, nullptr};

TEST(TracePixelFormat, NamesTheFormatAndItsCodeBytes) {
    SetBasicSuite(&sFakeBasic);
    int frame = 0;
    sFramePixelFormat = PixelFormatName("v211");
    TracePixelFormat("ProRes", &frame);
    // The format is fetched before the trace level is looked at, so the call counts although no
    // line is written.
    EXPECT_EQ(sVixelCalls, 1) << "asked whether or not tracing is on";
    EXPECT_TRUE(qelcore::testing::TraceLines().empty());
    qelcore::debug::SetTraceLevel("ExporterPixelFormat", 6);
    TracePixelFormat("ProRes", &frame);
    // A code without a name, with two bytes that cannot be printed. The line shows the bytes from
    // the highest down: 0x80 as a question mark, 0x01 as a space, then A and B.
    sFramePixelFormat = 0x80014142;
    TracePixelFormat("CineForm", &frame);
    TracePixelFormat(nullptr, &frame);
    TracePixelFormat("CineForm", nullptr);
    // One call with tracing off and two with it on. A null codec name or a null frame returns
    // before the suite is asked, and adds no line.
    EXPECT_EQ(sVixelCalls, 3);
    const auto lines = qelcore::testing::TraceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, "ExporterPixelFormat");
    EXPECT_EQ(lines[0].level, 6);
    EXPECT_EQ(lines[0].text, "ProRes received pixel format: V210_422_10u_709 (112v)\r\n");
    EXPECT_EQ(lines[1].text, "CineForm received pixel format:  (? AB)\r\n");
}

}  // namespace
