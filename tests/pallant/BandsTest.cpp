// ProRes and Animation compressors encode a picture in bands of rows on separate encoders and
// join the bands' frames: the joined frame must be the frame one encoder makes of the whole
// picture.
#include "support/CompressorCheck.h"

#include "Pallant/CodecFactory.h"
#include "Pallant/ProRes.h"
#include "Pallant/Testing.h"
#include "qelcore/System.h"

#include <cmath>

namespace pallant_test {
namespace {

using qelmediatypes::PixelFormat;

// Bands of at least this many lines: the whole picture on one encoder.
constexpr uint32_t kWholePicture = 1u << 20;

struct BandsOff {
    ~BandsOff() {
        Pallant::testing::SetCompressionBandLines(0);
        Pallant::testing::SetCompressionRowCuts(true);
    }
};

// The cores the compressors made while it lives share a picture's rows among.
struct Cores {
    explicit Cores(uint32_t count) { qelcore::utility::SetCPUCountOverride(count); }
    ~Cores() { qelcore::utility::SetCPUCountOverride(0); }
};

// The frame of a noisy picture from a compressor that first compressed another picture, so a
// band that leans on what an earlier call left shows.
std::vector<uint8_t> SecondFrame(const char* code, const PixelFormat& format, uint32_t w, uint32_t h, uint8_t flag,
                                 const Pallant::CodecParams& params, int32_t* result = nullptr) {
    const auto codec = Pallant::CodecFactory::MakeCompressor(FourCC(code));
    EXPECT_TRUE(codec);
    if (!codec || codec->Initialize(w, h, flag, 1, format, params) != Pallant::kCompressorOK) return {};
    // Noise: rate control has to spend what the budget allows, as it does on real pictures.
    const Image image = MakeImage(format, w, h, StoredBottomUp(FourCC(code), format), 0, true);
    std::vector<uint8_t> other = image.bytes;
    for (uint8_t& b : other) b = uint8_t(b ^ 0x5A);
    void* output = nullptr;
    uint32_t size = 0;
    codec->Compress(other.data(), uint32_t(other.size()), int32_t(image.rowBytes), &output, &size);
    const int32_t got = codec->Compress(image.bytes.data(), uint32_t(image.bytes.size()), int32_t(image.rowBytes),
                                        &output, &size);
    if (result) *result = got;
    if (got != Pallant::kCompressorOK) return {};
    const auto* data = static_cast<const uint8_t*>(static_cast<const Pallant::CompressedOutput*>(output)->data);
    return {data, data + size};
}

TEST(Bands, JoinedFramesAreTheWholePictureEncodersFrames) {
    struct Case {
        const char* code;
        const char* format;
        uint8_t flag;       // alpha
        int32_t fieldType;  // ProRes: 0 progressive, 1 upper field first, 2 lower
        uint32_t w, h;
        uint32_t bandLines;  // 0: the codec's own
    };
    // 1280 x 712 has more macroblocks than the smallest pictures, whose bits per macroblock a
    // band would take if it chose for itself; 712 and 40 lines are neither 16 nor 32 rows deep.
    const Case cases[] = {
        {"apco", "uyv7", 0, 0, 1280, 712, 0},
        {"apcs", "v211", 0, 0, 1280, 712, 0},
        {"apcn", "uyvy", 0, 1, 1280, 712, 0},
        {"apch", "v210", 0, 0, 1280, 712, 0},
        {"apch", "v210", 0, 1, 1280, 712, 0},
        {"apch", "v210", 0, 2, 1280, 712, 0},
        {"apch", "v210", 0, 0, 1280, 712, 48},
        {"apch", "v210", 0, 2, 96, 40, 0},
        {"apch", "v210", 0, 0, 96, 40, 0},
        {"ap4h", "vuyx", 0, 0, 1280, 712, 0},
        {"ap4h", "VUYA", 1, 0, 1280, 712, 0},
        {"ap4h", "VUYA", 1, 1, 1280, 712, 0},
        {"ap4x", "vUYa", 1, 0, 1280, 712, 0},
        {"ap4x", "VUyx", 0, 2, 1280, 712, 0},
        {"anim", "argb", 0, 0, 1280, 712, 0},
        {"anim", "argb", 1, 0, 1280, 712, 0},
        {"anim", "bgra", 1, 0, 1280, 712, 7},
        {"anim", "bgra", 0, 0, 96, 40, 0},
    };
    BandsOff restore;
    // Every band whole rows: none of them cut into parts.
    Pallant::testing::SetCompressionRowCuts(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " from " + c.format + " alpha " + std::to_string(c.flag) + " field type " +
                     std::to_string(c.fieldType) + " at " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                     " bands of " + std::to_string(c.bandLines));
        const bool anim = std::string(c.code) == "anim";
        const PixelFormat format = Format(c.format);
        const Pallant::CodecParams params = anim ? Pallant::CodecParams{}
                                                 : Pallant::MakeProResCompressorParams(c.fieldType, 1, 1, 1);
        Pallant::testing::SetCompressionBandLines(kWholePicture);
        const std::vector<uint8_t> whole = SecondFrame(c.code, format, c.w, c.h, c.flag, params);
        Pallant::testing::SetCompressionBandLines(c.bandLines);
        const std::vector<uint8_t> joined = SecondFrame(c.code, format, c.w, c.h, c.flag, params);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(joined.size(), whole.size());
        EXPECT_TRUE(joined == whole) << "the joined frame differs from the whole picture's";
        const FramePtr frame = anim ? Decode("qtrle", joined, c.w, c.h, c.flag ? 32 : 24)
                                    : Decode("prores", joined, c.w, c.h, 0, FourCC(c.code));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, int(c.w));
        EXPECT_EQ(frame->height, int(c.h));
        EXPECT_EQ(frame->interlaced_frame, c.fieldType != 0);
        if (c.fieldType) {
            EXPECT_EQ(frame->top_field_first, c.fieldType == 1);
        }
    }
}

