// The request step: the window of frames in flight, repeat counts, host failures and the
// request records the host receives.
#include "support/ExportInProgress.h"
#include "Export/FramePipeline.h"
#include "Gravis/ColorSpaceTesting.h"
#include "KMX/KMX.h"
#include "Pixwold/Pixwold.h"
#include "Module/VideoCodecCatalogue.h"
#include "qelcore/TraceRecorderTesting.h"

#include <algorithm>

namespace {

using framestest::ExportInProgress;
using framestest::kFrame25;
using framestest::NoThreads;

// Runs RequestMoreFrames directly on an export held by the fixture and checks both sides of it:
// the requests the simulated renderer recorded, and the exporter's own next frame, frames in
// flight and stop flag. A test sets its script and settings, calls StartRenderer, and may then
// overwrite exporter state to begin in the middle of an export. With NoThreads the requested
// frames stay in flight, so the counts can be compared exactly; the last test lets frames be
// delivered and written instead.
std::vector<int32_t> RequestedIndices(const hostsim::Renderer& r) {
    std::vector<int32_t> out;
    for (const hostsim::RenderRequest& q : r.Requests()) out.push_back(q.index);
    return out;
}

struct WindowCase {
    int32_t inFlight, queued, limit, next, end;
    std::vector<int32_t> requested;
};

// The number of new requests is limit - inFlight - queued, cut to the frames left before end. In
// the fourth case 4 - 2 - 1 leaves room for frame 5 alone; in the last there is room for 8, but
// only 17, 18 and 19 remain.
TEST(FrameRequests, RequestsFillTheWindowOfFramesInFlightAndQueued) {
    const WindowCase cases[] = {
        {3, 5, 8, 0, 20, {}},          // the window is full
        {0, 0, 4, 20, 20, {}},         // nothing left to request
        {0, 0, 4, 0, 20, {0, 1, 2, 3}},
        {2, 1, 4, 5, 20, {5}},
        {0, 0, 8, 17, 20, {17, 18, 19}},  // the end comes first
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "in flight " << c.inFlight << " queued " << c.queued << " limit " << c.limit);
        ExportInProgress e(NoThreads());
        e.Range(0, c.end, c.limit);
        e.StartRenderer();
        e.object->mNextFrameToRequest = c.next;
        e.object->mFramesInFlight = c.inFlight;
        // Only the number of queued entries matters here. Keys from 100 up lie outside the range,
        // so none of them is a frame that the call could request.
        for (int32_t i = 0; i < c.queued; ++i) e.object->mFrameQueue[100 + i].push({});
        EXPECT_EQ(e.object->RequestMoreFrames(), 0);
        EXPECT_EQ(RequestedIndices(*e.Renderer()), c.requested);
        EXPECT_EQ(e.object->mFramesInFlight, c.inFlight + int32_t(c.requested.size()));
        // One past the last request, or unchanged when the window let none through.
        EXPECT_EQ(e.object->mNextFrameToRequest, c.requested.empty() ? c.next : c.requested.back() + 1);
    }
}

// A run {first, length} in the script is a stretch of identical frames; requested is what should
// still reach the renderer.
struct RepeatCase {
    const char* what;
    std::map<int32_t, int32_t> runs;
    int32_t first, end;
    uint32_t callbackFormat;
    std::vector<int32_t> requested;
};

