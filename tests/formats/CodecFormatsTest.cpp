// The host's check of what a codec encodes: the answer per family, and the DV formats it
// knows are the plug-in catalogue's.
#include "CodecFormats.h"
#include "VideoCodecCatalogue.h"
#include "Wrenfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


constexpr int64_t k2997 = 8475667200, k23976 = 10594584000, k25 = 10160640000, k5994 = 4237833600,
                  k50 = 5080320000;

struct ProblemCase {
    const char code[5];
    int64_t width, height, frameDuration;
    int32_t fieldType;
    const char* problem;  // "" when the codec encodes it
};

TEST(CodecFormatProblem, AnswersPerFamily) {
    const char* const kCineFormSizes =
        "CineForm needs a frame size of at least 48x32 and at most 8192x4320, a width that is a multiple of 16, and "
        "a height that is a multiple of 16 where the width is not a multiple of 32";
    const ProblemCase cases[] = {
        // DV: the size, one of the rates, the field order or progressive frames.
        {"dvc ", 720, 480, k2997, 0, ""},
        {"dvc ", 720, 480, k2997, 2, ""},
        {"dvc ", 1920, 1080, k25, 0, "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvc ", 720, 480, k2997, 1, "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvc ", 720, 486, k2997, 0, "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvcp", 720, 576, k25, 2, ""},
        {"dvcp", 720, 480, k2997, 0, "DV25 PAL (dvcp) takes 720x576 at 25 fps, lower field first"},
        {"dv5n", 1920, 1080, k25, 0, "DV50 NTSC (dv5n) takes 720x480 at 29.97 fps, lower field first"},
        {"dv5p", 720, 576, k25, 0, ""},
        {"pr24", 720, 480, k23976, 0, ""},
        {"pr24", 3, 3, k23976, 0, "DV25 NTSC 24p (pr24) takes 720x480 at 23.976 fps, progressive"},
        {"pr24", 720, 480, k23976, 2, "DV25 NTSC 24p (pr24) takes 720x480 at 23.976 fps, progressive"},
        {"dvh6", 1280, 1080, k2997, 1, ""},
        {"dvh6", 1280, 1080, k2997, 2, "DVCPRO HD 1080i60 (dvh6) takes 1280x1080 at 29.97 fps, upper field first"},
        {"dvh3", 1280, 1080, k23976, 0, ""},
        {"dvh3", 1280, 1080, k25, 0, "DVCPRO HD 1080p30 (dvh3) takes 1280x1080 at 29.97 or 23.976 fps, progressive"},
        {"dvh5", 1440, 1080, k25, 1, ""},
        {"dvh2", 1440, 1080, k2997, 0, "DVCPRO HD 1080p25 (dvh2) takes 1440x1080 at 25 fps, progressive"},
        {"dvhp", 960, 720, k5994, 0, ""},
        {"dvhp", 1280, 720, k25, 0, "DVCPRO HD 720p60 (dvhp) takes 960x720 at 59.94 or 29.97 or 23.976 fps, progressive"},
        {"dvhq", 960, 720, k50, 0, ""},
        {"dvhq", 1920, 1080, k25, 0, "DVCPRO HD 720p50 (dvhq) takes 960x720 at 50 or 25 fps, progressive"},
        // The codec library's compressors: sizes only, any rate.
        {"apch", 1920, 1080, k5994, 1, ""},
        {"apco", 2, 2, k25, 0, ""},
        {"ap4x", 8192, 4320, k25, 0, ""},
        {"apcn", 1, 1, k25, 0, "ProRes needs a frame size of at least 2x2 and at most 8192x4320"},
        {"ap4h", 8193, 4320, k25, 0, "ProRes needs a frame size of at least 2x2 and at most 8192x4320"},
        {"apcs", 16384, 16384, k25, 0, "ProRes needs a frame size of at least 2x2 and at most 8192x4320"},
        {"apch", 64, 35, k25, 1, "ProRes needs an even frame height for interlaced frames"},
        {"apch", 64, 35, k25, 0, ""},
        {"AVdn", 256, 120, k25, 0, ""},
        {"AVdn", 255, 120, k25, 0, "DNxHR/DNxHD needs a frame size of at least 256x120 and at most 8192x4320"},
        {"AVdh", 8192, 4321, k25, 0, "DNxHR/DNxHD needs a frame size of at least 256x120 and at most 8192x4320"},
        {"rle ", 1, 1, k25, 0, ""},
        {"rle ", 8193, 2, k25, 0, "Animation needs a frame size of at least 1x1 and at most 8192x4320"},
        // Uncompressed rows: any size readers take.
        {"raw ", 1, 1, k25, 0, ""},
        {"2vuy", 3, 3, k25, 2, ""},
        {"v210", 16255, 16255, k25, 0, ""},
        {"raw ", 16256, 2, k25, 0, "Uncompressed RGB needs a frame size of at least 1x1 and at most 16255x16255"},
        {"2vuy", 0, 2, k25, 0,
         "Uncompressed YUV 8 bit 4:2:2 needs a frame size of at least 1x1 and at most 16255x16255"},
        {"v210", 2, 16256, k25, 0,
         "Uncompressed YUV 10 bit 4:2:2 needs a frame size of at least 1x1 and at most 16255x16255"},
        // CineForm: sizes its 4:2:2 and its RGB encodings both take.
        {"CFHD", 1920, 1080, k25, 0, ""},
        {"CFHD", 720, 480, k25, 2, ""},
        {"CFHD", 48, 32, k25, 0, ""},
        {"CFHD", 8192, 4320, k25, 0, ""},
        {"CFHD", 3, 3, k25, 0, kCineFormSizes},
        {"CFHD", 32, 32, k25, 0, kCineFormSizes},
        {"CFHD", 72, 32, k25, 0, kCineFormSizes},
        {"CFHD", 720, 486, k25, 0, kCineFormSizes},
        {"CFHD", 8208, 64, k25, 0, kCineFormSizes},
        {"CFHD", 64, 4336, k25, 0, kCineFormSizes},
        // Output not built yet, and codes the host knows nothing of: the plug-in decides.
        {"avc1", 3, 3, k25, 0, ""},
        {"xxxx", 1, 1, 1, 0, ""},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.code << "' " << c.width << "x" << c.height << " at "
                                        << c.frameDuration << " ticks, field type " << c.fieldType);
        EXPECT_EQ(hostsim::CodecFormatProblem(FourCC(c.code), c.width, c.height, c.frameDuration, c.fieldType),
                  c.problem);
    }
}

