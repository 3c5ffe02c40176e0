// The frame sizes the compressors say they take are the ones they compress: a frame at each
// corner of the range is a frame libavcodec decodes at that size, and a step past any edge is
// refused at Initialize.
#include "support/CompressorCheck.h"

#include "Pallant/CodecFactory.h"
#include "Pallant/DNxHD.h"
#include "Pallant/FrameSizes.h"
#include "Pallant/ProRes.h"

#include <string>
#include <utility>
#include <vector>

namespace pallant_test {
namespace {

using Pallant::CodecFactory;

// One compressor setup whose stated limits are tried out, with what is needed to decode its frames
// again.
struct LimitsCase {
    const char* what;
    const char* type;
    uint32_t compressionID;  // DNx only
    const char* format;
    const char* decoder;
    // 24 for Animation, whose decoder needs it to choose a pixel format. The others get 0.
    int bitsPerCodedSample;
    int32_t fieldType;       // ProRes only
};

// Whatever is neither "dnhd" nor "anim" gets ProRes parameters, so a case for another codec needs
// a branch of its own here.
Pallant::CodecParams ParamsFor(const LimitsCase& c) {
    const std::string type = c.type;
    if (type == "dnhd") return Pallant::MakeDNxHDCodecParams(Format(c.format), c.compressionID, 0, 0);
    if (type == "anim") return {};
    return Pallant::MakeProResCompressorParams(c.fieldType, 1, 1, 1);
}

// Answers only the result of Initialize, on a fresh codec each time, as one that is already
// initialised would refuse for that reason instead. A missing codec is recorded as a failure and
// gives -1.
int32_t InitializeAt(const LimitsCase& c, uint32_t width, uint32_t height) {
    const auto codec = CodecFactory::MakeCompressor(FourCC(c.type));
    EXPECT_TRUE(codec);
    return codec ? codec->Initialize(width, height, 0, 1, Format(c.format), ParamsFor(c)) : -1;
}

TEST(FrameSizeLimits, EveryCornerCompressesAndEveryStepPastAnEdgeIsRefused) {
    const LimitsCase cases[] = {
        {"ProRes 422", "apch", 0, "v211", "prores", 0, 0},
        {"ProRes interlaced", "apcn", 0, "uyvy", "prores", 0, 2},
        {"ProRes 4444", "ap4x", 0, "vuyx", "prores", 0, 0},
        {"Animation", "anim", 0, "argb", "qtrle", 24, 0},
        {"DNxHR 4:2:2", "dnhd", 1272, "uyv7", "dnxhd", 0, 0},
        {"DNxHR 4:4:4", "dnhd", 1270, "Argb", "dnxhd", 0, 0},
        {"DNxHD", "dnhd", 1235, "v211", "dnxhd", 0, 0},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The compression id matters only for DNx, where the limits differ between compressions.
        // The other cases pass 0.
        const Pallant::FrameSizeLimits l = Pallant::GetFrameSizeLimits(FourCC(c.type), c.compressionID);
        ASSERT_TRUE(l.Known());
        const bool interlaced = c.fieldType != 0;
        // The corners, each side rounded to what the codec takes.
        const auto down = [](uint32_t v, uint32_t multiple) { return v / multiple * multiple; };
        // Integer division drops the remainder, so adding multiple - 1 first rounds up: up(5, 2)
        // is (5 + 1) / 2 * 2 = 6, while up(4, 2) stays 4.
        const auto up = [](uint32_t v, uint32_t multiple) { return (v + multiple - 1) / multiple * multiple; };
        // Progressive frames may have any height within the range, so a step of 1 makes the
        // rounding do nothing.
        const uint32_t heightStep = interlaced ? l.interlacedHeightMultiple : 1;
        // Where the smallest and largest sizes are equal, the corners coincide and the same frame
        // is tried again.
        const uint32_t widths[] = {up(l.minWidth, l.widthMultiple), down(l.maxWidth, l.widthMultiple)};
        const uint32_t heights[] = {up(l.minHeight, heightStep), down(l.maxHeight, heightStep)};
        for (uint32_t w : widths) {
            for (uint32_t h : heights) {
                SCOPED_TRACE(testing::Message() << w << "x" << h);
                // Asks the limits first, so a wrong corner is reported here and not as a failed
                // compression.
                ASSERT_TRUE(l.Takes(w, h, interlaced));
                const Image image = MakeImage(Format(c.format), w, h, StoredBottomUp(FourCC(c.type), Format(c.format)));
                const std::vector<uint8_t> bytes =
                    CompressImage(FourCC(c.type), image, Format(c.format), 0, ParamsFor(c));
                // Only the ProRes decoder is given a tag, as it takes the flavour from it.
                const uint32_t tag = std::string(c.decoder) == "prores" ? FourCC(c.type) : 0;
                const FramePtr frame = Decode(c.decoder, bytes, w, h, c.bitsPerCodedSample, tag);
                ASSERT_TRUE(frame) << "libavcodec decodes the frame";
                EXPECT_EQ(uint32_t(frame->width), w);
                EXPECT_EQ(uint32_t(frame->height), h);
            }
        }
        // One step past each edge.
        std::vector<std::pair<uint32_t, uint32_t>> outside = {{widths[0], l.maxHeight + 1},
                                                              {l.maxWidth + 1, heights[0]}};
        // Skipped at a minimum of 1, where the step would lead to an empty picture. The other side
        // stays at a corner that is known to be taken.
        if (l.minWidth > 1) outside.emplace_back(l.minWidth - 1, heights[0]);
        if (l.minHeight > 1) outside.emplace_back(widths[0], l.minHeight - 1);
        // widths[0] is a multiple of widthMultiple, so one more cannot be when the multiple is
        // above 1.
        if (l.widthMultiple > 1) outside.emplace_back(widths[0] + 1, heights[0]);
        if (interlaced && heightStep > 1) outside.emplace_back(widths[0], heights[0] + 1);
        for (const auto& [w, h] : outside) {
            EXPECT_FALSE(l.Takes(w, h, interlaced)) << w << "x" << h;
            // The limits and the compressor are asked separately, so the test fails if either
            // changes without the other.
            EXPECT_EQ(InitializeAt(c, w, h), Pallant::kCompressorErrUnsupportedSize) << w << "x" << h;
        }
    }
}

TEST(FrameSizeLimits, AreStatedForTheCompressorsTheLibraryMakesOnly) {
    EXPECT_FALSE(Pallant::GetFrameSizeLimits(FourCC("dvc ")).Known());
    EXPECT_FALSE(Pallant::GetFrameSizeLimits(FourCC("avc1")).Known());
    EXPECT_FALSE(Pallant::GetFrameSizeLimits(FourCC("dnhd"), 0x7FFFFFFF).Known()) << "match source names none";
    // Without a compression: the sizes some DNx compression takes, every DNxHD size among them.
    const Pallant::FrameSizeLimits any = Pallant::GetFrameSizeLimits(FourCC("AVdn"));
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* infos = Pallant::GetAllCompressionInfos(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = infos[i].compressionID, w = Pallant::GetWidth(id), h = Pallant::GetHeight(id);
        // DNxHR entries report a width of 0, having no fixed size, and are passed over.
        if (w) {
            EXPECT_TRUE(any.Takes(w, h, false)) << id;
        }
    }
}

}  // namespace
}  // namespace pallant_test
