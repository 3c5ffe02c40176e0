// The main command as a user runs it.
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kWrenexport = std::string(WRENFIELD_BIN_DIR) + "/wrenexport";

// The names in a folder, sorted: what an export left there.
std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WrenexportTest : public scrivel_test::MovieTest {
protected:
    scrivel_test::CommandResult Run(const std::string& arguments) {
        return scrivel_test::RunCommand(kWrenexport + " -q " + arguments + " 2>&1");
    }
    // The command's exit status and its one line, which begins as `line` after the command's name.
    static void ExpectOneLine(const scrivel_test::CommandResult& r, int status, const std::string& line) {
        EXPECT_EQ(WEXITSTATUS(r.status), status) << r.out;
        EXPECT_EQ(r.out.rfind("wrenexport: " + line, 0), 0u) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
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

// ProRes frames are encoded in bands of macroblock rows, the last rows cut into parts at slice
// boundaries, and joined: every flavour in every field order reads at its size and field order
// and plays in ffmpeg and GStreamer. 1000 pixels make rows of seven slices and a short one; 320
// lines are 20 rows, or 10 of each field's, so with several cores some or all rows are cut.
TEST_F(WrenexportTest, EveryProResFlavourInEveryFieldOrderPlays) {
    for (const char* code : {"apco", "apcs", "apcn", "apch", "ap4h", "ap4x"}) {
        for (const auto& [order, probed] : {std::pair{"progressive", "progressive"}, {"upper", "tt"}, {"lower", "bb"}}) {
            SCOPED_TRACE(std::string(code) + " " + order);
            const std::string path = PathOf(std::string(code) + "-" + order + ".mov");
            const auto r = Run("-o '" + path + "' -c " + code + " -s 1000x320 -r 25 -d 0.2 --field-order " + order);
            ASSERT_EQ(r.status, 0) << r.out;
            const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), code);
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), "1000");
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "height"), "320");
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "field_order"), probed);
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "5");
            EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
            const auto gst = scrivel_test::RunCommand("gst-launch-1.0 -q filesrc location='" + path +
                                                      "' ! qtdemux ! decodebin ! fakesink 2>&1");
            EXPECT_EQ(gst.status, 0) << gst.out;
        }
    }
}

TEST_F(WrenexportTest, AVRSourceGivesAMovieWithSphericalVideoAndAmbisonicAudio) {
    // The sample data, as ffmpeg copies it, one checksum per frame (the VR boxes add side data).
    const auto frames = [](const std::string& path) {
        std::istringstream lines(
            scrivel_test::RunCommand("ffmpeg -v error -i '" + path + "' -map 0:v -c copy -f framemd5 -").out);
        std::string out;
        for (std::string line; std::getline(lines, line);) out += line.substr(0, line.find(", S=")) + "\n";
        return out;
    };
    const std::string plain = PathOf("plain.mov"), vr = PathOf("vr.mov");
    const std::string common = " -c apcn -s 256x128 -d 0.2 --audio --channels 4";
    ASSERT_EQ(Run("-o '" + plain + "'" + common).status, 0);
    const auto r = Run("-o '" + vr + "'" + common +
                       " --source-vr equirectangular:side-by-side:180x180:ambisonic --param CRVNAudioAmbiDoExport=1");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(vr);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "side_data_list.side_data.0.type"), "side by side");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "side_data_list.side_data.1.side_data_type"), "Spherical Mapping");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "side_data_list.side_data.1.projection"), "equirectangular");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 1, "channel_layout"), "ambisonic 1");
    EXPECT_EQ(scrivel_test::DecodeErrors(vr), "");
    EXPECT_EQ(scrivel_test::RunCommand("gst-launch-1.0 -q filesrc location='" + vr + "' ! qtdemux ! decodebin ! fakesink")
                  .status,
              0);
    EXPECT_EQ(frames(vr), frames(plain));
    EXPECT_EQ(scrivel_test::ProbeMovie(plain).count("streams.stream.0.side_data_list.side_data.0.side_data_type"), 0u);
    // A source that is not VR: the parameters alone ask for the metadata.
    const std::string asked = PathOf("asked.mov");
    ASSERT_EQ(Run("-o '" + asked + "'" + common +
                  " --param CRVNVideoVRDoExport=1 --param CRVNVideoVRStereoscopic=1 --param CRVNVideoVRHFOV=180")
                  .status,
              0);
    const scrivel_test::Probe askedProbe = scrivel_test::ProbeMovie(asked);
    EXPECT_EQ(scrivel_test::StreamValue(askedProbe, 0, "side_data_list.side_data.0.type"), "top and bottom");
    EXPECT_EQ(scrivel_test::StreamValue(askedProbe, 0, "side_data_list.side_data.1.projection"), "equirectangular");
    EXPECT_EQ(scrivel_test::StreamValue(askedProbe, 1, "channel_layout"), "unknown") << "no ambisonic source";
    EXPECT_EQ(frames(asked), frames(plain));
    // A frame layout the dialog does not list: refused in one line before the export, and the
    // movie that was at the output before left as it was, with nothing beside it.
    const std::vector<uint8_t> before = scrivel_test::ReadFile(asked);
    const auto refused = Run("-o '" + asked + "'" + common +
                             " --param CRVNVideoVRDoExport=1 --param CRVNVideoVRStereoscopic=3");
    ExpectOneLine(refused, 2, "--param CRVNVideoVRStereoscopic=3: the dialog takes 0 (");
    EXPECT_EQ(scrivel_test::ReadFile(asked), before);
    EXPECT_EQ(NamesIn(mDir), (std::vector<std::string>{"asked.mov", "plain.mov", "vr.mov"}));
    // The dialog turned VR on for the source and holds the source's fields of view.
    const auto dialog = Run("--list-params --source-vr equirectangular:over-under:240x120");
    EXPECT_NE(dialog.out.find("Horizontal Field of View (CRVNVideoVRHFOV) int = 240\n"), std::string::npos) << dialog.out;
    EXPECT_NE(dialog.out.find("Frame Layout (CRVNVideoVRStereoscopic) int = 1\n"), std::string::npos);
}

