// Exports of a sequence made of movies other tools wrote: the samples of the clips in the
// export's codec and settings are written unchanged, the others are rendered and encoded.
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kWrenexport = std::string(WRENFIELD_BIN_DIR) + "/wrenexport";

struct Sample {
    std::string hash;
    size_t size = 0;
};

class SmartRenderTest : public scrivel_test::MovieTest {
protected:
    scrivel_test::CommandResult Run(const std::string& arguments) {
        return scrivel_test::RunCommand(kWrenexport + " -q " + arguments + " 2>&1");
    }
    // A movie of `frames` test-pattern frames that ffmpeg encodes with `encoder`.
    std::string Source(const std::string& name, const std::string& pattern, int frames, const std::string& encoder) {
        const std::string path = PathOf(name);
        const auto r = scrivel_test::RunCommand("ffmpeg -v error -y -f lavfi -i " + pattern + " -frames:v " +
                                                std::to_string(frames) + " " + encoder + " '" + path + "' 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        return path;
    }
    std::string Export(const std::string& name, const std::string& arguments) {
        const std::string path = PathOf(name);
        const auto r = Run("-o '" + path + "' " + arguments);
        EXPECT_EQ(r.status, 0) << r.out;
        return path;
    }
    // The video samples as stored: ffmpeg's hash and size of each, in order.
    static std::vector<Sample> Samples(const std::string& path) {
        const auto r = scrivel_test::RunCommand("ffmpeg -v error -i '" + path + "' -map 0:v -c copy -f framemd5 - 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<Sample> samples;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> fields;
            std::istringstream row(line);
            for (std::string f; std::getline(row, f, ',');) fields.push_back(f.substr(f.find_first_not_of(' ')));
            if (fields.size() == 6) samples.push_back({fields[5], size_t(std::stoul(fields[4]))});
        }
        return samples;
    }
    static std::vector<uint8_t> SampleBytes(const std::string& path) {
        const std::string raw = path + ".raw";
        const auto r = scrivel_test::RunCommand("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f rawvideo '" +
                                                raw + "' 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        std::ifstream in(raw, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::string> Hashes(const std::vector<Sample>& samples) {
        std::vector<std::string> hashes;
        for (const Sample& s : samples) hashes.push_back(s.hash);
        return hashes;
    }
    // The movie reads in ffprobe and plays in ffmpeg and GStreamer. GStreamer has no decoder
    // for DNxHR's 'AVdh' (not even for ffmpeg's own movies): those it only demultiplexes.
    static void ExpectPlays(const std::string& path, bool gstDecodes = true) {
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_type"), "video");
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
        const auto gst = scrivel_test::RunCommand(
            "gst-launch-1.0 -q filesrc location='" + path + "' ! qtdemux name=d d.video_0 ! " +
            (gstDecodes ? "decodebin ! " : "") + "fakesink 2>&1");
        EXPECT_EQ(gst.status, 0) << gst.out;
    }
    // The mean PSNR of frames [first, first + n) of `path` against the first n frames of `source`,
    // both in `format` (in RGB each as a reader decodes it, with its own colour matrix).
    static double PictureMatch(const std::string& path, int first, int n, const std::string& source,
                               const std::string& format = "yuv422p10le") {
        const auto r = scrivel_test::RunCommand(
            "ffmpeg -v info -i '" + path + "' -i '" + source + "' -lavfi \"[0:v]trim=start_frame=" +
            std::to_string(first) + ":end_frame=" + std::to_string(first + n) + ",setpts=PTS-STARTPTS,format=" +
            format + "[a];[1:v]format=" + format + "[b];[a][b]psnr\" -f null - 2>&1");
        const size_t at = r.out.find("average:");
        return at == std::string::npos ? 0 : std::stod(r.out.substr(at + 8));
    }

    const std::string kProResPattern = "testsrc=size=320x240:rate=25";
    const std::string kProResHQ = "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 3";
};

TEST_F(SmartRenderTest, SamplesOfMatchingSourcesAreWrittenUnchanged) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* encoder;
        const char* codec;
    };
    const Case cases[] = {
        {"ProRes 422 HQ", "testsrc=size=320x240:rate=25", "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 3", "apch"},
        {"DV25 NTSC", "testsrc=size=720x480:rate=30000/1001", "-pix_fmt yuv411p -c:v dvvideo -field_order bb", "'dvc '"},
        {"DV25 NTSC 16:9 at its aspect", "testsrc=size=720x480:rate=30000/1001",
         "-pix_fmt yuv411p -c:v dvvideo -field_order bb -aspect 16:9", "'dvc ' --pixel-aspect 40:33"},
        {"CineForm", "testsrc=size=320x240:rate=25", "-pix_fmt yuv422p10le -c:v cfhd", "CFHD"},
        {"Animation with alpha", "testsrc=size=320x240:rate=25", "-pix_fmt argb -c:v qtrle -g 1",
         "'rle ' --bit-depth 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Source("source.mov", c.pattern, 8, c.encoder);
        const std::string movie = Export("passed.mov", "--source-movie '" + source + "' --smart-render -c " + c.codec);
        const std::vector<Sample> expected = Samples(source);
        ASSERT_EQ(expected.size(), 8u);
        EXPECT_EQ(Hashes(Samples(movie)), Hashes(expected));
        ExpectPlays(movie);
    }
}

// A CineForm sample that carries metadata gets this export's values in its tuples, and keeps
// every other byte.
TEST_F(SmartRenderTest, CineFormSamplesDifferOnlyInTheirMetadata) {
    const std::string source = Export("ours.mov", "-c CFHD -s 320x240 -r 25 -d 0.2");
    const std::string movie = Export("passed.mov", "--source-movie '" + source + "' --smart-render -c CFHD");
    const std::vector<Sample> before = Samples(source), after = Samples(movie);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(after.size(), before.size());
    const std::vector<uint8_t> a = SampleBytes(source), b = SampleBytes(movie);
    ASSERT_EQ(a.size(), b.size());
    size_t offset = 0, changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(after[i].size, before[i].size);
        for (size_t k = 0; k < before[i].size; ++k) {
            if (a[offset + k] == b[offset + k]) continue;
            ++changed;
            EXPECT_LT(k, 1024u) << "frame " << i << " changed outside its metadata";
        }
        offset += before[i].size;
    }
    EXPECT_GT(changed, 0u) << "the export's GUID is its own";
    ExpectPlays(movie);
}

