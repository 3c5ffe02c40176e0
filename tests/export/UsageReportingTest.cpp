// What the host's usage statistics receive after an export, as its usage-reporting suite
// records it.
#include "Host.h"
#include "Pallant/DNxHD.h"
#include "PluginModule.h"
#include "Export/UsageReporting.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "qelcore/String.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "sdk/ExporterUsageReportingSuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Frame durations at 254016000000 ticks a second: divided by 25 that is 10160640000, and the other
// two are the exact 24000/1001 and 30000/1001 rates.
constexpr int64_t k23_976 = 10594584000, k25 = 10160640000, k29_97 = 8475667200;

// The reports in the order received, one word each: "bits=8 video=apch encoder=sw-unknown
// chroma=4:2:2 audio=0x34326E69". Codec texts are always empty and the id is the export's.
std::string ReportsText(const hostsim::Host& host, const std::vector<hostsim::UsageReport>& reports) {
    std::string text;
    for (const hostsim::UsageReport& r : reports) {
        EXPECT_EQ(r.exporterID, host.ExporterID());
        if (!text.empty()) text += ' ';
        char hex[16];
        // Written as eight digits and not as characters, since some of the audio codes are
        // byte-reversed and would be hard to recognise as text.
        std::snprintf(hex, sizeof hex, "0x%08X", unsigned(r.code));
        switch (r.slot) {
        // The code keeps its padding, so "raw " followed by the separator gives the two spaces
        // seen in the expected strings.
        case 0: text += "video=" + FourCCText(r.code); break;
        case 1: text += std::string("audio=") + hex; break;
        case 3: text += "bits=" + std::to_string(r.bits); break;
        case 4: text += "encoder=" + r.text; break;
        case 5: text += "chroma=" + r.text; break;
        // A slot without its own case still leaves a word in the text, so an unexpected report
        // makes the comparison fail instead of vanishing.
        default: text += "slot" + std::to_string(r.slot);
        }
        // Only the two codec slots must come without text. The encoder and chroma slots carry
        // their whole answer in it.
        if (r.slot <= 1) {
            EXPECT_EQ(r.text, "") << text;
        }
    }
    return text;
}

// The resolution parameter stores a compression's index, while the tests name compressions by ID.
// The lookup result is used unchecked, so the ID must be one the table knows.
int32_t DNxIndex(uint32_t id) { return int32_t(Pallant::GetCompressionInfoForCompressionID(id)->index); }

// One export and the exact text ReportsText must produce for it. An empty codec turns video off
// and a sample type of -1 turns audio off, which leaves out the matching reports.
struct ExportCase {
    const char* what;
    const char* codec;  // "": no video
    int32_t width, height;
    int64_t frameDuration;
    int32_t fieldType;
    int32_t bitDepth;
    // Extra parameters, stored after the common ones, so an entry here replaces a common value
    // with the same name.
    std::vector<std::pair<const char*, int32_t>> params;
    int32_t sampleType;  // "CRVNAudioSampleType"; -1: no audio
    const char* reports;
};

// Export() makes the movie through the loaded module, and ReportsText() turns what the host
// recorded into one line to compare. The base class supplies the path of the movie.
class UsageReportingTest : public scrivel_test::MovieTest {
protected:
    // One export of a single frame (and its audio) through a freshly loaded module.
    zpResult Export(hostsim::Host& host, const ExportCase& c) {
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        moduletest::Startup(host, plugin);
        hostsim::ParamStore& p = host.Params();
        const bool video = c.codec[0] != 0;
        if (video) {
            // FourCC takes an array of five characters, and the cast gives the pointer that type
            // back. The code must therefore be four characters and a terminator; the check above
            // keeps the empty string away from here.
            p.SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(c.codec))));
            p.SetInt("CRVNVideoWidth", c.width);
            p.SetInt("CRVNVideoHeight", c.height);
            p.SetInt64("CRVNVideoFPS", c.frameDuration);
            p.SetInt("CRVNVideoFieldType", c.fieldType);
            p.SetInt("CRVNVideoBitDepth", c.bitDepth);
        }
        for (const auto& [id, value] : c.params) p.SetInt(id, value);
        // 0 is a real sample type, the 8-bit one, so only a negative value means no audio.
        if (c.sampleType >= 0) {
            p.SetInt("CRVNAudioRatePerSecond", 48000);
            p.SetInt("CRVNAudioSampleType", c.sampleType);
        }
        // The file name is the same for each export, so a test that probes the movie sees the
        // latest one.
        host.Export().outputPath = qelcore::string::Std8ToUTF16String(PathOf("usage.mov"));
        ExportRequestRecord request = moduletest::VideoRequest(host, c.frameDuration);
        // The helper builds a request for video, so both switches are set again here to cover the
        // case with audio alone.
        request.exportVideo = video ? 1 : 0;
        request.exportAudio = c.sampleType >= 0 ? 1 : 0;
        return plugin.Call(host, 9, &request);
    }
};

