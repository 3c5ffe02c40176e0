// The main command as a user runs it.
#include "scrivel/MovieCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

const std::string kWrenexport = std::string(WRENFIELD_BIN_DIR) + "/wrenexport";

class WrenexportTest : public scrivel_test::MovieTest {
protected:
    scrivel_test::CommandResult Run(const std::string& arguments) {
        return scrivel_test::RunCommand(kWrenexport + " -q " + arguments + " 2>&1");
    }
};

TEST_F(WrenexportTest, ExportsAMovieThatReadersPlay) {
    const std::string path = PathOf("pattern.mov");
    const auto r = Run("-o '" + path + "' -c v210 -s 320x180 -r 29.97 -d 0.5 --audio --channels 5.1");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "v210");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "15");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), "30000/1001");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 1, "channels"), "6");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 1, "codec_name"), "pcm_s16le");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

TEST_F(WrenexportTest, TheDefaultIsProRes422HQ) {
    const std::string path = PathOf("default.mov");
    const auto r = Run("-o '" + path + "' -s 256x144 -d 0.2");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "prores");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "apch");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

TEST_F(WrenexportTest, BadArgumentsAndUnwritablePathsGiveOneLineAndNoMovie) {
    const std::string path = PathOf("never.mov");
    const std::string cases[] = {
        "-o '" + path + "' --rate fast",
        "-o '" + path + "' --size 0x10",
        "-o '" + path + "' --codec toolongname",
        "-o '" + path + "' --param nothing",
        "-o '" + path + "' --no-such-option",
        "-o '" + PathOf("missing/folder.mov") + "'",
        "-o '" + PathOf("") + "'",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        const auto r = Run(arguments);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out.rfind("wrenexport: ", 0), 0u) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WrenexportTest, AnExportThatFailsLeavesNoMovieBehind) {
    const std::string path = PathOf("refused.mov");
    const auto r = Run("-o '" + path + "' -c zzzz -s 64x36 -d 0.2");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("not available"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
