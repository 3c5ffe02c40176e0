// Whole DNxHD/DNxHR exports, through the loaded module with the compression stored as the
// dialog leaves it, and through wrenexport with the rates its dialog offers: the movie ffprobe
// reads is the compression the parameters choose, and ffmpeg decodes it to the host's test
// pattern.
#include "support/ExportCompressorCheck.h"
#include "Pallant/DNxHD.h"
#include "support/MovieCheck.h"
#include "support/ModuleExport.h"

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace {

// Frame durations in units of which 254016000000 make one second: 254016000000 / 25 = 10160640000,
// and 29.97 is 254016000000 * 1001 / 30000 = 8475667200. A larger value is a slower rate.
constexpr int64_t k23_976 = 10594584000, k24 = 10584000000, k25 = 10160640000, k29_97 = 8475667200;
constexpr int64_t k48 = 5292000000, k50 = 5080320000, k59_94 = 4237833600, k60 = 4233600000;
constexpr int32_t kFrames = 2;

// Turns a compression ID into the index that CRVNVideoResolution stores. The lookup's result is
// dereferenced directly, so the ID must be one that it knows.
int32_t IndexOf(uint32_t id) { return int32_t(Pallant::GetCompressionInfoForCompressionID(id)->index); }

struct DNxCase {
    const char* what;
    std::optional<int32_t> index;  // none: no compression stored
    uint32_t width, height;
    int32_t fieldType;
    // One of the frame durations above, not a rate: 25 frames a second is 10160640000.
    int64_t fps;
    const char* profile;  // as ffprobe names it
    const char* tag;
    const char* pixFmt;
    double minPSNR;
};

// The PSNR of the first decoded frame against the host's pattern.
double FirstFramePSNR(const std::string& path, uint32_t width, uint32_t height) {
    // The matrix and range are stated to ffmpeg's scaler instead of being left to its defaults,
    // because a wrong guess at either would shift the colours and lower the score.
    const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(
        path, "0:v:0", "-frames:v 1 -vf scale=in_color_matrix=bt709:in_range=tv -f rawvideo -pix_fmt bgra");
    // The comparison reads width * height * 4 bytes, 8294400 for 1920x1080, so a shorter or longer
    // result must not reach it. The 0 returned also falls below the callers' floor of 40.
    if (bgra.size() != size_t(width) * height * 4) {
        ADD_FAILURE() << "decoded " << bgra.size() << " bytes";
        return 0;
    }
    return testsupport::PatternPSNR(bgra.data(), width, height, 0);
}

class DNxExportTest : public scrivel_test::MovieTest {
protected:
    // Exports one case through the module, then checks the stream's description before its
    // pictures. The ASSERTs return from Check alone, so a case that fails does not keep the later
    // ones from running.
    void Check(const DNxCase& c) {
        SCOPED_TRACE(c.what);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        // With no index the parameter is left untouched, which is what the case for the fallback
        // compression relies on. The host is local to this call, so a value set on it for one case
        // is not set on the next one's.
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
        // The decoder must report nothing at all; a movie that decodes with complaints fails here
        // even if its pictures score well.
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
        const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(
            path, "0:v:0", "-vf scale=in_color_matrix=bt709:in_range=tv -f rawvideo -pix_fmt bgra");
        const size_t frameBytes = size_t(c.width) * c.height * 4;
        // Fatal, because the loop below indexes into both frames: at 1920x1080 they must come to 2
        // * 8294400 = 16588800 bytes.
        ASSERT_EQ(bgra.size(), frameBytes * kFrames);
        // Frame i is measured against pattern i, so the order of the frames counts as well as
        // their quality.
        for (int32_t i = 0; i < kFrames; ++i)
            EXPECT_GE(testsupport::PatternPSNR(bgra.data() + frameBytes * size_t(i), c.width, c.height, i),
                      c.minPSNR)
                << "frame " << i;
    }
};

TEST_F(DNxExportTest, EachFamilyIsReadAsItsCompressionAndDecodesToThePattern) {
    // The tag follows the family: DNxHD is expected as AVdn and the DNxHR profiles as AVdh,
    // whichever way the compression was chosen.
    const DNxCase cases[] = {
        {"DNxHD 1080p 8-bit", IndexOf(1238), 1920, 1080, 0, k23_976, "DNXHD", "AVdn", "yuv422p", 40},
        {"DNxHD 1080i 10-bit", IndexOf(1241), 1920, 1080, 1, k29_97, "DNXHD", "AVdn", "yuv422p10le", 40},
        {"DNxHD 720p 8-bit", IndexOf(1251), 1280, 720, 0, k59_94, "DNXHD", "AVdn", "yuv422p", 40},
        {"DNxHR LB", IndexOf(1274), 640, 360, 0, k25, "DNXHR LB", "AVdh", "yuv422p", 40},
        {"DNxHR HQX", IndexOf(1271), 640, 360, 0, k25, "DNXHR HQX", "AVdh", "yuv422p10le", 40},
        {"DNxHR 444", IndexOf(1270), 640, 360, 0, k25, "DNXHR 444", "AVdh", "gbrp10le", 40},
        // Match Source: the compression the frame size chooses, the first progressive 1080 one.
        {"Match Source", 0x7FFFFFFF, 1920, 1080, 0, k25, "DNXHD", "AVdn", "yuv422p10le", 40},
        // Wider than 1920: DNxHR HQ, and the description says DNxHR.
        {"Match Source wider than 1920", 0x7FFFFFFF, 1922, 270, 0, k25, "DNXHR HQ", "AVdh", "yuv422p", 40},
        // Nothing stored: the fallback DNxHR HQ.
        {"no compression stored", std::nullopt, 640, 360, 0, k25, "DNXHR HQ", "AVdh", "yuv422p", 40},
    };
    for (const DNxCase& c : cases) Check(c);
}

// wrenexport as a user runs it: the dialog it lists for a compression offers that
// compression's rates, and a movie at each of them is that compression.
struct Compression {
    // The compression ID, not the parameter's value; IndexOf converts it before it goes on the
    // command line.
    uint32_t id;
    const char* size;
    const char* fieldOrder;
    const char* profile;
    const char* tag;
    const char* pixFmt;
    std::vector<int64_t> rates;  // the rates the dialog offers
    // When false, the dialog's whole list of rates is still compared, but a movie is written at 25
    // frames a second only.
    bool exportEachRate;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as Compression. Without it the struct would be shown as raw bytes.
void PrintTo(const Compression& c, std::ostream* os) { *os << c.id << " " << c.size; }

// The order within these lists matters: they are compared with the dialog's entries as whole
// vectors, from the longest duration to the shortest.
const std::vector<int64_t> kInterlaced{k25, k29_97};
const std::vector<int64_t> k720p{k23_976, k25, k29_97, k50, k59_94};
const std::vector<int64_t> kAll{k23_976, k24, k25, k29_97, k48, k50, k59_94, k60};

// The -r text of a duration.
const std::map<int64_t, std::string> kRateTexts{{k23_976, "23.976"}, {k24, "24"},    {k25, "25"},
                                                 {k29_97, "29.97"},   {k48, "48"},    {k50, "50"},
                                                 {k59_94, "59.94"},   {k60, "60"}};
// The r_frame_rate text ffprobe gives for a duration, with the fractional rates over 1001:
// 24000/1001 is 23.976. The maps are read with at(), which throws on a missing key, so a rate
// added to the lists above needs an entry in both.
const std::map<int64_t, std::string> kFrameRates{{k23_976, "24000/1001"}, {k24, "24/1"},    {k25, "25/1"},
                                                  {k29_97, "30000/1001"},  {k48, "48/1"},    {k50, "50/1"},
                                                  {k59_94, "60000/1001"},  {k60, "60/1"}};

// Runs the wrenexport command once to list the dialog and again for each movie, with one
// Compression per test instance.
class DNxCommandTest : public scrivel_test::MovieTest, public ::testing::WithParamInterface<Compression> {
protected:
    static scrivel_test::CommandResult Run(const std::string& arguments) {
        return scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q " + arguments);
    }
    // The entries listed under a parameter in the printed dialog, as value texts.
    static std::vector<std::string> Listed(const std::string& dialog, const std::string& parameter) {
        // Stays empty when the parameter is not in the dialog, which then fails the comparison
        // with the expected rates.
        std::vector<std::string> values;
        std::istringstream in(dialog);
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            // The parentheses are part of the search, so a longer parameter name that merely
            // begins or ends with this one does not match.
            if (line.find("(" + parameter + ")") != std::string::npos) {
                inside = true;
            } else if (inside && line.rfind("        ", 0) == 0) {
                // Takes the text between the eight-space indent and the first colon. In a line
                // that starts "        10160640000:" the colon is at 19, so 19 - 8 = 11 characters
                // are kept.
                values.push_back(line.substr(8, line.find(':') - 8));
            } else if (inside) {
                // The first line with a smaller indent ends the list; reading on could collect the
                // entries of another parameter.
                break;
            }
        }
        return values;
    }
};

TEST_P(DNxCommandTest, TheListedRatesExportAsTheCompression) {
    const Compression& c = GetParam();
    const int32_t index = IndexOf(c.id);
    // The listing and the exports share these arguments, so the rates offered and the movies
    // written belong to the same choice.
    const std::string chosen = " -c AVdn -s " + std::string(c.size) + " --field-order " + c.fieldOrder +
                               " --param CRVNVideoResolution=" + std::to_string(index);
    const auto dialog = Run("--list-params" + chosen);
    ASSERT_EQ(dialog.status, 0) << dialog.out;
    // The newline in the search text keeps a longer number with the same leading digits from
    // matching.
    EXPECT_NE(dialog.out.find("Resolution (CRVNVideoResolution) int = " + std::to_string(index) + "\n"),
              std::string::npos);
    std::vector<std::string> rates;
    // The dialog lists rates as durations, so they are compared as those numbers and not as texts
    // like "23.976".
    for (int64_t d : c.rates) rates.push_back(std::to_string(d));
    EXPECT_EQ(Listed(dialog.out, "CRVNVideoFPS"), rates);

    const std::string size(c.size);
    // For "1920x1080" the x is at 4: the first four characters give 1920 and those from position 5
    // give 1080.
    const uint32_t width = uint32_t(std::stoul(size.substr(0, size.find('x'))));
    const uint32_t height = uint32_t(std::stoul(size.substr(size.find('x') + 1)));
    for (const int64_t rate : c.exportEachRate ? c.rates : std::vector<int64_t>{k25}) {
        SCOPED_TRACE(kRateTexts.at(rate));
        const std::string path = PathOf("dnx.mov");
        // 0.05 seconds is about 1.2 frame periods at 23.976 and 3 at 60. The frame count varies
        // with the rate and is not checked; the picture test below needs just the first frame.
        const auto r = Run("-o '" + path + "' -d 0.05 -r " + kRateTexts.at(rate) + chosen);
        // This sits in the test body itself, so a failed export also ends the remaining rates of
        // this compression.
        ASSERT_EQ(r.status, 0) << r.out;
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "dnxhd");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "profile"), c.profile);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), c.tag);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "pix_fmt"), c.pixFmt);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "r_frame_rate"), kFrameRates.at(rate));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
        EXPECT_GE(FirstFramePSNR(path, width, height), 40);
    }
}

