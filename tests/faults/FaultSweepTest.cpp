// A small export with video, audio, timecode, captions and chapters, run again and again with
// one call failing each time: every call of the movie writer (and each of its file writes), then
// every suite call the export makes of the host; and the exports that end before their first
// frame. Each run gives back everything the host handed out and removes its request-limit
// marker, and either fails and leaves nothing at the output path or, for a host answer the
// export can do without, finishes the movie.
#include "Dorrin/FindMovieAtoms.h"
#include "Host.h"
#include "PluginModule.h"
#include "Scrivel/Testing.h"
#include "qelcore/String.h"
#include "qelcore/Testing.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "support/FrameDurations.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scrivel_test::FourCC;

constexpr int64_t kSecond = 254016000000;
using testsupport::kFrame25;
constexpr int32_t kInjectedError = -1234;

// Whether the movie reader takes the file for a finished movie.
bool ReadsAsFinishedMovie(const std::string& file) {
    Dorrin::MovieBuffer moov;
    uint64_t offset = 0;
    uint32_t size = 0;
    std::vector<Dorrin::TrackInfoRec> tracks;
    const std::u16string path = qelcore::string::Std8ToUTF16String(file);
    return Dorrin::FindMovieAtoms(path.c_str(), moov, offset, size, tracks) == 0;
}

// The export each run makes: its codec, picture size and frames.
struct SweepExport {
    const char* name;
    char code[5];
    int32_t width, height, frames;
};
// Uncompressed, small; and ProRes 4444 XQ large enough that its run limit flushes the video
// track after every fifth frame.
constexpr SweepExport kSmall{"uncompressed", "2vuy", 64, 32, 4};
constexpr SweepExport kFlushing{"ProRes", "ap4x", 1280, 720, 6};

struct Outcome {
    zpResult result = 0;
    uint64_t writerCalls = 0;
    uint64_t suiteCalls = 0;
    std::string failedSuiteCall;
    size_t videoRenderers = 0;  // made
};

class FaultSweepTest : public scrivel_test::MovieTest {
protected:
    void TearDown() override {
        QT::testing::ClearFaults();
        MovieTest::TearDown();
    }

    std::string Output() const { return PathOf("movie.mov"); }

    // One export in a host and a module of its own; arm runs just before the export selector.
    Outcome Run(const SweepExport& x, const std::function<void(hostsim::Host&)>& arm) {
        testsupport::ResetProcessState();
        Outcome out;
        hostsim::Host host;
        {
            hostsim::PluginModule plugin{WRENFIELD_KMX_PATH};
            EXPECT_EQ(moduletest::Startup(host, plugin), 0);
            hostsim::ParamStore& params = host.Params();
            params.SetInt("CRVNVideoCodec", int32_t(FourCC(x.code)));
            params.SetInt("CRVNVideoWidth", x.width);
            params.SetInt("CRVNVideoHeight", x.height);
            params.SetInt64("CRVNVideoFPS", kFrame25);
            params.SetInt("CRVNAudioRatePerSecond", 48000);
            hostsim::ExportHost& e = host.Export();
            e.outputPath = qelcore::string::Std8ToUTF16String(Output());
            e.timeline.markers = {{0, "One"}, {2 * kFrame25, "Two"}};
            for (int32_t f = 0; f < x.frames; ++f)
                e.timeline.captions.push_back({f * kFrame25, {0x94, 0x20, 0x80, 0x80}});
            ExportRequestRecord request = moduletest::VideoRequest(host, x.frames * kFrame25);
            request.timelineID = e.timeline.timelineID;
            request.exportAudio = 1;
            request.exportClosedCaptions = 1;
            QT::testing::ClearFaults();
            arm(host);
            out.result = plugin.Call(host, 9, &request);
            out.writerCalls = QT::testing::CountedCalls();
            out.suiteCalls = host.CountedSuiteCalls();
            out.failedSuiteCall = host.FailedSuiteCall();
            QT::testing::ClearFaults();
            host.FailSuiteCall(0);
            EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
            EXPECT_EQ(host.Export().FrameBuffers().BadDisposes(), 0u);
            EXPECT_EQ(host.Export().LiveBlocks(), 0u);
            EXPECT_EQ(host.Export().BadDisposals(), 0);
            for (const auto& r : host.Export().VideoRenderers()) EXPECT_TRUE(r.released) << "renderer " << r.id;
            for (const auto& r : host.Export().AudioRenderers()) EXPECT_TRUE(r.released) << "audio renderer " << r.id;
            out.videoRenderers = host.Export().VideoRenderers().size();
            EXPECT_EQ(qelcore::testing::TrailMarkerText("ExporterMaxRequests: "), "");
            zpExporterInfoRecord shutdown{};
            plugin.Call(host, 1, &shutdown);
        }
        return out;
    }

