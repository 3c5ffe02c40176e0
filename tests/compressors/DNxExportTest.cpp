// Whole DNxHD/DNxHR exports through the loaded module, with the compression stored as the
// dialog leaves it: the movie ffprobe reads is the compression the parameters choose, and
// ffmpeg decodes it to the host's test pattern.
#include "CompressorTestSupport.h"
#include "Pallant/DNxHD.h"
#include "scrivel/MovieCheck.h"
#include "support/ModuleExport.h"

#include <optional>

namespace {

constexpr int64_t k23_976 = 10594584000, k25 = 10160640000, k29_97 = 8475667200, k59_94 = 4237833600;
constexpr int32_t kFrames = 2;

int32_t IndexOf(uint32_t id) { return int32_t(Pallant::GetCompressionInfoForCompressionID(id)->index); }

struct DNxCase {
    const char* what;
    std::optional<int32_t> index;  // none: no compression stored
    uint32_t width, height;
    int32_t fieldType;
    int64_t fps;
    const char* profile;  // as ffprobe names it
    const char* tag;
    const char* pixFmt;
    double minPSNR;
};

class DNxExportTest : public scrivel_test::MovieTest {
protected:
    void Check(const DNxCase& c) {
        SCOPED_TRACE(c.what);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        if (c.index) host.Params().SetInt("CRVNVideoResolution", *c.index);
        host.Params().SetInt("CRVNVideoFieldType", c.fieldType);
        const std::string path = PathOf("dnx.mov");
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("AVdn"), c.width, c.height, c.fps, kFrames, 2}, path),
                  0);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "dnxhd");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "profile"), c.profile);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), c.tag);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "pix_fmt"), c.pixFmt);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(c.width));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(kFrames));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
        const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(
            path, "0:v:0", "-vf scale=in_color_matrix=bt709:in_range=tv -f rawvideo -pix_fmt bgra");
        const size_t frameBytes = size_t(c.width) * c.height * 4;
        ASSERT_EQ(bgra.size(), frameBytes * kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            EXPECT_GE(compressors_test::PatternPSNR(bgra.data() + frameBytes * size_t(i), c.width, c.height, i),
                      c.minPSNR)
                << "frame " << i;
    }
};

TEST_F(DNxExportTest, EachFamilyIsReadAsItsCompressionAndDecodesToThePattern) {
    const DNxCase cases[] = {
        {"DNxHD 1080p 8-bit", IndexOf(1238), 1920, 1080, 0, k23_976, "DNXHD", "AVdn", "yuv422p", 40},
        {"DNxHD 1080i 10-bit", IndexOf(1241), 1920, 1080, 1, k29_97, "DNXHD", "AVdn", "yuv422p10le", 40},
        {"DNxHD 720p 8-bit", IndexOf(1251), 1280, 720, 0, k59_94, "DNXHD", "AVdn", "yuv422p", 40},
        {"DNxHR LB", IndexOf(1274), 640, 360, 0, k25, "DNXHR LB", "AVdh", "yuv422p", 40},
        {"DNxHR HQX", IndexOf(1271), 640, 360, 0, k25, "DNXHR HQX", "AVdh", "yuv422p10le", 40},
        {"DNxHR 444", IndexOf(1270), 640, 360, 0, k25, "DNXHR 444", "AVdh", "gbrp10le", 40},
        // Match Source: the compression the frame size chooses, the first progressive 1080 one.
        {"Match Source", 0x7FFFFFFF, 1920, 1080, 0, k25, "DNXHD", "AVdn", "yuv422p10le", 40},
        // Nothing stored: the fallback DNxHR HQ.
        {"no compression stored", std::nullopt, 640, 360, 0, k25, "DNXHR HQ", "AVdh", "yuv422p", 40},
    };
    for (const DNxCase& c : cases) Check(c);
}

}  // namespace
