// Whole exports of uncompressed video through the loaded module: the movie ffprobe reads and
// ffmpeg decodes is the host's test pattern, frame for frame.
#include "support/FrameDurations.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "support/PatternCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testsupport::kFrame25;
// Small frames keep the exports quick to decode. v210 packs 6 pixels into a group, so a width of
// 64 also makes each row end in a partly filled one.
constexpr uint32_t kWidth = 64, kHeight = 36;
constexpr int32_t kFrames = 6;

// The lowest accepted PSNR depends on the format. The RGB rows ask for 99 because their samples
// need no conversion, while v210 and 2vuy lose detail through 4:2:2 chroma and the conversion back
// to RGB.
struct UncompressedCase {
    const char code[5];
    int32_t bitDepth;
    const char* codecName;  // as ffprobe names it
    double minPSNR;
};

class UncompressedExportTest : public scrivel_test::MovieTest {};

TEST_F(UncompressedExportTest, MoviesDecodeToTheHostsPattern) {
    const UncompressedCase cases[] = {
        {"v210", 4, "v210", 34}, {"2vuy", 2, "rawvideo", 30}, {"raw ", 2, "rawvideo", 99}, {"raw ", 3, "rawvideo", 99},
    };
    for (const UncompressedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " depth " << c.bitDepth);
        // A new host and a newly loaded module for each row keep parameters, frame-buffer counts
        // and module state from carrying over.
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        // Three characters of the code leave out the space in "raw ", and the depth keeps its two
        // rows apart as raw2.mov and raw3.mov.
        const std::string path = PathOf(std::string(c.code, 3) + std::to_string(c.bitDepth) + ".mov");
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC(c.code), kWidth, kHeight, kFrame25, kFrames, c.bitDepth},
                                          path),
                  0);
        EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u) << "every frame buffer disposed";
        EXPECT_EQ(host.Export().FrameBuffers().BadDisposes(), 0u);

        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), c.codecName);
        // Compared with the whole code, padding included, so "raw " must keep its trailing space
        // in the movie.
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), std::string(c.code));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(kWidth));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(kFrames));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), "25/1");

        const std::vector<uint8_t> rgb = scrivel_test::DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt rgb24");
        // Must hold before the loop below indexes the buffer: 64 * 36 * 3 = 6912 bytes a frame,
        // 41472 for six. A missing or extra frame is caught here as well.
        ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3 * kFrames);
        // Frame i starts at i * 6912 and is compared with the pattern for the same i, so swapped
        // or repeated frames lower the PSNR even when the frame count is right.
        for (int32_t i = 0; i < kFrames; ++i)
            EXPECT_GE(testsupport::PatternPSNR(rgb.data() + size_t(i) * kWidth * kHeight * 3, kWidth, kHeight, i, testsupport::Packing::RGB24), c.minPSNR) << "frame " << i;
    }
}

TEST_F(UncompressedExportTest, ACancelledExportStillLeavesAPlayableMovie) {
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    // The user cancels once a few frames are written, however slowly the machine renders.
    hostsim::ExportHost& e = host.Export();
    // Once the reported fraction reaches 0.02, the answer 1 is stored for that very report, which
    // cancels the export. Going by the fraction and not by a report number avoids cancelling
    // before anything is written.
    e.onProgress = [&e](size_t report, float fraction) {
        if (fraction >= 0.02f) e.progressAnswers.emplace(report, 1);
    };
    const std::string path = PathOf("cancelled.mov");
    EXPECT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("2vuy"), kWidth, kHeight, kFrame25, 200}, path), 0)
        << "a cancel whose closing steps succeed";
    EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u) << "frames in flight at the cancel are disposed";
    EXPECT_EQ(host.Export().FrameBuffers().BadDisposes(), 0u);

    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    const int frames = std::stoi(scrivel_test::StreamValue(probe, 0, "nb_frames"));
    // Only a range can be checked, because the number of frames written before the cancel varies
    // with the speed of the machine. Fewer than 200 shows that the cancel took effect.
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 200);
    // The timecode track is expected too, so the cancelled movie is closed with its second stream
    // in place.
    EXPECT_EQ(scrivel_test::StreamValue(probe, 1, "codec_tag_string"), "tmcd");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

TEST_F(UncompressedExportTest, AnExportAfterTheDialogWritesWhatTheUserChose) {
    // The dialog publishes its parameters (Animation by default); the user's choices then
    // written into the host's store are what the export writes.
    struct Case {
        const char code[5];
        uint32_t width, height;
        int32_t parN, parD;
    };
    // Neither row uses the dialog's default codec, so an export that ignored the user's choices
    // would fail the tag check below. The zeros in the first row give no pixel aspect ratio.
    for (const Case& c : {Case{"v210", kWidth, kHeight, 0, 0}, Case{"dvcp", 720, 576, 768, 702}}) {
        SCOPED_TRACE(c.code);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        const std::string path = PathOf(std::string(c.code, 4) + "-dialog.mov");
        moduletest::VideoExport v{FourCC(c.code), c.width, c.height, kFrame25, 3};
        v.aspectNumerator = c.parN;
        v.aspectDenominator = c.parD;
        // Makes the helper go through the dialog first and store the choices afterwards. In the
        // other order the dialog's defaults could replace them.
        v.throughDialog = true;
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, v, path), 0);
        ASSERT_TRUE(host.Params().Find("CRVNKeyframeEvery")) << "the dialog was published";
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), std::string(c.code));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(c.width));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "3");
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

// Holds both what is asked for and what the movie should contain, since the two differ for "pr24":
// tag, frame count and rate all change.
struct DVCase {
    const char code[5];
    uint32_t width, height;
    int64_t frameDuration;
    int32_t parN, parD;
    int32_t frames;
    const char* tag;       // the sample entry ffprobe sees
    int32_t movieFrames;   // 24p DV is written with 2:3 pulldown
    const char* rate;
};

TEST_F(UncompressedExportTest, DVMoviesDecode) {
    // Pulldown spreads 4 film frames over 5, so the 8 frames of "pr24" become 10. Its rate reads
    // 2997/100 and not 30000/1001 because that movie uses timescale 2997 with sample duration 100.
    // The aspect pair widens the stored frame: 960 * 4 / 3 = 1280 for "dvhq".
    const DVCase cases[] = {
        {"dvc ", 720, 480, 8475667200, 10, 11, 6, "dvc ", 6, "30000/1001"},
        {"pr24", 720, 480, 10594584000, 10, 11, 8, "dvc ", 10, "2997/100"},
        {"dv5p", 720, 576, kFrame25, 768, 702, 3, "dv5p", 3, "25/1"},
        {"dvhq", 960, 720, 5080320000, 4, 3, 4, "dvhq", 4, "50/1"},
        {"dvh2", 1440, 1080, kFrame25, 4, 3, 3, "dvh2", 3, "25/1"},
    };
    for (const DVCase& c : cases) {
        SCOPED_TRACE(c.code);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        const std::string path = PathOf(std::string(c.code, 4) + ".mov");
        moduletest::VideoExport v{FourCC(c.code), c.width, c.height, c.frameDuration, c.frames};
        v.aspectNumerator = c.parN;
        v.aspectDenominator = c.parD;
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, v, path), 0);

        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "dvvideo");
        // Checked against the tag and not the code, because "pr24" is written as "dvc ".
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), c.tag);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(c.width));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(c.movieFrames));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), c.rate);
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

}  // namespace
