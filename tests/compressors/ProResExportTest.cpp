// A whole ProRes 422 HQ export through the loaded module: the movie ffprobe reads and ffmpeg
// decodes is the host's test pattern, frame for frame.
#include "support/ExportCompressorCheck.h"
#include "support/FrameDurations.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"

namespace {

using testsupport::kFrame25;
// Small enough to hold the decoded movie in memory: 64 x 48 x 4 is 12288 bytes a frame, 98304 for
// all eight.
constexpr uint32_t kWidth = 64, kHeight = 48;
constexpr int32_t kFrames = 8;

class ProResExportTest : public scrivel_test::MovieTest {};

TEST_F(ProResExportTest, AnHQExportIsReadAsProResHQAndDecodesToThePattern) {
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    const std::string path = PathOf("hq.mov");
    // Everything below reads the finished movie, so a failed export ends the test here.
    ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("apch"), kWidth, kHeight, kFrame25, kFrames, 2}, path), 0);
    // Counted after the export has ended: each buffer the host lent must have come back.
    EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);

    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "prores");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "profile"), "HQ");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "apch");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(kWidth));
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(kFrames));
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");

    const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt bgra");
    const size_t frameBytes = size_t(kWidth) * kHeight * 4;
    // The size is checked before the loop, which would otherwise read past the end if frames were
    // missing.
    ASSERT_EQ(bgra.size(), frameBytes * kFrames);
    // Frame i is compared with the pattern for i, so a repeated or swapped frame is held against
    // the wrong picture.
    for (int32_t i = 0; i < kFrames; ++i)
        EXPECT_GE(testsupport::PatternPSNR(bgra.data() + frameBytes * size_t(i), kWidth, kHeight, i), 36)
            << "frame " << i;
}

}  // namespace