// Every entry here exports at each of its rates, so 1235 alone writes eight movies. The profile
// and tag are the same throughout; the pixel format is what separates 1241 from 1242 in the probe.
INSTANTIATE_TEST_SUITE_P(
    DNxHD, DNxCommandTest,
    ::testing::Values(Compression{1235, "1920x1080", "progressive", "DNXHD", "AVdn", "yuv422p10le", kAll, true},
                      Compression{1237, "1920x1080", "progressive", "DNXHD", "AVdn", "yuv422p", kAll, true},
                      Compression{1238, "1920x1080", "progressive", "DNXHD", "AVdn", "yuv422p", kAll, true},
                      Compression{1253, "1920x1080", "progressive", "DNXHD", "AVdn", "yuv422p", kAll, true},
                      Compression{1241, "1920x1080", "upper", "DNXHD", "AVdn", "yuv422p10le", kInterlaced, true},
                      Compression{1242, "1920x1080", "upper", "DNXHD", "AVdn", "yuv422p", kInterlaced, true},
                      Compression{1243, "1920x1080", "upper", "DNXHD", "AVdn", "yuv422p", kInterlaced, true},
                      Compression{1250, "1280x720", "progressive", "DNXHD", "AVdn", "yuv422p10le", k720p, true},
                      Compression{1251, "1280x720", "progressive", "DNXHD", "AVdn", "yuv422p", k720p, true},
                      Compression{1252, "1280x720", "progressive", "DNXHD", "AVdn", "yuv422p", k720p, true}));

