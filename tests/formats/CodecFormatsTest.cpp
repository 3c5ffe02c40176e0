// The host's check of what a codec encodes: the answer per family.
#include "CodecFormats.h"
#include "sdk/ZpTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {


constexpr int64_t k25 = 10160640000, k5994 = 4237833600;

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
        // Output not built yet, and codes the host knows nothing of: the plug-in decides; so
        // does the dialog for DV, whose fixed formats it holds.
        {"avc1", 3, 3, k25, 0, ""},
        {"dvc ", 1920, 1080, k25, 0, ""},
        {"xxxx", 1, 1, 1, 0, ""},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.code << "' " << c.width << "x" << c.height << " at "
                                        << c.frameDuration << " ticks, field type " << c.fieldType);
        EXPECT_EQ(hostsim::CodecFormatProblem(FourCC(c.code), c.width, c.height, c.frameDuration, c.fieldType),
                  c.problem);
    }
}

}  // namespace