TEST_F(UsageReportingTest, EachExportReportsWhatItWrote) {
    // Video sends bits, codec, encoder and chroma in that order, and audio adds one report at the
    // end. The bits depend on the codec as well as the setting: depth 4 counts as 16 bits in
    // VideoBitDepthToBits, yet ProRes 422 reports 10. Deep colour gives 10 for ProRes 422 but 16
    // for ProRes 4444.
    const ExportCase cases[] = {
        {"ProRes 422 HQ, 8 bits", "apch", 320, 180, k25, 0, 2, {}, -1,
         "bits=8 video=apch encoder=sw-unknown chroma=4:2:2"},
        {"ProRes 422 HQ, deep colour", "apch", 320, 180, k25, 0, 2, {{"CRVNRenderDeepColor", 1}}, -1,
         "bits=10 video=apch encoder=sw-unknown chroma=4:2:2"},
        {"ProRes 422, bit depth 4", "apcn", 320, 180, k25, 0, 4, {}, -1,
         "bits=10 video=apcn encoder=sw-unknown chroma=4:2:2"},
        {"ProRes 422 LT", "apcs", 320, 180, k25, 0, 2, {}, -1, "bits=8 video=apcs encoder=sw-unknown chroma=4:2:2"},
        {"ProRes 422 Proxy", "apco", 320, 180, k25, 0, 2, {}, -1,
         "bits=8 video=apco encoder=sw-unknown chroma=4:2:2"},
        {"ProRes 4444, deep colour", "ap4h", 320, 180, k25, 0, 2, {{"CRVNRenderDeepColor", 1}}, -1,
         "bits=16 video=ap4h encoder=sw-unknown chroma=4:4:4"},
        {"ProRes 4444 XQ, 8 bits with alpha", "ap4x", 320, 180, k25, 0, 3, {}, -1,
         "bits=8 video=ap4x encoder=sw-unknown chroma=4:4:4"},
        // DNxHR is reported under its own code; the bits are the compression's.
        {"DNxHR LB", "AVdn", 640, 360, k25, 0, 2, {{"CRVNVideoResolution", DNxIndex(1274)}}, -1,
         "bits=8 video=AVdh encoder=sw-unknown chroma=4:2:2"},
        {"DNxHR 444", "AVdn", 640, 360, k25, 0, 2, {{"CRVNVideoResolution", DNxIndex(1270)}}, -1,
         "bits=10 video=AVdh encoder=sw-unknown chroma=4:4:4"},
        {"DNxHD 1080i 10-bit", "AVdn", 1920, 1080, k29_97, 1, 2, {{"CRVNVideoResolution", DNxIndex(1241)}}, -1,
         "bits=10 video=AVdn encoder=sw-unknown chroma=4:2:2"},
        {"Animation with alpha", "rle ", 320, 180, k25, 0, 3, {}, -1,
         "bits=8 video=rle  encoder=sw-unknown chroma=4:4:4"},
        // CineForm and the DV25/DV50 codes report no chroma class: intended.
        {"CineForm", "CFHD", 160, 90, k29_97, 0, 2, {}, -1, "bits=8 video=CFHD encoder=sw-unknown chroma="},
        {"DV25 NTSC", "dvc ", 720, 480, k29_97, 2, 2, {}, -1, "bits=8 video=dvc  encoder=sw-unknown chroma="},
        {"DV25 NTSC 24p is written as DV25 NTSC", "pr24", 720, 480, k23_976, 0, 2, {}, -1,
         "bits=8 video=dvc  encoder=sw-unknown chroma="},
        {"DV50 PAL", "dv5p", 720, 576, k25, 2, 2, {}, -1, "bits=8 video=dv5p encoder=sw-unknown chroma="},
        {"DVCPRO HD 1080i50", "dvh5", 1440, 1080, k25, 1, 2, {}, -1,
         "bits=8 video=dvh5 encoder=sw-unknown chroma=4:2:2"},
        {"Uncompressed 10-bit 4:2:2", "v210", 320, 180, k25, 0, 4, {}, -1,
         "bits=10 video=v210 encoder=sw-unknown chroma=4:2:2"},
        {"Uncompressed 8-bit 4:2:2", "2vuy", 320, 180, k25, 0, 2, {}, -1,
         "bits=8 video=2vuy encoder=sw-unknown chroma=4:2:2"},
        {"Uncompressed RGB", "raw ", 320, 180, k25, 0, 2, {}, -1, "bits=8 video=raw  encoder=sw-unknown chroma="},
        {"Uncompressed RGB with alpha", "raw ", 320, 180, k25, 0, 3, {}, -1,
         "bits=8 video=raw  encoder=sw-unknown chroma="},
        // Audio: video first, then the sample format. 24-bit to float report their codes
        // byte-reversed: intended.
        {"8-bit audio", "apcn", 320, 180, k25, 0, 2, {}, 0,
         "bits=8 video=apcn encoder=sw-unknown chroma=4:2:2 audio=0x72617720"},
        {"16-bit audio", "apcn", 320, 180, k25, 0, 2, {}, 1,
         "bits=8 video=apcn encoder=sw-unknown chroma=4:2:2 audio=0x31366C65"},
        {"24-bit audio", "apcn", 320, 180, k25, 0, 2, {}, 2,
         "bits=8 video=apcn encoder=sw-unknown chroma=4:2:2 audio=0x34326E69"},
        {"32-bit audio", "apcn", 320, 180, k25, 0, 2, {}, 3,
         "bits=8 video=apcn encoder=sw-unknown chroma=4:2:2 audio=0x32336E69"},
        {"float audio only", "", 0, 0, k25, 0, 0, {}, 4, "audio=0x32336C66"},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host starts with no recorded reports, so the text holds those of this export only.
        hostsim::Host host;
        EXPECT_EQ(Export(host, c), 0);
        EXPECT_EQ(ReportsText(host, host.Export().UsageReports()), c.reports);
    }
}