// Each DNxHR flavour at an HD and a UHD frame.
std::vector<Compression> DNxHRCompressions() {
    const struct {
        uint32_t id;
        const char* profile;
        const char* pixFmt;
    } flavours[] = {{1274, "DNXHR LB", "yuv422p"},      {1273, "DNXHR SQ", "yuv422p"}, {1272, "DNXHR HQ", "yuv422p"},
                    {1271, "DNXHR HQX", "yuv422p10le"}, {1270, "DNXHR 444", "gbrp10le"}};
    std::vector<Compression> out;
    // Sizes are the outer loop, giving 2 * 5 = 10 entries: test instances 0 to 4 are 1920x1080 and
    // 5 to 9 are 3840x2160.
    for (const char* size : {"1920x1080", "3840x2160"})
        for (const auto& f : flavours) out.push_back({f.id, size, "progressive", f.profile, "AVdh", f.pixFmt, kAll, false});
    return out;
}

INSTANTIATE_TEST_SUITE_P(DNxHR, DNxCommandTest, ::testing::ValuesIn(DNxHRCompressions()));

// With no compression named, wrenexport writes the one the dialog falls back to.
TEST_F(DNxExportTest, TheCommandWithNoCompressionNamedWritesDNxHRHQ) {
    // At this size Match Source gives DNxHD in the 25 fps case above, so finding DNxHR HQ here
    // tells the fallback apart from a choice made by frame size.
    const std::string path = PathOf("plain.mov");
    const auto r = scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) +
                                            "/wrenexport -q -c AVdn -s 1920x1080 -r 29.97 -d 0.05 -o '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "profile"), "DNXHR HQ");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "AVdh");
    EXPECT_GE(FirstFramePSNR(path, 1920, 1080), 40);
}