    // After a failed run: no file at the output path and nothing else left in its folder.
    void ExpectNothingLeft(const std::string& what) {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(mDir)) left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << what << ": left " << left.front();
        for (const auto& name : left) {
            EXPECT_FALSE(ReadsAsFinishedMovie(PathOf(name))) << what << ": " << name << " reads as a finished movie";
            fs::remove(PathOf(name));
        }
    }

    // The run without a fault: a finished movie, and the count of calls to sweep.
    Outcome Baseline(const SweepExport& x, const std::function<void(hostsim::Host&)>& arm) {
        const Outcome clean = Run(x, arm);
        EXPECT_EQ(clean.result, 0);
        const scrivel_test::Probe p = scrivel_test::ProbeMovie(Output());
        EXPECT_EQ(p.at("format.nb_streams"), "5");  // video, audio, captions, timecode, chapters
        EXPECT_EQ(p.at("chapters.chapter.1.tags.title"), "Two");
        fs::remove(Output());
        return clean;
    }
};

TEST_F(FaultSweepTest, EveryFailingWriterCallFailsTheExportAndLeavesNothing) {
    for (const SweepExport& x : {kSmall, kFlushing}) {
        const Outcome clean = Baseline(x, [](hostsim::Host&) {});
        ASSERT_GT(clean.writerCalls, 20u) << x.name;
        for (uint64_t n = 1; n <= clean.writerCalls; ++n) {
            const Outcome o = Run(x, [n](hostsim::Host&) { QT::testing::FailCall(n, kInjectedError); });
            const std::string what = std::string(x.name) + ", writer call " + std::to_string(n) + " of " +
                                     std::to_string(o.writerCalls);
            if (o.writerCalls < n) {  // this run made fewer calls (the writes are threaded)
                EXPECT_EQ(o.result, 0) << what;
                fs::remove(Output());
                continue;
            }
            EXPECT_NE(o.result, 0) << what;
            ExpectNothingLeft(what);
        }
    }
}

// The host answers an export does without: a parameter, a time base or the audio track count
// it has a default for, the progress it reports, the captions and markers (read as far as the
// host answers them), a delivered frame's pixel format (the one asked for is assumed), the
// source's VR and ambisonic description (a source without one is neither) and the usage reports
// sent after the movie is finished.
// Without one of these the export still makes a finished movie; without any other call it fails.
const std::set<std::string> kCallsTheExportDoesWithout = {
    "GetParamValue",     "GetParamType",         "GetTicksPerSecond",          "GetTimescaleForFrameDuration",
    "GetNumAudioTracks", "UpdateProgressPercent", "SetProgressString",         "HasCaptions",
    "GetNextCaptionData", "GetLargestCaptionDataSize", "GetMarkerValue",      "GetFrameBufferPixelFormat",
    "GetExportSourceInfo", "GetSourceVRInfo",    "ReportVideoCodec",           "ReportAudioCodec",
    "ReportVideoBitDepth", "ReportEncoder",      "ReportChroma",
};

TEST_F(FaultSweepTest, EveryFailingHostSuiteCallFailsTheExportOrIsDoneWithout) {
    const Outcome clean = Baseline(kSmall, [](hostsim::Host& h) { h.FailSuiteCall(0); });
    ASSERT_GT(clean.suiteCalls, 20u);
    for (uint64_t n = 1; n <= clean.suiteCalls; ++n) {
        const Outcome o = Run(kSmall, [n](hostsim::Host& h) { h.FailSuiteCall(n); });
        const std::string what = "suite call " + std::to_string(n) + " of " + std::to_string(o.suiteCalls) +
                                 " (" + o.failedSuiteCall + ")";
        if (o.result != 0) {
            ExpectNothingLeft(what);
            continue;
        }
        // No call failed (this run made fewer), or one the export does without: a finished movie.
        if (o.suiteCalls >= n) {
            EXPECT_EQ(kCallsTheExportDoesWithout.count(o.failedSuiteCall), 1u) << what;
        }
        EXPECT_TRUE(ReadsAsFinishedMovie(Output())) << what;
        EXPECT_EQ(scrivel_test::ProbeMovie(Output()).count("format.nb_streams"), 1u) << what;
        fs::remove(Output());
    }
}

// Exports that end on their own before the first frame, once the renderers may have been made.
TEST_F(FaultSweepTest, EveryExportEndingBeforeItsFirstFrameFailsAndGivesBackWhatItMade) {
    struct Case {
        SweepExport x;
        std::function<void(hostsim::Host&)> arm;
        size_t videoRenderers;
    };
    const Case cases[] = {
        // The encoder refuses an odd width: it cannot be set up once the renderer exists.
        {{"H.264 at an odd width", "avc1", 321, 240, 4}, [](hostsim::Host&) {}, 1},
        {{"a codec not installed", "zzzz", 64, 32, 4}, [](hostsim::Host&) {}, 0},
        // The host makes no audio renderer once the video renderer exists.
        {kSmall, [](hostsim::Host& h) { h.Export().audioRendererResult = -9; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x.name);
        const Outcome o = Run(c.x, c.arm);
        EXPECT_NE(o.result, 0);
        EXPECT_EQ(o.videoRenderers, c.videoRenderers);
        ExpectNothingLeft(c.x.name);
    }
}

}  // namespace