TEST_F(UsageReportingTest, AMissingFailingOrThrowingSuiteChangesNothingInTheExport) {
    // Video with 16-bit audio, so a working suite would get five reports: four for video and one
    // for audio. The description and the expected text stay empty because this test does not use
    // them.
    const ExportCase c{"", "apcn", 320, 180, k25, 0, 2, {}, 1, ""};
    enum class Fault { Missing, Fails, Throws };
    // In each round the export must return 0 and leave a movie with its video and audio streams,
    // whatever becomes of the reports.
    for (Fault fault : {Fault::Missing, Fault::Fails, Fault::Throws}) {
        SCOPED_TRACE(int(fault));
        hostsim::Host host;
        if (fault == Fault::Missing) host.SetSuiteFault(kExporterUsageReportingSuiteName, hostsim::SuiteFault::Missing);
        // Here the suite exists and records the reports but answers each with an error, unlike the
        // other two faults, where it cannot be acquired at all.
        if (fault == Fault::Fails) host.Export().usageReportResult = kZpResultError;
        if (fault == Fault::Throws) host.SetSuiteFault(kExporterUsageReportingSuiteName, hostsim::SuiteFault::ThrowStd);
        ASSERT_EQ(Export(host, c), 0);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(PathOf("usage.mov"));
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "apcn");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 1, "codec_name"), "pcm_s16le");

        const auto reports = host.Export().UsageReports();
        int32_t asked = 0;
        // Counts how often the reporting suite was requested from the host; a comparison that
        // holds adds 1.
        for (const hostsim::Acquisition& a : host.Acquisitions()) asked += a.name == kExporterUsageReportingSuiteName;
        if (fault == Fault::Fails) {
            // Five reports with a single acquisition show that an error answer neither stops the
            // later reports nor makes the suite be fetched again.
            EXPECT_EQ(reports.size(), 5u) << "every report is sent whatever the host answers";
            EXPECT_EQ(asked, 1);
        } else {
            EXPECT_TRUE(reports.empty());
            // The suite cache keeps a failed acquisition: the host is asked once. A host that
            // throws is asked again by each report.
            EXPECT_EQ(asked, fault == Fault::Missing ? 1 : 5);
        }
    }
}