TEST(CodecFormatProblem, TheDVFormatsAreThePluginCataloguesOwn) {
    std::vector<Wrenfield::VideoCodecItem> catalogue;
    Wrenfield::BuildVideoCodecList(catalogue);
    int fixed = 0;
    for (const Wrenfield::VideoCodecItem& item : catalogue) {
        const hostsim::DVCodecFormat* f = hostsim::FindDVCodecFormat(item.code);
        if (item.minWidth == 0) {
            EXPECT_EQ(f, nullptr) << "a code without fixed formats";
            continue;
        }
        ++fixed;
        ASSERT_NE(f, nullptr) << std::string(item.displayName.begin(), item.displayName.end());
        EXPECT_EQ(std::u16string(f->name, f->name + std::char_traits<char>::length(f->name)), item.displayName);
        EXPECT_EQ(f->width, item.minWidth);
        EXPECT_EQ(f->width, item.maxWidth);
        EXPECT_EQ(f->height, item.minHeight);
        EXPECT_EQ(f->height, item.maxHeight);
        std::vector<int64_t> durations;
        for (int64_t d : f->frameDurations)
            if (d != 0) durations.push_back(d);
        EXPECT_EQ(durations, item.frameDurations) << f->name;
        EXPECT_EQ(f->fieldOrder, item.fieldOrder) << f->name;
    }
    EXPECT_EQ(fixed, 11) << "ten DV codes and the 24p one";
}

}  // namespace