TEST_F(WrenexportTest, WritesCineFormAtEachQualityAndEncoding) {
    struct Case {
        const char* arguments;
        const char* pixelFormat;
    };
    const Case cases[] = {
        {"--bit-depth 2 --param CRVNVideoQuality=1", "yuv422p10le"},
        {"--bit-depth 2 --param CRVNRenderDeepColor=1 --param CRVNVideoQuality=4", "yuv422p10le"},
        {"--bit-depth 3 --param CRVNVideoQuality=5", "gbrap12le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string path = PathOf("cineform.mov");
        const auto r = Run("-o '" + path + "' -c CFHD -s 160x90 -r 29.97 -d 0.4 " + c.arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "cfhd");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "pix_fmt"), c.pixelFormat);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), "160");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "height"), "90");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), "30000/1001");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "12");
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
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

// The lists are the ones the plug-in published in its dialog, and a codec's name there names it.
TEST_F(WrenexportTest, ListsShowTheDialogAndCodecNamesChooseACodec) {
    const auto codecs = Run("--list-codecs");
    ASSERT_EQ(codecs.status, 0) << codecs.out;
    EXPECT_NE(codecs.out.find("v210  Uncompressed YUV 10 bit 4:2:2\n"), std::string::npos) << codecs.out;
    EXPECT_NE(codecs.out.find("AVdn  DNxHR/DNxHD\n"), std::string::npos) << codecs.out;
    const auto dialog = Run("--list-params");
    ASSERT_EQ(dialog.status, 0) << dialog.out;
    for (const char* shown : {"[Video] CRVNVideoTabGroup", "Video Codec (CRVNVideoCodec) int", "'apch': Apple ProRes 422 HQ",
                              "(CRVNAudioTrackLayout)", "[Audio]"})
        EXPECT_NE(dialog.out.find(shown), std::string::npos) << shown;
    const std::string path = PathOf("named.mov");
    const auto r = Run("-o '" + path + "' -s 64x64 -d 0.2 -c 'Uncompressed YUV 10 bit 4:2:2'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "codec_tag_string"), "v210");
}

// Each setting is a change the plug-in reacts to: the summary shows the codec the settings
// chose, and a bit depth goes by the value or the name the codec's list gives it.
TEST_F(WrenexportTest, SummaryShowsTheChosenCodecAndTheHostsTexts) {
    struct Case {
        const char* arguments;
        const char* video;
    };
    const Case cases[] = {
        {"", "video: 1920x1080, 25 fps, Progressive, Apple ProRes 422 HQ\n"},
        {"-c 'dvc ' -s 720x480 -r 29.97 --field-order lower", "video: 720x480, 29.97 fps, Lower First, DV25 NTSC\n"},
        {"-c 2vuy -s 640x360 -r 50", "video: 640x360, 50 fps, Progressive, Uncompressed YUV 8 bit 4:2:2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = Run(std::string("--summary ") + c.arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::string(c.video) + "audio: 48000 Hz\nbitrate: \nvideo bitrate: 0 kbps\n");
    }
    const std::string path = PathOf("deep.mov");
    const auto r = Run("-o '" + path + "' -s 64x64 -d 0.2 --bit-depth 16-bpc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "pix_fmt"), "yuv422p10le");
}

// The dialog shown is the one the plug-in made of the settings: a DV codec fixes its size and
// rate and offers its one bit depth.
TEST_F(WrenexportTest, TheDialogReactsToEachSetting) {
    const auto r = Run("--list-params -c 'dvc ' -s 720x480 -r 29.97 --field-order lower");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* shown : {"Width (CRVNVideoWidth) int = 720 disabled\n", "Height (CRVNVideoHeight) int = 480 disabled\n",
                              "(CRVNVideoFPS) time = 8475667200 disabled\n        8475667200: 29.97\n",
                              "(CRVNVideoBitDepth) int = 2\n        2: 8-bpc\n  "})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
}

// H.264's settings in the dialog: their lists, the level rules on each --param, a refused
// change reported and put back, and the bitrate summary.
TEST_F(WrenexportTest, H264SettingsFollowTheLevelAndSummariseTheBitrate) {
    struct Case {
        const char* arguments;
        std::vector<const char*> shown;
        const char* warning;  // the refused --param, or none
    };
    const Case cases[] = {
        {"", {"Profile (CRVNVideoMPEGProfile) int = 1\n        0: Baseline\n        1: Main\n        3: High\n",
              "Level (CRVNVideoMPEGProfileLevel) int = 100\n        10: 1.0\n", "        100: Unrestricted\n",
              "TV Standard (CRVNMPEGTVStandard) int = 0\n        0: NTSC\n        1: PAL\n",
              "(CRVNVideoBitrateEncoding) int = 0\n      0: CBR\n      2: VBR, 1 pass\n",
              "(CRVNVideoTargetBitrate) float = 10\n", "(CRVNVideoMaxBitrate) float = 12 hidden\n"},
         nullptr},
        // A level gives its nominal frame; the rate and size asked are entered again after it, the
        // lower rate first, so 1920x1080 at 25 stays at 4.0. What the level does not take (1920
        // wide at 50 frames a second) is refused and the last one kept.
        {"--param CRVNVideoMPEGProfileLevel=40",
         {"(CRVNVideoWidth) int = 1920\n", "(CRVNVideoHeight) int = 1080\n", "(CRVNVideoFPS) time = 10160640000\n"},
         nullptr},
        {"-r 50 --param CRVNVideoMPEGProfileLevel=40 --param CRVNVideoWidth=1920",
         {"(CRVNVideoWidth) int = 1280\n", "(CRVNVideoHeight) int = 720\n", "(CRVNVideoFPS) time = 5080320000\n",
          "(CRVNVideoMPEGProfileLevel) int = 40\n"},
         "CRVNVideoWidth=1920"},
        // The profile's bitrate range at the level; constant bitrate keeps the maximum at the target.
        {"--param CRVNVideoTargetBitrate=80 --param CRVNVideoMPEGProfile=3 --param CRVNVideoMPEGProfileLevel=41",
         {"(CRVNVideoTargetBitrate) float = 62.5\n", "(CRVNVideoMaxBitrate) float = 62.5 hidden\n"}, nullptr},
        {"--param CRVNVideoBitrateEncoding=2 --param CRVNVideoTargetBitrate=15",
         {"(CRVNVideoTargetBitrate) float = 15\n", "(CRVNVideoMaxBitrate) float = 15\n"}, nullptr},
        {"-s 1921x1081", {"(CRVNVideoWidth) int = 1920\n", "(CRVNVideoHeight) int = 1080\n"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = Run(std::string("--list-params -c avc1 ") + c.arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* shown : c.shown) EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
        const size_t warning = r.out.find("wrenexport: warning: ");
        if (c.warning) {
            EXPECT_EQ(r.out.rfind(std::string("wrenexport: warning: --param ") + c.warning +
                                      ": refused, the dialog keeps 1280; the plug-in says \"Corvane Ferrant\"\n",
                                  0),
                      0u)
                << r.out;
        } else {
            EXPECT_EQ(warning, std::string::npos) << r.out;
        }
    }
    const std::pair<const char*, const char*> summaries[] = {
        {"", "bitrate: CBR, Target 10.00 Mbps\n"},
        {"--param CRVNVideoBitrateEncoding=2 --param CRVNVideoMaxBitrate=20.5",
         "bitrate: VBR, 1 pass, Target 10.00 Mbps, Max 20.50 Mbps\n"},
    };
    for (const auto& [arguments, bitrate] : summaries) {
        const auto r = Run(std::string("--summary -c avc1 ") + arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::string("video: 1920x1080, 25 fps, Progressive, H.264\naudio: 48000 Hz\n") + bitrate +
                             "video bitrate: 0 kbps\n");
    }
}

// Source matching chooses the codec the export writes, and says which; a source nothing
// matches keeps the default codec of a new preset, and the export goes on with it.
TEST_F(WrenexportTest, MatchSourceExportsWithTheCodecMatchingChose) {
    struct Case {
        const char* arguments;
        const char* tag;
        const char* says;
    };
    const Case cases[] = {
        {"--source apcn -s 320x240", "apcn", "the source matched 'apcn' (Apple ProRes 422)"},
        {"--source dvsd -s 720x480 -r 29.97 --field-order lower", "dvc ", "the source matched 'dvc ' (DV25 NTSC)"},
        {"--source dvsd -s 720x576 -r 25 --field-order lower", "dvcp", "the source matched 'dvcp' (DV25 PAL)"},
        {"--source bgra -s 320x240", "raw ", "the source matched 'raw '"},
        {"--source AVdn:1251 -s 1280x720 -r 25", "AVdn",
         "the source matched 'AVdn' (DNxHR/DNxHD), compression 'DNxHD 90/110/180/220 1280x720p 8-bit'"},
        {"--source 'rle ' -s 320x240", "rle ", "the source matched 'rle ' (Animation)"},
        {"--source zzzz -s 320x240", "rle ", "nothing matches the source 'zzzz'; the codec stays 'rle ' (Animation)"},
        {"-s 320x240", "rle ", "no source is described (--source); the codec stays 'rle ' (Animation)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string path = PathOf("matched.mov");
        const auto r = Run("--match-source -o '" + path + "' -d 0.2 " + c.arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind(std::string("wrenexport: --match-source: ") + c.says, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(std::string(", ") + c.tag + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "codec_tag_string"), c.tag);
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
    const auto dialog = Run("--match-source --source apcn --list-params");
    ASSERT_EQ(dialog.status, 0) << dialog.out;
    EXPECT_NE(dialog.out.find("(CRVNVideoCodec) int = " + std::to_string(0x6170636E) + " 'apcn'\n"), std::string::npos)
        << dialog.out;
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
    EXPECT_NE(r.out.find("not a codec"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The frames and the length a reader finds are those the rate gives, for rates whose frame is
// not a whole number of ticks as well.
TEST_F(WrenexportTest, EveryRateGivesItsFrameCountAndDuration) {
    struct Case {
        const char* rate;  // the arguments that give it
        const char* seconds;
        int frames;
        double duration;
        const char* readerRate;  // null: any
    };
    const Case cases[] = {
        {"-r 11", "2", 22, 2.0, nullptr},
        {"-r 47", "2", 94, 2.0, nullptr},
        {"-r 101", "2", 202, 2.0, nullptr},
        {"-r 1/2", "4", 2, 4.0, "1/2"},
        {"-r 1/3", "9", 3, 9.0, "1/3"},
        {"-r 120000/1001", "2", 240, 2.002, "120000/1001"},
        {"-r 23.976", "1", 24, 1.001, "24000/1001"},
        {"-r 23.98", "1", 24, 1.001, "24000/1001"},
        {"-r 29.97", "1", 30, 1.001, "30000/1001"},
        {"-r 47.952", "1", 48, 1.001, "48000/1001"},
        {"-r 59.94", "1", 60, 1.001, "60000/1001"},
        {"-r 119.88", "1", 120, 1.001, "120000/1001"},
        {"-r 12.5", "2", 25, 2.0, "25/2"},
        {"--param CRVNVideoFPS=0.5", "4", 2, 4.0, "1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = PathOf("rate.mov");
        const auto r = Run(std::string("-o '") + path + "' -s 64x64 " + c.rate + " -d " + c.seconds);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(": " + std::to_string(c.frames) + " frames,"), std::string::npos) << r.out;
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(c.frames));
        EXPECT_NEAR(std::stod(scrivel_test::StreamValue(probe, 0, "duration")), c.duration, 0.0005);
        if (c.readerRate) {
            EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), c.readerRate);
        }
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

// A bad argument exits 2 with one line that names it; it never reaches the export.
TEST_F(WrenexportTest, BadArgumentsExitTwoWithOneLineNamingThem) {
    const std::string path = PathOf("never.mov");
    const std::string file = PathOf("file");
    std::ofstream(file) << "X";
    struct Case {
        std::string arguments;
        const char* named;
    };
    const Case cases[] = {
        {"-c zzzz", "--codec"},
        {"-c ap", "--codec"},
        {"-c hvc1", "--codec"},
        {"-s 0x10", "--size"},
        {"-s 64x", "--size"},
        {"-r fast", "--rate"},
        {"-r 0", "--rate"},
        {"-r 1001", "--rate"},
        {"-r 1/1001", "--rate"},
        {"-r 999999999999/1", "--rate"},
        {"-r 1/9223372036854775807", "--rate"},
        {"-r 99999999999999999999", "--rate"},
        {"--param CRVNVideoFPS=0.5e", "CRVNVideoFPS"},
        {"--param CRVNVideoFPS=0", "CRVNVideoFPS"},
        {"--audio --audio-rate 0", "--audio-rate"},
        {"--audio --audio-rate 768001", "--audio-rate"},
        {"--audio-tracks 17", "--audio-tracks"},
        {"--marker x=A", "--marker"},
        {"--marker 1=", "--marker"},
        {"--marker 2=A", "--marker"},
        {"--caption 1.5-1=A", "--caption"},
        {"--caption 0.5-2.5=A", "--caption"},
        {"--caption 0-1=A", "--caption"},
        {"--caption 0.5-1=caf\xc3\xa9", "--caption"},
        {"--caption 0.5-1.5=A --caption 1-1.9=B", "--caption"},
        {"--caption 0.2-0.3=A --caption 0.35-0.6=B", "--caption"},
        {"--plugin /nonexistent/Wrenfield.kmx", "--plugin"},
        {"-r 1/3", "--duration: 2 s is shorter than one frame"},
        // What a codec cannot encode is refused before the export, with what it takes.
        {"-s 1x1", "2x2"},
        {"-s 16384x16384", "8192x4320"},
        {"-c 'dvc ' -s 1920x1080", "720x480"},
        {"-c 'dvc ' -s 720x480 -r 25", "29.97"},
        {"-c dvcp -s 720x480 -r 29.97", "720x576"},
        {"-c pr24 -s 3x3", "720x480"},
        // A bit depth the codec's published list does not offer; matching chooses the codec.
        {"--bit-depth 3", "--bit-depth"},
        {"-c v210 --bit-depth 8-bpc", "--bit-depth"},
        {"--match-source -c apch", "--match-source"},
        {"--match-source --source dvn2 -s 720x576 -r 25 --field-order lower", "--match-source"},
        {"--match-source --source ap", "--source"},
        {"--match-source --source AVdn:x", "--source"},
        {"--match-source --source apcn:1235", "--source"},
        {"--source apcn", "--match-source"},
        // DNx Match Source takes the compression of the frame size: a size no compression has.
        {"-c AVdn --param CRVNVideoResolution=2147483647 -s 1000x500",
         "Match Source takes the DNx compression of the frame size, and none is 1000x500 progressive (it takes 1920x1080"},
        {"-c CFHD -s 720x486", "a multiple of 16"},
        {"--source-vr cubemap", "--source-vr"},
        {"--source-vr equirectangular:180x200", "--source-vr"},
        {"--source-vr equirectangular:mono:side-by-side", "--source-vr"},
        {"--source-vr equirectangular:", "--source-vr"},
        // H.264 is written at the size and rate asked or not at all.
        {"-c avc1 -s 321x241", "H.264 takes an even width and height (interlaced: a height that is a multiple of 4); the dialog makes 321x241 320x240"},
        // A value outside the range the dialog gives: a bitrate above the level's.
        {"-c avc1 --param CRVNVideoMPEGProfileLevel=30 --param CRVNVideoTargetBitrate=50", "takes 0.192 to 10"},
        {"-c apch --param CRVNVideoQuality=101", "CRVNVideoQuality=101: the dialog takes 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = Run("-o '" + path + "' -d 2 " + c.arguments);
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_EQ(r.out.rfind("wrenexport: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Where the dialog lists a parameter's values, --param and the options that set it take a listed
// value only; another is refused in one line with the list, never changed into one. Options
// not given take the codec's own value: DV's pixel aspect, not square pixels.
TEST_F(WrenexportTest, ValuesTheDialogDoesNotListAreRefusedWithTheList) {
    const std::string path = PathOf("never.mov");
    const std::string dv = "-c 'dvc ' -s 720x480 -r 29.97 ";
    const std::string rates = "takes 8000 Hz, 11025 Hz, 16000 Hz, 22050 Hz, 32000 Hz, 44100 Hz, 48000 Hz, 88200 Hz or "
                              "96000 Hz for Sample Rate (CRVNAudioRatePerSecond) here";
    struct Case {
        std::string arguments;
        std::string line;  // after "wrenexport: "
    };
    const Case cases[] = {
        {"-c AVdn --param CRVNVideoResolution=999999",
         "--param CRVNVideoResolution=999999: the dialog takes 1000 (DNxHD 175x/185x/365x/440x 1920x1080p 10-bit), "},
        {"--audio --audio-rate 192000", "--audio-rate 192000: the dialog " + rates},
        {"--audio --audio-rate 1", "--audio-rate 1: the dialog " + rates},
        {"--audio-rate 12000", "--audio-rate 12000: the dialog " + rates},
        {"-c avc1 --param CRVNVideoMPEGProfile=9",
         "--param CRVNVideoMPEGProfile=9: the dialog takes 0 (Baseline), 1 (Main), 3 (High) or 4 (High10) for Profile "
         "(CRVNVideoMPEGProfile) here"},
        {dv + "--pixel-aspect 3:1",
         "--pixel-aspect 3:1: the dialog takes 10:11 (D1/DV NTSC (0.9091)) or 40:33 (D1/DV NTSC Widescreen 16:9 "
         "(1.2121)) for Pixel Aspect Ratio (CRVNVideoAspect) here"},
        {"--pixel-aspect 3:1", "--pixel-aspect 3:1: the dialog takes 1:1 (Square Pixels (1.0)), 10:11 ("},
        {dv + "--field-order progressive",
         "--field-order progressive: the dialog holds Field Order (CRVNVideoFieldType) at 2 (Lower First) here"},
        {"-c AVdn --bit-depth 3", "--bit-depth 3: the dialog holds Depth (CRVNVideoBitDepth) at 2 (8-bpc) here"},
        {"--param CRVNVideoCodec=1234", "--param CRVNVideoCodec=1234: the dialog takes 'rle ' (Animation), 'apcn' ("},
        {"--audio --channels 5.1 --param CRVNChannelLayout=4",
         "--param CRVNChannelLayout=4: the dialog takes 0 (Unlabeled) or 5 (Discrete) for Channel Layout "
         "(CRVNChannelLayout) here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ExpectOneLine(Run("-o '" + path + "' -d 0.2 " + c.arguments), 2, c.line);
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Listed values are taken; DV without --pixel-aspect writes DV's own (10:11, stored as the
    // picture's display width of 654 over its 720).
    const std::pair<std::string, const char*> taken[] = {
        {dv, "109:120"}, {dv + "--pixel-aspect 40:33", "109:90"}, {"-s 64x64 --audio --audio-rate 44100", "1:1"}};
    for (const auto& [arguments, aspect] : taken) {
        SCOPED_TRACE(arguments);
        const auto r = Run("-o '" + path + "' -d 0.2 " + arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "sample_aspect_ratio"), aspect);
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 1, "sample_rate"), "44100");
}

// The file named is the file written, or the name is refused: never another file's name.
TEST_F(WrenexportTest, OutputsThatCannotBeWrittenAreRefusedInWords) {
    const std::string other = PathOf("bad\xef\xbf\xbd.mov");
    std::ofstream(other) << "X";
    std::ofstream(PathOf("file")) << "X";
    struct Case {
        std::string output;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {PathOf("bad\xff.mov"), 2, "UTF-8"},
        {"", 2, "--output"},
        {PathOf("file/x.mov"), 2, "is a file, not a folder"},
        {PathOf("file/deeper/x.mov"), 2, "is a file, not a folder"},
        {PathOf("missing/x.mov"), 2, "does not exist"},
        {"/proc/x.mov", 1, "cannot be created there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto r = Run("-o '" + c.output + "' -s 64x64 -d 0.2");
        EXPECT_EQ(WEXITSTATUS(r.status), c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("result"), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_EQ(scrivel_test::ReadFile(other), std::vector<uint8_t>{'X'});
    EXPECT_FALSE(std::filesystem::exists(PathOf("bad\xff.mov")));
}

// What stands at the output decides where the movie goes: a regular file is replaced, a link
// writes the file it leads to (created when missing) and stays a link, and anything else is
// refused in one line and left as it was. Nothing is ever left beside it.
TEST_F(WrenexportTest, EachKindOfOutputIsWrittenThroughOrRefusedAndKept) {
    namespace fs = std::filesystem;
    enum class Kind { New, Existing, Link, DanglingLink, Fifo, Socket, Folder, Device };
    struct Case {
        Kind kind;
        const char* device;  // the output, for a device
        int status;
        const char* says;  // in the one line of a refusal
    };
    const Case cases[] = {
        {Kind::New, nullptr, 0, nullptr},
        {Kind::Existing, nullptr, 0, nullptr},
        {Kind::Link, nullptr, 0, nullptr},
        {Kind::DanglingLink, nullptr, 0, nullptr},
        {Kind::Fifo, nullptr, 2, "is a FIFO, not a regular file"},
        {Kind::Socket, nullptr, 2, "is a socket, not a regular file"},
        {Kind::Folder, nullptr, 2, "is a folder"},
        {Kind::Device, "/dev/null", 2, "is a character device, not a regular file"},
        {Kind::Device, "/dev/full", 2, "is a character device, not a regular file"},
    };
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << (c.device ? c.device : ""));
        const fs::path dir = mDir / ("kind" + std::to_string(int(c.kind)) + (c.device ? fs::path(c.device).filename().string() : ""));
        fs::create_directories(dir);
        const fs::path output = c.device ? fs::path(c.device) : dir / "out.mov", target = dir / "target.mov";
        int socketFd = -1;
        switch (c.kind) {
        case Kind::Existing: std::ofstream(output) << "old"; break;
        case Kind::Link: std::ofstream(target) << "old"; [[fallthrough]];
        case Kind::DanglingLink: fs::create_symlink("target.mov", output); break;
        case Kind::Fifo: ASSERT_EQ(mkfifo(output.c_str(), 0644), 0); break;
        case Kind::Socket: {
            socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", output.c_str());
            ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Kind::Folder: fs::create_directory(output); break;
        default: break;
        }
        const fs::file_type kindBefore = fs::symlink_status(output).type();
        const auto r = Run("-o '" + output.string() + "' -s 64x64 -d 0.2");
        if (socketFd >= 0) close(socketFd);
        EXPECT_EQ(WEXITSTATUS(r.status), c.status) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        for (const std::string& name : NamesIn(output.parent_path()))
            EXPECT_EQ(name.find(".unfinished"), std::string::npos) << name;
        if (c.status != 0) {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
            EXPECT_EQ(fs::symlink_status(output).type(), kindBefore);
            continue;
        }
        const bool link = c.kind == Kind::Link || c.kind == Kind::DanglingLink;
        EXPECT_EQ(fs::is_symlink(output), link);
        const std::vector<std::string> expected =
            link ? std::vector<std::string>{"out.mov", "target.mov"} : std::vector<std::string>{"out.mov"};
        EXPECT_EQ(NamesIn(dir), expected);
        EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie((link ? target : output).string()), 0, "nb_frames"),
                  "5");
    }
}

// Each cause of a failed export has its own line: a source frame the host cannot decode, memory
// the host could not get, a DNx alpha the codec library does not write, an audio rate no audio
// has. No library prints anything of its own.
TEST_F(WrenexportTest, AnExportThatFailsSaysWhatFailedInWords) {
    // A ProRes movie whose third frame is overwritten inside the file.
    const std::string damaged = PathOf("damaged.mov");
    ASSERT_TRUE(scrivel_test::WriteDamagedProResMovie(damaged, "320x240", 5, 2));

    struct Case {
        std::string arguments;
        int status;
        std::string line;  // after "wrenexport: "
        bool limitsMemory = false;
    };
    const std::string failed = PathOf("failed.mov");
    const std::string nothingWritten = "; nothing was written to '" + failed + "'\n";
    const Case cases[] = {
        {"-c AVdn --source-movie '" + damaged + "'", 1,
         "--source-movie: frame 3 of '" + damaged + "' cannot be decoded (the file is damaged there)" + nothingWritten},
        {"-c apch -s 8192x4320 -d 0.2", 1,
         "the host could not get the memory for a 8192x4320 frame (free some memory or choose a smaller --size)" +
             nothingWritten,
         true},
        {"-c AVdn -d 0.2 --param CRVNDNxHDAlphaType=1", 2,
         "--param CRVNDNxHDAlphaType=1: the codec library writes DNxHD/DNxHR without alpha only (give 0, None; ProRes "
         "4444 or Animation keep alpha)\n"},
        {"-s 64x64 -d 0.2 --audio --param CRVNAudioRatePerSecond=1000000000", 2,
         "--param CRVNAudioRatePerSecond=1000000000: the dialog takes 8000 Hz, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
#if defined(__SANITIZE_ADDRESS__)
        if (c.limitsMemory) continue;  // the sanitizer's shadow memory does not fit a limit
#endif
        const std::string command = kWrenexport + " -q -o '" + failed + "' " + c.arguments + " 2>&1";
        ExpectOneLine(scrivel_test::RunCommand(c.limitsMemory ? "ulimit -v 700000; " + command : command), c.status,
                      c.line);
    }
    EXPECT_FALSE(std::filesystem::exists(failed));
}

// The result line says what the movie holds: 24p DV is written as 29.97 fps DV with pulldown.
TEST_F(WrenexportTest, WithoutATerminalOnlyTheResultLineIsPrinted) {
    const std::string path = PathOf("piped.mov");
    struct Case {
        const char* arguments;
        const char* line;
        const char* frames;  // as ffprobe counts them
    };
    const Case cases[] = {
        {"-s 64x64 -d 1", "25 frames, 64x64, apch", "25"},
        {"-c pr24 -s 720x480 -r 23.976 -d 1",
         "30 frames at 29.97 fps (2:3 pulldown of 24 frames at 23.976 fps), 720x480, dvc ", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = scrivel_test::RunCommand(kWrenexport + " -o '" + path + "' " + c.arguments + " 2>&1 | cat");
        EXPECT_EQ(r.out, path + ": " + c.line + "\n");
        EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "nb_frames"), c.frames);
    }
}

// A reader that closed the pipe the command's lines go to (`wrenexport ... | head -1`) costs
// no movie: the export finishes as it would, and nothing unfinished is left.
TEST_F(WrenexportTest, AClosedPipeForItsLinesCostsNoMovie) {
    const std::string path = PathOf("piped.mov");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execl(kWrenexport.c_str(), "wrenexport", "-o", path.c_str(), "-s", "64x64", "-d", "0.2", "--host-stats",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(NamesIn(mDir), std::vector<std::string>{"piped.mov"});
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "nb_frames"), "5");
}

// After the host's timings, the usage reports in the order the host received them.
TEST_F(WrenexportTest, HostStatsPrintTheUsageReportsTheHostReceived) {
    const std::string path = PathOf("stats.mov");
    const auto r = Run("-o '" + path + "' -c ap4h -s 64x64 -d 0.2 --bit-depth 4 --audio --sample-type 24 --host-stats");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t timings = r.out.find("\nhost-stats: export_s=");
    const size_t usage = r.out.find("\nhost usage: video bit depth 16\n"
                                    "host usage: video codec 0x61703468 'ap4h' text \"\"\n"
                                    "host usage: encoder \"sw-unknown\"\n"
                                    "host usage: chroma \"4:4:4\"\n"
                                    "host usage: audio codec 0x34326E69 '42ni' text \"\"\n");
    EXPECT_NE(timings, std::string::npos) << r.out;
    EXPECT_NE(usage, std::string::npos) << r.out;
    EXPECT_LT(timings, usage) << r.out;
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(path), 0, "codec_tag_string"), "ap4h");

    const auto quiet = Run("-o '" + path + "' -s 64x64 -d 0.2");
    EXPECT_EQ(quiet.out.find("host usage"), std::string::npos) << quiet.out;
}

// Markers become chapters, captions a 608 track that shows each text while it was asked for,
// and each output track an audio stream.
TEST_F(WrenexportTest, MarkersCaptionsAndAudioTracksReadBack) {
    const std::string path = PathOf("tracks.mov");
    const auto r = Run("-o '" + path + "' -s 64x64 -r 24 -d 4 --marker 1=Intro --marker 2.5=Middle " +
                       "--caption 0.5-1.5=HELLO --caption 1.5-2.5=WORLD --audio-tracks 3 --channels stereo");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "Intro");
    EXPECT_EQ(p.at("chapters.chapter.0.start_time"), "1.000000");
    EXPECT_EQ(p.at("chapters.chapter.1.tags.title"), "Middle");
    EXPECT_EQ(p.at("chapters.chapter.1.start_time"), "2.500000");
    EXPECT_EQ(p.count("chapters.chapter.2.tags.title"), 0u);
    int audio = 0, captions = 0;
    for (int i = 0; p.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        if (scrivel_test::StreamValue(p, i, "codec_type") == "audio") {
            ++audio;
            EXPECT_EQ(scrivel_test::StreamValue(p, i, "channels"), "2");
        }
        if (scrivel_test::StreamValue(p, i, "codec_name") == "eia_608") ++captions;
    }
    EXPECT_EQ(audio, 3);
    EXPECT_EQ(captions, 1);
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");

    // Each caption shown from its start to its end (both on frames at 24 fps), the second
    // replacing the first.
    const std::string subtitles = scrivel_test::CaptionsAsSubRip(path);
    EXPECT_EQ(subtitles.rfind("1\n00:00:00,500 --> 00:00:01,500\n", 0), 0u) << subtitles;
    EXPECT_NE(subtitles.find("HELLO"), std::string::npos) << subtitles;
    EXPECT_NE(subtitles.find("\n2\n00:00:01,500 --> 00:00:02,500\n"), std::string::npos) << subtitles;
    EXPECT_NE(subtitles.find("WORLD"), std::string::npos) << subtitles;
    EXPECT_EQ(subtitles.find("\n3\n"), std::string::npos) << subtitles;
}

// The command run as a child process with its output in a file, and signalled as a user does.
class ChildExport {
public:
    ChildExport(const std::vector<std::string>& arguments, const std::string& outputFile) {
        std::vector<std::string> all = {kWrenexport};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        mPid = fork();
        if (mPid == 0) {
            const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildExport() {
        if (mPid > 0 && !mEnded) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    pid_t Pid() const { return mPid; }
    bool Running() {
        if (!mEnded && waitpid(mPid, &mStatus, WNOHANG) == mPid) mEnded = true;
        return !mEnded;
    }
    // The exit code, or -1 when it did not exit by itself within the time.
    int Wait(std::chrono::seconds limit) {
        for (const auto end = std::chrono::steady_clock::now() + limit; Running();) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }

private:
    pid_t mPid = -1;
    int mStatus = 0;
    bool mEnded = false;
};

// A signal ends the export as the host's cancel does: the movie of the frames written so far
// is kept and read; a second signal stops at once and keeps no unfinished file.
TEST_F(WrenexportTest, SignalsCancelTheExportAndKeepTheMovieSoFar) {
    struct Case {
        int signal;
        int signals;
        int status;
    };
    const Case cases[] = {{SIGINT, 1, 130}, {SIGTERM, 1, 143}, {SIGINT, 2, 130}, {SIGTERM, 2, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << " sent " << c.signals << " times");
        const std::string path = PathOf("cancelled.mov"), said = PathOf("said.txt");
        std::filesystem::remove(path);
        ChildExport child({"-c", "v210", "-s", "320x240", "-d", "300", "-o", path}, said);
        ASSERT_GT(child.Pid(), 0);
        const std::string unfinished = path + "." + std::to_string(child.Pid()) + ".unfinished";
        // Until the movie has started: its file exists and has grown.
        const auto grown = [](const std::string& file) {
            std::error_code ignored;
            return std::filesystem::file_size(file, ignored) > (4u << 20) && !ignored;
        };
        bool sawUnfinished = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child.Running() && std::chrono::steady_clock::now() < until && !sawUnfinished && !grown(path)) {
            sawUnfinished = grown(unfinished);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(child.Running()) << "the export ended before it was signalled";
        for (int i = 0; i < c.signals; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            kill(child.Pid(), c.signal);
        }
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), c.status);
        EXPECT_FALSE(std::filesystem::exists(unfinished));
        const std::vector<uint8_t> bytes = scrivel_test::ReadFile(said);
        const std::string text(bytes.begin(), bytes.end());
        if (c.signals == 2) {
            // Stopped at once, the movie never reached the output, and one line says so; only
            // when the cancel of the first signal had already finished it is it there, and
            // then it is whole.
            if (std::filesystem::exists(path)) {
                scrivel_test::ProbeMovie(path);
            } else {
                EXPECT_EQ(text, "wrenexport: stopped at once by a second signal; nothing was kept\n");
            }
            continue;
        }
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        long long frames = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "wrenexport: cancelled after %lld frames", &frames), 1) << text;
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 7500);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), std::to_string(frames));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

// A cancelled movie is as long as its video: the audio runs to the end of the last frame, the
// caption that was showing ends there, and what starts later (a caption, a chapter) is left out.
TEST_F(WrenexportTest, ACancelledMovieEndsWithItsLastFrameInEveryTrack) {
    const std::string path = PathOf("cut.mov"), said = PathOf("said.txt");
    ChildExport child({"-c", "v210", "-s", "320x240", "-d", "60", "--audio", "--marker", "0.5=A", "--marker", "50=B",
                       "--caption", "1-55=LONG", "--caption", "56-57=LATE", "-o", path},
                      said);
    ASSERT_GT(child.Pid(), 0);
    const std::string unfinished = path + "." + std::to_string(child.Pid()) + ".unfinished";
    // Cancelled once more than two seconds of video (about 10 MB) are written.
    std::error_code ignored;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         child.Running() && std::chrono::steady_clock::now() < until &&
         !(std::filesystem::file_size(unfinished, ignored) > (12u << 20) && !ignored);)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(child.Running()) << "the export ended before it was signalled";
    kill(child.Pid(), SIGINT);
    ASSERT_EQ(child.Wait(std::chrono::seconds(60)), 130);

    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    const double video = std::stoi(scrivel_test::StreamValue(p, 0, "nb_frames")) / 25.0;
    ASSERT_GT(video, 2.0);
    ASSERT_LT(video, 50.0);
    EXPECT_NEAR(std::stod(p.at("format.duration")), video, 0.001);
    int streams = 0;
    for (; p.count("streams.stream." + std::to_string(streams) + ".codec_type"); ++streams) {
        const std::string type = scrivel_test::StreamValue(p, streams, "codec_type");
        SCOPED_TRACE(type);
        const double end = std::stod(scrivel_test::StreamValue(p, streams, "start_time")) +
                           std::stod(scrivel_test::StreamValue(p, streams, "duration"));
        EXPECT_NEAR(end, video, 0.001);
    }
    EXPECT_EQ(streams, 5) << "video, audio, captions, timecode and chapters";
    EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "A");
    EXPECT_EQ(p.count("chapters.chapter.1.tags.title"), 0u);
    const std::string subtitles = scrivel_test::CaptionsAsSubRip(path);
    EXPECT_NE(subtitles.find("LONG"), std::string::npos) << subtitles;
    EXPECT_EQ(subtitles.find("LATE"), std::string::npos) << subtitles;
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

}  // namespace