// Frames 0 to 2 of an export are requested singly, even inside a run. With {0, 5} the request for
// 3 therefore covers only the rest of the run, 3 and 4, and the next is 5; with {3, 5} it covers 3
// to 7 and the next is 8.
TEST(FrameRequests, RepeatCountsDecideHowManyFramesOneRequestCovers) {
    const RepeatCase cases[] = {
        {"the first three frames alone", {{0, 5}}, 0, 10, 0, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {"from the fourth frame on", {{3, 5}}, 0, 10, 0, {0, 1, 2, 3, 8, 9}},
        {"relative to the first frame", {{10, 5}}, 10, 20, 0, {10, 11, 12, 13, 15, 16, 17, 18, 19}},
        {"cut at the end", {{8, 5}}, 0, 10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"DV100 720p frames one by one", {{3, 5}}, 0, 10, kPW_DV100_720_NTSC, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::RenderScript script = NoThreads();
        script.runs = c.runs;
        ExportInProgress e(script);
        // A limit of 100 is more than the frames in any case, so a gap in the requests comes from
        // a repeat and not from a full window.
        e.Range(c.first, c.end, 100);
        if (c.callbackFormat) {
            e.object->mSettings.callbackPixelFormat = c.callbackFormat;
            e.object->mSettings.frameProcessing = 1;
        }
        e.StartRenderer();
        EXPECT_EQ(e.object->RequestMoreFrames(), 0);
        EXPECT_EQ(RequestedIndices(*e.Renderer()), c.requested);
        // A run that reaches past the range must not carry the counter with it: {8, 5} would lead
        // to 13, but the next frame stops at 10.
        EXPECT_EQ(e.object->mNextFrameToRequest, c.end);
    }
}

TEST(FrameRequests, AFailedRepeatQueryStopsTheExportWithAnError) {
    for (int32_t stored : {0, -1234}) {
        SCOPED_TRACE(stored);
        hostsim::RenderScript script = NoThreads();
        // The query for frame 2 fails with -7, after 0 and 1 have been requested. The -7 itself is
        // not what the caller gets.
        script.repeatQueryFails = {{2, -7}};
        ExportInProgress e(script);
        e.StartRenderer();
        e.object->mFirstError = stored;
        // A host failure is not a cancel: 3, or the error the callbacks stored.
        EXPECT_EQ(e.object->RequestMoreFrames(), stored != 0 ? stored : kZpResultError);
        EXPECT_EQ(e.object->mStop, 1);
        EXPECT_EQ(RequestedIndices(*e.Renderer()), (std::vector<int32_t>{0, 1}));  // still in flight
        EXPECT_EQ(e.object->mFramesInFlight, 2);
        EXPECT_EQ(e.object->RequestMoreFrames(), 0) << "nothing more once stopped";
    }
}

// Frame 0 is accepted and frame 1 refused with -5. The refused frame is neither counted as in
// flight nor stepped over, and unlike a failed repeat query the refusal leaves mStop at 0.
TEST(FrameRequests, ARefusedRequestIsReturnedWithTheGateOpen) {
    hostsim::RenderScript script = NoThreads();
    script.refuse = {{1, -5}};
    ExportInProgress e(script);
    e.StartRenderer();
    // Compared as a difference, so that blocks already open before the call do not count.
    const size_t openBefore = qelcore::testing::OpenTraceBlocks().size();
    EXPECT_EQ(e.object->RequestMoreFrames(), -5);
    EXPECT_TRUE(e.object->mRequestGate.IsOpen());
    EXPECT_EQ(e.object->mNextFrameToRequest, 1);
    EXPECT_EQ(e.object->mFramesInFlight, 1);
    EXPECT_EQ(e.object->mStop, 0);
    // Only the accepted request's block stays open, for its callback to close.
    EXPECT_EQ(qelcore::testing::OpenTraceBlocks().size(), openBefore + 1);
}

TEST(FrameRequests, ARequestForAFormatTheHostCannotRenderIsRefused) {
    ExportInProgress e(NoThreads());
    e.SetRenderFormat(qelmediatypes::kPixelFormat_Invalid);
    e.StartRenderer();
    EXPECT_EQ(e.object->RequestMoreFrames(), hostsim::Renderer::kUnsupportedFormat);
    EXPECT_EQ(e.object->mFramesInFlight, 0);
}

TEST(FrameRequests, ThePlainRecordCarriesTheSettingsAndTheFieldTypeOfEachRequest) {
    for (int32_t depth : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(depth);
        ExportInProgress e(NoThreads());
        e.Range(0, 2, 8);
        e.object->mSettings.bitDepthCode = depth;
        e.object->mSettings.pixelAspectNumerator = 10;
        e.object->mSettings.pixelAspectDenominator = 11;
        e.request.maximumRenderQuality = depth % 2;
        e.StartRenderer();
        e.host.Params().SetInt("CRVNVideoFieldType", 2);
        // Moving the end frame lets each call request exactly one frame. The field type changes
        // between the two calls, which shows that it is read for each request and not once at the
        // start.
        e.object->mEndFrame = 1;
        ASSERT_EQ(e.object->RequestMoreFrames(), 0);
        e.host.Params().SetInt("CRVNVideoFieldType", 1);
        e.object->mEndFrame = 2;
        ASSERT_EQ(e.object->RequestMoreFrames(), 0);

        const std::vector<hostsim::RenderRequest> requests = e.Renderer()->Requests();
        ASSERT_EQ(requests.size(), 2u);
        const FrameRenderRequestRecord& r = requests[0].record.request;
        EXPECT_FALSE(requests[0].colorManaged);
        EXPECT_EQ(requests[0].pixelFormats, std::vector<uint32_t>{framestest::Name("bgra")});
        EXPECT_EQ(requests[0].kind, 6);
        EXPECT_EQ(requests[1].frameTime, kFrame25);
        EXPECT_EQ(r.width, 32);
        EXPECT_EQ(r.height, 18);
        EXPECT_EQ(r.pixelAspectNumerator, 10);
        EXPECT_EQ(r.pixelAspectDenominator, 11);
        EXPECT_EQ(r.renderQuality, depth % 2 ? 4 : 3);
        EXPECT_EQ(r.renderQuality2, r.renderQuality);
        // Bit depth codes 3 and 5 switch compositing on black off; 0, 1, 2 and 4 leave it on.
        EXPECT_EQ(r.compositeOnBlack, depth == 3 || depth == 5 ? 0 : 1);
        EXPECT_EQ(r.fieldType, 2);
        EXPECT_EQ(requests[1].record.request.fieldType, 1);
        EXPECT_NE(requests[0].context, requests[1].context) << "each request its own trace block";
    }
}

struct ColorCase {
    const char* what;
    bool newColorManagement;
    bool selector17;
};

// Two sources feed the record. The colour space comes from the export request unless new colour
// management is on, which leaves it zero; the colour managed value is sent only when
// mColorManagedExportRequest is set, and is zero otherwise.
TEST(FrameRequests, ColorManagedRequestsCarryTheColorSpaceAndTheSelector17Value) {
    Wrenfield::sColorManagementSupported = true;
    const ColorCase cases[] = {
        {"selector 17", false, true},
        {"new colour management", true, true},
        {"selector 9: no value to send", false, false},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.what);
        GV::testing::SetNewColorManagementEnabled(c.newColorManagement);
        ExportInProgress e(NoThreads());
        e.SetCodec("apch");
        e.object->mSettings.deepColor = 1;
        e.Range(0, 1, 8);
        // Different fill bytes for the two fields, so that one copied into the other's place
        // shows. Checking bytes 0 and 15 below also catches a copy that is cut short.
        std::fill(std::begin(e.request.colorSpace), std::end(e.request.colorSpace), uint8_t(0x5A));
        std::fill(std::begin(e.selector17.colorManagedValue), std::end(e.selector17.colorManagedValue), uint8_t(0xC3));
        e.object->mColorManagedExportRequest = c.selector17 ? &e.request : nullptr;
        e.StartRenderer();
        ASSERT_EQ(e.object->RequestMoreFrames(), 0);
        const std::vector<hostsim::RenderRequest> requests = e.Renderer()->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].colorManaged);
        const ColorManagedFrameRenderRequestRecord& r = requests[0].record;
        EXPECT_EQ(r.colorSpace[0], c.newColorManagement ? 0 : 0x5A);
        EXPECT_EQ(r.colorSpace[15], c.newColorManagement ? 0 : 0x5A);
        EXPECT_EQ(r.colorManagedValue[0], c.selector17 ? 0xC3 : 0);
        EXPECT_EQ(r.colorManagedValue[15], c.selector17 ? 0xC3 : 0);
    }
    // The switch is global, so it is put back before the plain export below and the tests that
    // follow.
    GV::testing::SetNewColorManagementEnabled(false);

    ExportInProgress plain(NoThreads());
    // The same codec as above: without deepColor it is not enough for a colour managed request.
    plain.SetCodec("apch");  // without deep colour
    plain.StartRenderer();
    ASSERT_EQ(plain.object->RequestMoreFrames(), 0);
    EXPECT_FALSE(plain.Renderer()->Requests().at(0).colorManaged);
}

TEST(FrameRequests, AHostThatDeliversInsideTheRequestCallWorks) {
    hostsim::RenderScript script;
    script.threads = 1;
    script.deliverInsideRequest = true;
    ExportInProgress e(script);
    // Twelve frames through a window of 3, so the export finishes only if more requests follow as
    // frames are written.
    e.Range(0, 12, 3);
    e.StartRenderer();
    // Starts as a failure, so the 0 expected below has to come from WriteAll.
    zpResult result = -1;
    const std::vector<int32_t> written = e.WriteAll(result);
    EXPECT_EQ(result, 0);
    std::vector<int32_t> all(12);
    for (int32_t i = 0; i < 12; ++i) all[size_t(i)] = i;
    EXPECT_EQ(written, all);
    for (const hostsim::RenderRequest& r : e.Renderer()->Requests())
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_EQ(e.object->mFramesInFlight, 0);
    // One buffer for each of the 12 frames, all given back.
    EXPECT_EQ(e.Buffers().Disposed(), 12u);
}

}  // namespace
