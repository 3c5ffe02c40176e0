// Every codec of the catalogue, exported through the loaded module at a frame size, rate or
// field order it cannot encode: the export fails, and no movie with video frames of the codec
// is left at the path, never pictures of another format under the codec's name. At the edges
// the host's check lets through, the movies are written and read.
#include "CodecFormats.h"
#include "support/MovieCheck.h"
#include "support/ModuleExport.h"
#include "Module/VideoCodecCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using scrivel_test::FourCC;

// Drives exports through the built module from two tables of requests. The first table holds
// formats a codec cannot take: each row expects its own failure code, no video frames at the path
// and no frame buffer still out. The second holds sizes at the edge of what the host's check
// accepts: each export must return 0, and the movie is then probed and decoded. Each row makes its
// own host and module and sets the parameters before the export starts, so no host state passes
// from row to row.
constexpr int64_t k2997 = 8475667200, k23976 = 10594584000, k25 = 10160640000;

// One request and the result expected of it. The code is four characters and a terminator, so a
// trailing space, as in "rle ", is part of it.
struct FormatCase {
    const char code[5];
    uint32_t width, height;
    int64_t frameDuration;
    int32_t fieldType;
    zpResult result;  // 3: the frame's conversion failed; 19: its compression did; -100: the host
                      // cannot render the request; -2: the H.264 encoder refused its settings
};

// Whether the path holds a movie ffprobe reads with a video stream of frames.
bool HasVideoFrames(const std::string& path) {
    // An export that left no file at all passes here, without running ffprobe.
    if (!std::filesystem::exists(path)) return false;
    const scrivel_test::CommandResult r = scrivel_test::RunCommand(
        "ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 '" + path + "' 2>/dev/null");
    // ffprobe prints one line for each video stream, and the last may lack its newline. For
    // "0\n3\n" the first pass reads "0" and moves on to offset 2, and the second reads "3" and
    // returns true.
    for (size_t at = 0; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Output counts only when ffprobe succeeded, and a stream reported with "0" or "N/A"
        // frames is not one with pictures.
        if (r.status == 0 && !line.empty() && line != "0" && line != "N/A") return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

class UnsupportedFormatExportTest : public scrivel_test::MovieTest {};

TEST_F(UnsupportedFormatExportTest, EveryCodecRefusesWhatItCannotEncode) {
    const FormatCase cases[] = {
        {"pr24", 3, 3, k23976, 0, 3},          {"pr24", 720, 576, k25, 0, 3},
        {"pr24", 720, 480, k25, 0, 3},         {"pr24", 720, 480, k23976, 1, 3},
        {"dvc ", 1920, 1080, k25, 0, 3},       {"dvc ", 720, 486, k2997, 0, 3},
        {"dvc ", 720, 576, k25, 0, 3},         {"dvc ", 720, 480, k25, 0, 3},
        {"dvc ", 720, 480, k2997, 1, 3},       {"dvc ", 640, 480, k2997, 0, -100},
        {"dvcp", 720, 480, k2997, 0, 3},       {"dvcp", 720, 576, k25, 1, 3},
        {"dv5n", 1920, 1080, k25, 0, 3},       {"dv5p", 1920, 1080, k25, 0, 3},
        {"dvh6", 1280, 1080, k25, 0, 3},       {"dvh3", 1280, 1080, k2997, 2, 3},
        {"dvh5", 1440, 1080, k2997, 0, 3},     {"dvh2", 1440, 1080, k25, 1, 3},
        {"dvhp", 1920, 1080, k25, 0, 3},       {"dvhp", 1280, 720, k25, 0, -100},
        {"dvhq", 1920, 1080, k25, 0, 3},       {"dvhq", 960, 720, k2997, 0, 3},
        {"apco", 1, 1, k25, 0, 19},            {"apcs", 2, 1, k25, 0, 19},
        {"apcn", 1, 2, k25, 0, 19},            {"apch", 8193, 16, k25, 0, 19},
        {"apch", 64, 35, k25, 1, 19},          {"ap4h", 16, 4321, k25, 0, 19},
        {"ap4x", 1, 1, k25, 0, 19},            {"AVdn", 255, 120, k25, 0, 19},
        {"AVdn", 257, 120, k25, 0, 19},        {"rle ", 8193, 2, k25, 0, 19},
        {"raw ", 16256, 2, k25, 0, 3},         {"2vuy", 2, 16256, k25, 0, 3},
        {"v210", 16256, 2, k25, 0, 3},         {"avc1", 3, 3, k25, 0, 21},
        {"CFHD", 3, 3, k25, 0, 19},            {"CFHD", 72, 32, k25, 0, 19},
    };
    std::vector<Wrenfield::VideoCodecItem> catalogue;
    Wrenfield::BuildVideoCodecList(catalogue);
    // The count ties the table to the catalogue: a codec added or removed stops the test here,
    // before any export runs.
    ASSERT_EQ(catalogue.size(), 24u) << "DNx, Animation and CineForm are all offered here";
    for (const Wrenfield::VideoCodecItem& item : catalogue)
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const FormatCase& c) {
            // One row is enough to cover a codec; this search catches a code that was swapped
            // while the count stayed at 24.
            return FourCC(c.code) == item.code;
        })) << "no case for " << std::string(item.displayName.begin(), item.displayName.end());

    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.code << "' " << c.width << "x" << c.height << " at "
                                        << c.frameDuration << " ticks, field type " << c.fieldType);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        // The field order reaches the module through this parameter; the request passed to
        // ExportVideo below carries only code, size and duration from the row.
        host.Params().SetInt("CRVNVideoFieldType", c.fieldType);
        host.Params().SetInt("CRVNVideoResolution", 1016);  // DNxHR HQ
        // The name takes three characters of the code, which drops the trailing space of "dvc ".
        // Rows of equal prefix and width share a path: the four "dvc " rows 720 wide all use
        // dvc720.mov.
        const std::string path = PathOf(std::string(c.code, 3) + std::to_string(c.width) + ".mov");
        EXPECT_EQ(moduletest::ExportVideo(host, plugin, {FourCC(c.code), c.width, c.height, c.frameDuration, 3}, path),
                  c.result);
        EXPECT_FALSE(HasVideoFrames(path)) << "a movie with video frames was left behind";
        EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u) << "every frame buffer disposed";
    }
}