// The host hands over no frame whose codec, flavour, size, rate, field order or (DV) display
// aspect is not the export's: those frames are decoded and encoded again. So are DNx frames,
// which pass through only where the machine has no DNx compressor of its own.
TEST_F(SmartRenderTest, SourcesOfOtherSettingsAreEncodedAgain) {
    const std::string prores = Source("prores.mov", kProResPattern, 6, kProResHQ);
    const std::string animation = Source("animation.mov", kProResPattern, 6, "-pix_fmt argb -c:v qtrle -g 1");
    const std::string dnx = Source("dnx.mov", kProResPattern, 6, "-pix_fmt yuv422p -c:v dnxhd -profile:v dnxhr_hq");
    const std::string dvPattern = "testsrc=size=720x480:rate=30000/1001";
    const std::string dv = "-pix_fmt yuv411p -c:v dvvideo -field_order bb";
    const std::string dv43 = Source("dv43.mov", dvPattern, 4, dv);
    const std::string dv169 = Source("dv169.mov", dvPattern, 4, dv + " -aspect 16:9");
    struct Case {
        const std::string& source;
        const char* settings;
        bool gstDecodes = true;
    };
    for (const Case& c : {Case{prores, "-c apcn"}, Case{prores, "-c apch -s 336x240"}, Case{prores, "-c apch -r 30"},
                          Case{prores, "-c apch --field-order upper"}, Case{prores, "-c CFHD"},
                          Case{animation, "-c 'rle ' --bit-depth 2"}, Case{dnx, "-c AVdn", false},
                          Case{dv169, "-c 'dvc '"}, Case{dv43, "-c 'dvc ' --pixel-aspect 40:33"}}) {
        SCOPED_TRACE(c.settings);
        const std::string& source = c.source;
        const char* settings = c.settings;
        const std::vector<std::string> stored = Hashes(Samples(source));
        const std::string movie = Export("encoded.mov", "--source-movie '" + source + "' --smart-render " + settings);
        const std::vector<std::string> written = Hashes(Samples(movie));
        ASSERT_EQ(written.size(), stored.size());
        for (size_t i = 0; i < written.size(); ++i) EXPECT_NE(written[i], stored[i]) << "frame " << i;
        ExpectPlays(movie, c.gstDecodes);
    }
}

