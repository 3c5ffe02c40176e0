// The export run as the host sees it: selectors 9 and 17 on the loaded module.
#include "Export/ExportResults.h"
#include "Host.h"
#include "KMX/KMX.h"
#include "PluginModule.h"
#include "qelcore/String.h"
#include "qelcore/Testing.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "qelcore/Trace.h"
#include "qelcore/System.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "support/FrameDurations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hostsim::ExportHost;
using hostsim::Host;
using hostsim::PluginModule;

using testsupport::kFrame25;

// Drives whole exports through the loaded module and judges them by the result code and by what
// the simulated host recorded: renderers, messages and trail markers. The constructor prepares a
// valid ten-frame, 25 fps video request; a test changes one thing and calls Export.
class ExportRunTest : public scrivel_test::MovieTest, protected moduletest::LoadedModule {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        host.Export().outputPath = qelcore::string::Std8ToUTF16String(PathOf("export.mov"));
    }

    // Runs before SetUp, so the module is already started when the output path is set. The values
    // given here are defaults, which a test may overwrite at any point before it calls Export.
    ExportRunTest() {
        Startup();  // start-up builds the codec catalogue
        request = moduletest::VideoRequest(host, 10 * kFrame25);
        SetVideo("apcn");
    }

    // The array reference admits only four characters and their terminator, so a literal of
    // another length does not compile.
    void SetVideo(const char (&code)[5]) {
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(code)));
        host.Params().SetInt("CRVNVideoWidth", 1920);
        host.Params().SetInt("CRVNVideoHeight", 1080);
        host.Params().SetInt("CRVNVideoBitDepth", 2);
        host.Params().SetInt64("CRVNVideoFPS", kFrame25);
    }
    // Each call is a complete export on the same host, whose renderer list keeps growing: a test
    // that exports twice has to count the renderers of both runs.
    zpResult Export() { return plugin.Call(host, 9, &request); }
    // The export went past its checks and set-up: its result is the write loop's from here on.
    static bool WentOn(zpResult r) {
        using namespace Wrenfield;
        // Zero is not required: an error from the write loop also counts as having gone on. A test
        // that needs a finished movie must check the result itself.
        return r != kResultNothingToExport && r != kResultProRes4444FromH264 && r != kResultEncoderRefused &&
               r != kResultDNxAlphaUnsupported && r != kResultVideoCodecMissing && r != kResultAudioCodecMissing;
    }
    ExportHost& E() { return host.Export(); }

    ExportRequestRecord request{};
};

// One export request with the outcome it should have, run on a host and a module of its own.
struct RefusalCase {
    const char* what;
    int32_t exportVideo, exportAudio;
    const char* videoCodec;
    uint32_t audioCodec;
    bool hasSource;
    // Must point to five bytes, four characters and a terminator, because the test casts it to an
    // array of that size.
    const char* sourceCodec;
    // A refusal is compared exactly; 0 stands for any result that WentOn accepts.
    zpResult result;
    int32_t messageKind;  // -1: nothing shown; 0 a source warning; 3 an error
    // True expects exactly one video renderer, false expects none.
    bool renderer;
};