// The edges the host's check lets through are movies readers decode at that size.
TEST_F(UnsupportedFormatExportTest, TheEdgesTheHostAcceptsAreWrittenAndRead) {
    const FormatCase cases[] = {
        {"raw ", 1, 1, k25, 0, 0},       {"2vuy", 1, 1, k25, 0, 0},       {"v210", 3, 1, k25, 0, 0},
        {"rle ", 1, 1, k25, 0, 0},       {"apco", 2, 2, k25, 0, 0},       {"ap4h", 3, 2, k25, 0, 0},
        {"apch", 4, 2, k25, 1, 0},       {"AVdn", 256, 120, k25, 0, 0},   {"dvc ", 720, 480, k2997, 2, 0},
        {"pr24", 720, 480, k23976, 0, 0}, {"dvhq", 960, 720, k25, 0, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.code << "' " << c.width << "x" << c.height);
        // The host's check must accept the row first, or the export would not be testing an edge.
        // For "apch" at 4x2 with field type 1 the even height is what lets it through.
        ASSERT_EQ(hostsim::CodecFormatProblem(FourCC(c.code), c.width, c.height, c.frameDuration, c.fieldType), "");
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        host.Params().SetInt("CRVNVideoFieldType", c.fieldType);
        host.Params().SetInt("CRVNVideoResolution", 1016);  // DNxHR HQ
        const std::string path = PathOf(std::string(c.code, 3) + "-edge.mov");
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC(c.code), c.width, c.height, c.frameDuration, 3}, path),
                  0);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        // The probe answers in text, so the sizes are compared as strings.
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), std::to_string(c.width));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "height"), std::to_string(c.height));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

}  // namespace