TEST_F(SmartRenderTest, MixedSequencesJoinPassedAndEncodedFramesInOrder) {
    const std::string hq = Source("hq.mov", kProResPattern, 6, kProResHQ);
    const std::string standard = Source("standard.mov", "testsrc2=size=320x240:rate=25", 6,
                                        "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 2");
    const std::vector<std::string> stored = Hashes(Samples(hq));
    const std::string movie =
        Export("mixed.mov", "--source-movie '" + standard + "' --source-movie '" + hq + "' --smart-render -c apch");
    const std::vector<std::string> written = Hashes(Samples(movie));
    ASSERT_EQ(written.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(written.begin() + 6, written.end()), stored);
    // The encoded half shows the other clip's pictures, in their order.
    EXPECT_GT(PictureMatch(movie, 0, 6, standard), 35.0);
    EXPECT_LT(PictureMatch(movie, 0, 6, hq), 20.0);
    ExpectPlays(movie);
}

TEST_F(SmartRenderTest, BadSourceArgumentsAreRefused) {
    const std::string h264 = Source("h264.mov", kProResPattern, 6, "-c:v libx264 -g 6 -bf 0");
    const std::string prores = Source("prores.mov", kProResPattern, 2, kProResHQ);
    // A movie whose index comes first, cut short inside its last sample.
    const std::string whole = Source("whole.mov", kProResPattern, 3, kProResHQ + " -movflags +faststart");
    const std::vector<uint8_t> bytes = scrivel_test::ReadFile(whole);
    const std::string cut = PathOf("cut.mov");
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() - 100));
    struct Case {
        std::string arguments;
        const char* says;
    };
    const Case cases[] = {
        {"--smart-render", "--smart-render: only frames of --source-movie files pass through"},
        {"--source-movie '" + PathOf("none.mov") + "'", "--source-movie: there is no file"},
        {"--source-movie '" + h264 + "'", "has frames that do not decode by themselves"},
        {"--source-movie '" + prores + "' -d 2", "--duration: the sequence is as long as its --source-movie files"},
        {"--source-movie '" + cut + "'", "is cut short: frame 3 of 3 ends at byte"},
        {"--source-movie '" + cut + "' --smart-render", "is cut short: frame 3 of 3 ends at byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = Run("-o '" + PathOf("bad.mov") + "' " + c.arguments);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("bad.mov")));
}

// A source encoded again is decoded with its own colour matrix (BT.709 for HD, whether tagged or
// not): its pictures come out as they went in, and nothing of the libraries reaches the terminal.
TEST_F(SmartRenderTest, EncodedAgainASourceKeepsItsColours) {
    const std::string pattern = "testsrc2=size=1280x720:rate=25,format=rgb24";
    const std::string toBT709 = "-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv422p10le";
    const std::string tag = ",setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709 ";
    const std::string tagged = Source("tagged.mov", pattern, 4, toBT709 + tag + "-c:v prores_ks");
    const std::string untagged = Source("untagged.mov", pattern, 4, toBT709 + " -c:v prores_ks");
    ASSERT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(tagged), 0, "color_space"), "bt709");
    for (const std::string& source : {tagged, untagged}) {
        for (const char* codec : {"AVdn", "v210"}) {
            SCOPED_TRACE(source + " " + codec);
            const std::string path = PathOf("encoded.mov");
            const auto r = Run("-o '" + path + "' -c " + codec + " --source-movie '" + source + "'");
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, path + ": 4 frames, 1280x720, " + codec + "\n");
            EXPECT_GT(PictureMatch(path, 0, 4, source), 45.0);
        }
    }
    // A standard-definition source tagged BT.709 is decoded as BT.709 too; the movie is written
    // in BT.601, as standard definition is read, so its pictures match in RGB.
    const std::string sd =
        Source("sd.mov", "testsrc2=size=720x480:rate=25,format=rgb24", 4, toBT709 + tag + "-c:v prores_ks");
    const std::string path = PathOf("sd-encoded.mov");
    ASSERT_EQ(Run("-o '" + path + "' -c v210 --source-movie '" + sd + "'").status, 0);
    EXPECT_GT(PictureMatch(path, 0, 4, sd, "gbrp"), 40.0);
}

}  // namespace