// A setting the chosen compression does not take is refused before the export, never written
// otherwise than asked.
TEST_F(DNxExportTest, TheCommandRefusesASettingTheCompressionChanges) {
    // Apart from the last, which names a compression with a frame size of its own, the cases run
    // against the fallback DNxHR HQ. The expected text is a part of the output, not the whole of
    // it.
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"-s 1920x1080 -r 30", "--rate: 'DNxHR HQ 8-bit' takes 23.976, 24.0, 25.0, 29.97, 48.0, 50.0, 59.94, 60.0 frames"},
        {"-s 1001x200", "--size: 'DNxHR HQ 8-bit' is written at 1002x200, not 1001x200"},
        {"-s 1920x1080 --field-order upper", "--field-order: 'DNxHR HQ 8-bit' is Progressive"},
        {"-s 1920x1080 --param CRVNVideoResolution=1008", "is written at 1280x720, not 1920x1080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string path = PathOf("refused.mov");
        const auto r = scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q -c AVdn -d 0.05 " +
                                                c.arguments + " -o '" + path + "'");
        // The status is in the form wait() returns, with the exit code packed inside, so it has to
        // be unpacked before it is compared with 2.
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        // Matching the message as well as the code makes sure the command was refused for this
        // setting and not for some other argument.
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A DNx source matched by --match-source keeps its compression and its alpha.
TEST_F(DNxExportTest, MatchingADNxSourceKeepsItsCompressionAndAlpha) {
    const std::string wrenexport = std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q --match-source ";
    const auto dialog = scrivel_test::RunCommand(wrenexport + "--source AVdn:1271:alpha -s 640x360 --list-params");
    ASSERT_EQ(dialog.status, 0) << dialog.out;
    // 1096180846 is 'AVdn' packed with its first character in the high byte, 0x4156646E. The
    // entries ending in a newline must also end their line there, while the depth has to be marked
    // hidden.
    for (const std::string& shown : std::vector<std::string>{"Video Codec (CRVNVideoCodec) int = 1096180846 'AVdn'",
                                    "Resolution (CRVNVideoResolution) int = " + std::to_string(IndexOf(1271)) + "\n",
                                    "Alpha (CRVNDNxHDAlphaType) int = 1\n", "Depth (CRVNVideoBitDepth) int = 3 hidden"})
        EXPECT_NE(dialog.out.find(shown), std::string::npos) << shown << "\n" << dialog.out;

    const std::string path = PathOf("matched.mov");
    const auto r = scrivel_test::RunCommand(wrenexport +
                                            "--source AVdn:1241 -s 1920x1080 -r 29.97 --field-order upper -d 0.05 -o '" +
                                            path + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "profile"), "DNXHD");
    // 1241, 1242 and 1243 share size, field order, profile and tag, so it is the 10-bit pixel
    // format that shows the source's compression was kept.
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "pix_fmt"), "yuv422p10le") << "1241 is 10-bit";
    // ffprobe's "tt" means top field first, the counterpart of --field-order upper.
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "field_order"), "tt");
    EXPECT_GE(FirstFramePSNR(path, 1920, 1080), 40);
}

}  // namespace