TEST_F(ExportRunTest, RefusalsAndTheProRes4444SourceCheck) {
    const RefusalCase cases[] = {
        {"nothing to export", 0, 0, "apcn", 0, false, "    ", 6, -1, false},
        {"video codec not installed", 1, 0, "zzzz", 0, false, "    ", 27, -1, false},
        {"audio codec not installed", 0, 1, "apcn", FourCC("lpcm"), false, "    ", 28, -1, false},
        {"4444 from H.264", 1, 0, "ap4h", 0, true, "H264", 20, 3, false},
        {"4444 from AVC1", 1, 0, "ap4h", 0, true, "AVC1", 20, 3, false},
        {"4444 from 4444", 1, 0, "ap4h", 0, true, "ap4h", 0, -1, true},
        {"4444 from 422", 1, 0, "ap4h", 0, true, "apcn", 0, 0, true},
        {"4444 from an unknown codec", 1, 0, "ap4h", 0, true, "\0\0\0\0", 0, 0, true},
        {"4444 without source information", 1, 0, "ap4h", 0, false, "H264", 0, -1, true},
        {"4444 XQ is not examined", 1, 0, "ap4x", 0, true, "H264", 0, -1, true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host and module for each case keep the messages and renderers of one case out of
        // the counts of the next. The output path and the time range still come from the fixture.
        Host caseHost;
        caseHost.Export().outputPath = host.Export().outputPath;
        PluginModule casePlugin(WRENFIELD_KMX_PATH);
        moduletest::Startup(caseHost, casePlugin);
        caseHost.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(c.videoCodec))));
        caseHost.Params().SetInt("CRVNVideoHeight", 1080);
        caseHost.Params().SetInt64("CRVNVideoFPS", kFrame25);
        caseHost.Params().SetInt("CRVNAudioCodec", int32_t(c.audioCodec));
        caseHost.Params().SetInt("CRVNAudioRatePerSecond", 48000);
        // The codec is given to the host even when there is no source information. The case
        // without it names H264, which would be refused if it were read, yet expects no message
        // and a renderer.
        caseHost.Export().hasSourceInfo = c.hasSource;
        caseHost.Export().sourceVideoCodec = FourCC(*reinterpret_cast<const char(*)[5]>(c.sourceCodec));
        request.exportVideo = c.exportVideo;
        request.exportAudio = c.exportAudio;
        const zpResult r = casePlugin.Call(caseHost, 9, &request);
        if (c.result == 0) {
            EXPECT_TRUE(WentOn(r)) << r;
        } else {
            EXPECT_EQ(r, c.result);
        }
        const auto messages = caseHost.Export().Messages();
        if (c.messageKind < 0) {
            EXPECT_TRUE(messages.empty());
        } else {
            // Stops here on a wrong count, since the checks below index the first message.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, c.messageKind);
            if (c.messageKind == 3) {
                EXPECT_EQ(messages[0].title, u"Corvane Ferrant");
                EXPECT_EQ(messages[0].text, u"The encoding of your source media failed as encoding from H.264 to "
                                            u"ProRes 4444 is not supported.");
            } else {
                // Searching backwards from position 0 can match only at the start, so this tests
                // the prefix and leaves the rest of the wording free.
                EXPECT_EQ(messages[0].text.rfind(u"Rendering to ProRes 4444 should only be used", 0), 0u);
            }
        }
        EXPECT_EQ(caseHost.Export().VideoRenderers().size(), c.renderer ? 1u : 0u);
        EXPECT_TRUE(caseHost.Export().AudioRenderers().empty() || c.exportAudio);
    }
}

// The codec library writes DNx without alpha only: an alpha is refused before a frame is asked for.
TEST_F(ExportRunTest, ADNxAlphaTheCodecLibraryCannotWriteIsRefusedBeforeRendering) {
    SetVideo("AVdn");
    host.Params().SetInt("CRVNDNxHDAlphaType", 1);
    EXPECT_EQ(Export(), Wrenfield::kResultDNxAlphaUnsupported);
    EXPECT_TRUE(E().VideoRenderers().empty());
    host.Params().SetInt("CRVNDNxHDAlphaType", 0);
    EXPECT_TRUE(WentOn(Export()));
    // The list covers both exports, so a count of one also confirms that the refused run added
    // nothing.
    EXPECT_EQ(E().VideoRenderers().size(), 1u);
}

TEST_F(ExportRunTest, AMissingCodecIsTracedWhenTheCategoryIsOn) {
    qelcore::debug::SetTraceLevel("Wrenfield", 5);
    // Four bytes of 0x7A, the letter z, are 2054847098 in decimal, the form in which the trace
    // line prints the code.
    host.Params().SetInt("CRVNVideoCodec", 0x7A7A7A7A);
    EXPECT_EQ(Export(), 27);
    const auto lines = qelcore::testing::TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "The video codec fourcc of 2054847098 is not installed.\r\n");
}

TEST_F(ExportRunTest, VideoRendererLivesForTheExportWithTheFrameCallbackRegistered) {
    EXPECT_TRUE(WentOn(Export()));
    // The host keeps its record of a renderer after release, which is why it can be examined once
    // the export has returned.
    const auto renderers = E().VideoRenderers();
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0].exporterID, host.ExporterID());
    EXPECT_EQ(renderers[0].frameDuration, kFrame25);
    EXPECT_NE(renderers[0].callback, nullptr);
    EXPECT_NE(renderers[0].context, 0u) << "the exporter object's weak identity";
    EXPECT_TRUE(renderers[0].released);
    EXPECT_TRUE(E().AudioRenderers().empty());
    EXPECT_EQ(qelcore::testing::LiveWeakObjectCount(), 0u);
}