// H.264 and HEVC, through the exporter object's report: the encoder library's text, 4:2:0,
// and 10 bits for profile 4 only.
TEST(UsageReportingH26xTest, H264AndHEVCReportTheEncoderAndTheProfilesDepth) {
    // The expected bits follow the profile and the expected chroma is 4:2:0 throughout, although
    // VideoCodecChromaClass gives "avc1" class 4, which has an empty name. ReportVideoUsage must
    // therefore get the chroma of these codecs in another way.
    struct Case {
        const char* codec;
        int32_t profile;
        const char* reports;
    };
    const Case cases[] = {
        {"avc1", 4, "bits=10 video=avc1 encoder=sw-mainconcept chroma=4:2:0"},
        {"avc1", 1, "bits=8 video=avc1 encoder=sw-mainconcept chroma=4:2:0"},
        {"HEVC", 4, "bits=10 video=HEVC encoder=sw-mainconcept chroma=4:2:0"},
        {"HEVC", 2, "bits=8 video=HEVC encoder=sw-mainconcept chroma=4:2:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " profile " + std::to_string(c.profile));
        hostsim::Host host;
        // No module is loaded in this test, so the basic suite, the host's suites and the exporter
        // ID are supplied by hand before the report is asked for.
        SetBasicSuite(host.BasicSuite());
        Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
        object->AcquireSuites(host.StdParams());
        object->mExporterID = host.ExporterID();
        // Set directly because PrepareExport is not called, and nothing else here would fill in
        // the codec.
        object->mSettings.videoCodec = FourCC(*reinterpret_cast<const char(*)[5]>(c.codec));
        // The stored depth stays at 2, the 8-bit setting, for all four rows. A result of 10 bits
        // can then come only from the profile.
        host.Params().SetInt("CRVNVideoBitDepth", 2);
        host.Params().SetInt("CRVNVideoMPEGProfile", c.profile);
        object->ReportVideoUsage();
        EXPECT_EQ(ReportsText(host, host.Export().UsageReports()), c.reports);
    }
}

TEST(UsageReportingTablesTest, CodesBitsChromaClassesAndTexts) {
    // Sample types 4 to 7 give 'in24', 'in32', 'fl32' and 'fl64' byte-reversed, 9 to 11 the
    // plain codes: intended.
    const uint32_t audio[] = {0,          0x72617720, 0x74776F73, 0x31366C65, 0x34326E69, 0x32336E69, 0x32336C66,
                              0x34366C66, 0x31366265, 0x696E3234, 0x696E3332, 0x666C3332, 0};
    // The index is the sample type. Types 0 and 12 lie just outside the known ones and give 0.
    // These types are not the values of the audio parameter: exporting with parameter 2 reports
    // 0x34326E69, which is type 4 here.
    for (int32_t type = 0; type < int32_t(std::size(audio)); ++type)
        EXPECT_EQ(Wrenfield::AudioSampleFormatToCode(type), audio[type]) << type;
    // The array cannot hold a negative type, so the lower side of the range is checked separately.
    EXPECT_EQ(Wrenfield::AudioSampleFormatToCode(-1), 0u);
    // 'in24' is 0x696E3234, the plain code listed for type 9. With its bytes reversed it becomes
    // 0x34326E69, the value for type 4.
    EXPECT_EQ(Wrenfield::AudioSampleFormatToCode(4), __builtin_bswap32(FourCC("in24")));

    // Codes 2 and 3 both mean 8 bits; the export cases use 3 for video with alpha, which does not
    // alter the depth. Codes outside 2 to 5 give 0.
    const uint32_t bits[] = {0, 0, 8, 8, 16, 16, 0};
    for (int32_t code = 0; code < int32_t(std::size(bits)); ++code)
        EXPECT_EQ(Wrenfield::VideoBitDepthToBits(code), bits[code]) << code;

    const std::pair<uint32_t, int32_t> chroma[] = {
        {FourCC("ap4x"), 0}, {0x454C524D, 0}, {0x4356534D, 0}, {FourCC("UYVY"), 1}, {0x30313276, 1},
        {FourCC("imx "), 1}, {FourCC("ai1q"), 1}, {FourCC("dvp7"), 1}, {FourCC("av10"), 2}, {FourCC("xdv1"), 2},
        {FourCC("xdv9"), 2}, {FourCC("xdva"), 2}, {FourCC("xdvb"), 4}, {0x56555949, 2}, {FourCC("dsv2"), 3},
        {FourCC("dvpp"), 3}, {0x32357664, 3}, {FourCC("AVdn"), 4}, {FourCC("avc1"), 4}, {FourCC("dvcp"), 4},
        {FourCC("dv5n"), 4}, {FourCC("CFHD"), 4}, {0, 4}};
    // Class 4 is the answer for codes without a class, 0 included. "xdva" and "xdvb" mark an edge,
    // the first still in class 2 and the second already in 4. "AVdn" is in 4 too, although its
    // exports report a chroma text, which depends on the compression chosen.
    for (const auto& [code, expected] : chroma)
        EXPECT_EQ(Wrenfield::VideoCodecChromaClass(code), expected) << std::hex << code;

    // The position is the class number from VideoCodecChromaClass, so class 4 turns into the empty
    // chroma text that the CineForm and DV25 exports report.
    const char* const names[] = {"4:4:4", "4:2:2", "4:2:0", "4:1:1", ""};
    for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(Wrenfield::ChromaClassName(c), names[c]);
    EXPECT_EQ(Wrenfield::ChromaClassName(-1), "");
    // Only the third argument differs in these three calls: 2 names the encoder library, while 0
    // and 1 both give the unknown software encoder.
    EXPECT_EQ(Wrenfield::EncoderUsageName(0, false, 2), "sw-mainconcept");
    EXPECT_EQ(Wrenfield::EncoderUsageName(0, false, 0), "sw-unknown");
    EXPECT_EQ(Wrenfield::EncoderUsageName(0, false, 1), "sw-unknown");
}

}  // namespace