// With several cores a picture's last rows are cut into parts at slice boundaries, each part
// spending its own macroblocks' bits: the joined frame decodes to the picture asked for and
// stays within 0.1 dB and 2 % of the size of the whole picture encoder's frame.
TEST(Bands, FramesWithCutRowsStayCloseToTheWholePictureEncodersFrames) {
    struct Case {
        const char* code;
        const char* format;
        uint8_t flag;  // alpha
        uint32_t w, h;
        uint32_t cores;
    };
    // 1000 x 320 has rows of seven slices and a short one, its last macroblock part outside the
    // picture; 1920 x 88 (its last row short) and 1920 x 160 have fewer macroblock rows than
    // cores, so every row is cut.
    const Case cases[] = {
        {"apco", "uyv7", 0, 1000, 320, 8},  {"apcs", "v211", 0, 1000, 320, 8}, {"apcn", "uyvy", 0, 1000, 320, 8},
        {"apch", "v210", 0, 1000, 320, 8},  {"ap4h", "vuyx", 0, 1000, 320, 8}, {"ap4h", "VUYA", 1, 1000, 320, 8},
        {"ap4x", "vUYa", 1, 1000, 320, 8},  {"apch", "v210", 0, 1920, 88, 16}, {"ap4x", "VUyx", 0, 1920, 160, 16},
    };
    BandsOff restore;
    for (const Case& c : cases) {
        for (int32_t fieldType : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.code) + " from " + c.format + " alpha " + std::to_string(c.flag) +
                         " field type " + std::to_string(fieldType) + " at " + std::to_string(c.w) + "x" +
                         std::to_string(c.h) + " on " + std::to_string(c.cores) + " cores");
            const PixelFormat format = Format(c.format);
            const Pallant::CodecParams params = Pallant::MakeProResCompressorParams(fieldType, 1, 1, 1);
            const Cores cores(c.cores);
            Pallant::testing::SetCompressionBandLines(kWholePicture);
            const std::vector<uint8_t> whole = SecondFrame(c.code, format, c.w, c.h, c.flag, params);
            Pallant::testing::SetCompressionBandLines(0);
            const std::vector<uint8_t> joined = SecondFrame(c.code, format, c.w, c.h, c.flag, params);
            ASSERT_FALSE(whole.empty());
            ASSERT_FALSE(joined.empty());
            EXPECT_NEAR(double(joined.size()), double(whole.size()), 0.02 * double(whole.size()));
            const FramePtr wholeFrame = Decode("prores", whole, c.w, c.h, 0, FourCC(c.code));
            const FramePtr frame = Decode("prores", joined, c.w, c.h, 0, FourCC(c.code));
            ASSERT_TRUE(wholeFrame && frame);
            EXPECT_EQ(frame->width, int(c.w));
            EXPECT_EQ(frame->height, int(c.h));
            EXPECT_EQ(frame->interlaced_frame, fieldType != 0);
            if (fieldType) {
                EXPECT_EQ(frame->top_field_first, fieldType == 1);
            }
            EXPECT_NEAR(PSNR(*frame, format), PSNR(*wholeFrame, format), 0.1);
        }
    }
}

// Bands of ProRes must be whole macroblock rows: a band that is not is refused, never joined
// into a frame that decodes to garbage.
TEST(Bands, ProResBandsOfPartMacroblockRowsAreRefused) {
    struct Case {
        int32_t fieldType;
        uint32_t bandLines;
    };
    BandsOff restore;
    const PixelFormat format = Format("v210");
    for (const Case& c : {Case{0, 24}, Case{0, 8}, Case{1, 16}, Case{2, 48}}) {
        SCOPED_TRACE("field type " + std::to_string(c.fieldType) + ", bands of " + std::to_string(c.bandLines));
        Pallant::testing::SetCompressionBandLines(c.bandLines);
        int32_t result = 0;
        EXPECT_TRUE(SecondFrame("apch", format, 128, 96, 0, Pallant::MakeProResCompressorParams(c.fieldType, 1, 1, 1),
                                &result)
                        .empty());
        EXPECT_EQ(result, Pallant::kCompressorErrCodec);
    }
}

}  // namespace
}  // namespace pallant_test