TEST_F(ExportRunTest, RequestLimitMarkerIsSetForTheExportAndRemovedAfterIt) {
    // A fixed CPU count keeps the expected limit of 8 from depending on the machine that runs the
    // test.
    qelcore::utility::SetCPUCountOverride(4);
    for (int32_t applicationType : {0, 1}) {
        KMX::SetApplicationType(applicationType);
        EXPECT_TRUE(WentOn(Export()));
        const auto events = qelcore::testing::TrailMarkerEvents();
        ASSERT_GE(events.size(), 2u);
        // Counted from the end, where the last two events are the setting and the removal by the
        // latest export; those of the first pass may still precede them.
        EXPECT_EQ(events[events.size() - 2].key, "ExporterMaxRequests: ");
        EXPECT_EQ(events[events.size() - 2].text, applicationType == 1 ? "1" : "8");
        EXPECT_TRUE(events.back().removed);
    }
    // The application type is set outside the fixture's host and request, so it is put back for
    // later tests.
    KMX::SetApplicationType(0);
}

TEST_F(ExportRunTest, AudioRendererCoversTheRequestAlignedToVideoFrames) {
    request.exportAudio = 1;
    request.startTime = kFrame25 / 2;  // half a frame in
    host.Params().SetInt("CRVNAudioRatePerSecond", 48000);
    EXPECT_TRUE(WentOn(Export()));
    const auto audio = E().AudioRenderers();
    ASSERT_EQ(audio.size(), 1u);
    // The renderer gets the start exactly as requested, half a frame in, not rounded to a frame
    // boundary.
    EXPECT_EQ(audio[0].startTime, request.startTime);
    EXPECT_EQ(audio[0].sampleRate, 48000.0f);
    EXPECT_TRUE(audio[0].released);
}

TEST_F(ExportRunTest, AnAudioOnlyExportMakesNoVideoRendererAndNoMarker) {
    request.exportVideo = 0;
    request.exportAudio = 1;
    host.Params().SetInt("CRVNAudioRatePerSecond", 44100);
    EXPECT_TRUE(WentOn(Export()));
    EXPECT_TRUE(E().VideoRenderers().empty());
    EXPECT_EQ(E().AudioRenderers().size(), 1u);
    EXPECT_TRUE(qelcore::testing::TrailMarkerEvents().empty());
}

// Fails one step further on in each export, and expects the host's error code to come back
// unchanged.
TEST_F(ExportRunTest, RendererFailuresEndTheExportAndReleaseWhatWasMade) {
    E().videoRendererResult = -7;
    EXPECT_EQ(Export(), -7);
    EXPECT_TRUE(E().VideoRenderers().empty());

    // The earlier failure must be cleared first, or the export would end there again and never
    // reach the callback registration.
    E().videoRendererResult = 0;
    E().registerCallbackResult = -8;
    EXPECT_EQ(Export(), -8);
    ASSERT_EQ(E().VideoRenderers().size(), 1u);
    EXPECT_TRUE(E().VideoRenderers()[0].released);

    E().registerCallbackResult = 0;
    E().audioRendererResult = -9;
    request.exportAudio = 1;
    host.Params().SetInt("CRVNAudioRatePerSecond", 48000);
    EXPECT_EQ(Export(), -9);
    // The run that failed at registration left the first entry and this one adds the second. The
    // video renderer already exists when the audio renderer fails, so it must be released too.
    ASSERT_EQ(E().VideoRenderers().size(), 2u);
    EXPECT_TRUE(E().VideoRenderers()[1].released);
    EXPECT_TRUE(qelcore::testing::TrailMarkerEvents().back().removed);
}

TEST_F(ExportRunTest, AStartAfterTheEndIsAnError) {
    // The request covers ten frames, so a start at frame twenty lies beyond its end.
    request.startTime = 20 * kFrame25;
    EXPECT_EQ(Export(), 3);
    EXPECT_TRUE(E().VideoRenderers().empty());
}

TEST_F(ExportRunTest, ColourManagedSelectorRunsTheSameExport) {
    ColorManagedExportRequestRecord cm{};
    // The colour-managed record carries the ordinary request inside it, so the same outcome is
    // expected as from selector 9.
    cm.request = request;
    EXPECT_TRUE(WentOn(plugin.Call(host, 17, &cm)));
    EXPECT_EQ(E().VideoRenderers().size(), 1u);
}

}  // namespace
