// Whole exports with audio through the loaded module, each compressor on the host's render
// threads at once; under ThreadSanitizer no report may come from our code.
#include "Host.h"
#include "PluginModule.h"
#include "support/FrameDurations.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

namespace {

using scrivel_test::FourCC;

using testsupport::kFrame25;
// Exports a short movie with sound through the loaded plugin module, once for each compressor in
// the list at the end. A run builds its own host and module, exports 12 frames, looks at what the
// host still has on loan, and only then probes and decodes the finished movie. The expected codec
// name travels with each case, so adding a compressor takes one more entry.
constexpr int64_t kFrame2997 = 8475667200;

struct ExportCase {
    const char* name;
    char code[5];
    uint32_t width, height;
    int64_t frameDuration;
    const char* codecName;  // as ffprobe names it
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class WholeExportThreads : public scrivel_test::MovieTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(WholeExportThreads, TheMovieHasItsVideoAndAudioAndNothingIsLeftOut) {
    const ExportCase& c = GetParam();
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    const std::string path = PathOf("movie.mov");
    moduletest::VideoExport v{FourCC(c.code), c.width, c.height, c.frameDuration, 12};
    v.audio = true;
    ASSERT_EQ(moduletest::ExportVideo(host, plugin, v, path), 0);
    // Both counts are taken while the module is still loaded and the host still exists, so a
    // buffer or block released only at teardown would count as left over.
    EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
    EXPECT_EQ(host.Export().LiveBlocks(), 0u);
    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "codec_name"), c.codecName);
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "nb_frames"), "12");
    EXPECT_EQ(scrivel_test::StreamValue(p, 1, "codec_type"), "audio");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

// The last argument turns the case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Compressors, WholeExportThreads,
                         ::testing::Values(ExportCase{"ProRes", "apcn", 320, 240, kFrame25, "prores"},
                                           ExportCase{"DNxHD", "AVdn", 1280, 720, kFrame25, "dnxhd"},
                                           ExportCase{"Animation", "rle ", 160, 120, kFrame25, "qtrle"},
                                           ExportCase{"DV", "dvc ", 720, 480, kFrame2997, "dvvideo"},
                                           ExportCase{"Uncompressed", "2vuy", 320, 240, kFrame25, "rawvideo"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
