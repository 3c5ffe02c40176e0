// The frame pipeline with the host's render threads: out-of-order delivery on many threads,
// early ends and failures racing one another, and a cancel while frames are in flight.
#include "support/ExportInProgress.h"
#include "KMX/KMX.h"

#include <algorithm>
#include <latch>
#include <thread>

namespace {

using framestest::ExportInProgress;
using framestest::Name;

// Runs the frame pipeline against a scripted renderer that answers from several threads. A script
// sets the render times, failures, early end and repeats; the export then requests frames within
// its window, callbacks file them by index, and the write loop takes them in order. Counters may
// be checked only after waiting for the callbacks or for the renderer, because a callback can
// still be running when the write loop returns. Live frame counts are compared only after the
// export object has been dropped.
std::vector<int32_t> Indices(int32_t first, int32_t end) {
    std::vector<int32_t> out;
    for (int32_t i = first; i < end; ++i) out.push_back(i);
    return out;
}

// Render times that vary from frame to frame, the same in every run.
std::map<int32_t, std::chrono::microseconds> ScatteredRenderTimes(int32_t count) {
    std::map<int32_t, std::chrono::microseconds> times;
    uint32_t x = 12345;
    for (int32_t i = 0; i < count; ++i) {
        // A fixed seed and unsigned arithmetic, which wraps, give the same times in every run. The
        // first step makes x 3554416254; shifted by 16 that is 54236, and modulo 400 it gives
        // frame 0 a time of 236 microseconds.
        x = x * 1103515245u + 12345u;
        times[i] = std::chrono::microseconds((x >> 16) % 400);
    }
    return times;
}

TEST(FramePipelineThreads, FramesDeliveredOutOfOrderAreWrittenInIndexOrder) {
    // Taken outside the inner block, so the final count is compared after the export and all it
    // holds are destroyed.
    const size_t liveFramesBefore = QL::testing::LiveVideoFrameCount();
    {
        hostsim::RenderScript script;
        script.threads = 8;
        script.newestFirst = true;
        script.renderTime = ScatteredRenderTimes(240);
        // Frame 40 stands for six frames, 40 to 45, and frame 100 for three.
        script.runs = {{40, 6}, {100, 3}};
        ExportInProgress e(script);
        e.Range(0, 240, 12);
        e.StartRenderer();

        zpResult result = -1;
        const std::vector<int32_t> written = e.WriteAll(result);
        EXPECT_EQ(result, 0);
        std::vector<int32_t> expected = Indices(0, 240);
        // Drops 41 to 45 and 101 to 102, the repeats behind the two runs, which leaves 233 of the
        // 240 indices.
        std::erase_if(expected, [](int32_t i) { return (i > 40 && i < 46) || (i > 100 && i < 103); });
        EXPECT_EQ(written, expected) << "runs of identical frames are written once";

        hostsim::Renderer& r = *e.Renderer();
        const std::vector<int32_t> order = r.DeliveryOrder();
        // Without this check the test could pass on a renderer that happened to deliver in order.
        EXPECT_FALSE(std::is_sorted(order.begin(), order.end())) << "the host delivered out of order";
        EXPECT_LE(r.MostOutstanding(), 12u) << "the request window was exceeded";
        EXPECT_GE(r.MostOutstanding(), 2u);
        // The last frame can be written before its callback has finished counting, so the counters
        // below need this wait.
        ASSERT_TRUE(e.WaitForCallbacks());
        EXPECT_EQ(e.object->mFramesInFlight, 0);
        EXPECT_EQ(e.Buffers().Issued(), expected.size());
        EXPECT_EQ(e.Buffers().Disposed(), expected.size());
        EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
    }
    EXPECT_EQ(QL::testing::LiveVideoFrameCount(), liveFramesBefore) << "no frame is left behind";
}

TEST(FramePipelineThreads, TwoEarlyEndsAtOnceLeaveTheLowerIndex) {
    KMX::SetApplicationType(1);
    hostsim::RenderScript script;
    script.threads = 1;
    // The renderer is held, so the two threads below are the only source of callbacks.
    script.held = true;
    ExportInProgress e(script);
    e.Range(0, 100, 8);
    e.StartRenderer();
    e.object->mSettings.hasAudio = 1;
    e.object->mSettings.sampleRate = 48000;
    for (int round = 0; round < 200; ++round) {
        // An early end never raises the end again, so both values must be put back before each
        // round.
        e.object->mEndFrame = 100;
        e.object->mAudioEnd = 4 * 48000;
        // Both threads wait here for each other, so that their callbacks run as close together as
        // possible.
        std::latch start(2);
        // The lower index changes thread from round to round, so neither starting order is
        // favoured.
        const int32_t a = round % 2 ? 50 : 60, b = round % 2 ? 60 : 50;
        std::thread first([&] {
            start.arrive_and_wait();
            e.Deliver(a, kZpResultSequenceEndsEarly, 1, nullptr);
        });
        std::thread second([&] {
            start.arrive_and_wait();
            e.Deliver(b, kZpResultSequenceEndsEarly, 1, nullptr);
        });
        first.join();
        second.join();
        ASSERT_EQ(e.object->GetEndFrameIndex(), 50) << "round " << round;
        // The audio has to match the lower end as well: 50 frames at 25 a second are 96000
        // samples, where 60 would give 115200.
        ASSERT_EQ(e.object->GetAudioEndSample(), 2 * 48000) << "round " << round;
    }
    EXPECT_EQ(e.object->mFirstError, 0);
    KMX::SetApplicationType(0);
}

TEST(FramePipelineThreads, AnEarlyEndFromTheRendererEndsTheExportThere) {
    KMX::SetApplicationType(1);
    hostsim::RenderScript script;
    script.threads = 6;
    script.newestFirst = true;
    // Newer frames are rendered first, so an early end may come from an index above 37 before 37
    // itself answers; the lowest one has to win.
    script.endsAt = 37;
    script.renderTime = ScatteredRenderTimes(60);
    ExportInProgress e(script);
    e.Range(0, 60, 10);
    e.StartRenderer();
    zpResult result = -1;
    EXPECT_EQ(e.WriteAll(result), Indices(0, 37));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(e.object->GetEndFrameIndex(), 37);
    EXPECT_EQ(e.object->mFirstError, 0);
    ASSERT_TRUE(e.WaitForCallbacks());
    EXPECT_EQ(e.Buffers().Outstanding(), 0u);
    KMX::SetApplicationType(0);
}

TEST(FramePipelineThreads, RenderFailuresOnManyThreadsStopTheExportWithOneOfThem) {
    hostsim::RenderScript script;
    script.threads = 8;
    script.together = 4;  // the failing frames' callbacks meet
    script.status = {{20, -20}, {21, -21}, {22, -22}, {23, -23}};
    for (int32_t i = 0; i < 20; ++i) script.renderTime[i] = std::chrono::microseconds(0);
    // These frames take 2 milliseconds, which gives the four failures time to arrive first.
    for (int32_t i = 24; i < 40; ++i) script.renderTime[i] = std::chrono::milliseconds(2);
    ExportInProgress e(script);
    // The range starts at the first failing frame, and a window of 16 covers all four of them at
    // once.
    e.Range(20, 80, 16);
    e.StartRenderer();
    zpResult result = 0;
    e.WriteAll(result);
    // Which failure is seen depends on thread timing, and a later one replaces the stored one, so
    // the result and the stored error may differ.
    EXPECT_TRUE(result == -20 || result == -21 || result == -22 || result == -23) << result;
    EXPECT_EQ(e.object->mStop, 1);
    ASSERT_TRUE(e.WaitForCallbacks());
    e.Renderer()->Release();
    EXPECT_TRUE(e.object->mFirstError == -20 || e.object->mFirstError == -21 || e.object->mFirstError == -22 ||
                e.object->mFirstError == -23);
    EXPECT_EQ(e.Buffers().Outstanding(), 0u);
    EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
}

TEST(FramePipelineThreads, ACancelWithFramesInFlightLeavesNothingBehind) {
    const size_t liveFramesBefore = QL::testing::LiveVideoFrameCount();
    hostsim::RenderScript script;
    script.threads = 8;
    for (int32_t i = 0; i < 64; ++i) script.renderTime[i] = std::chrono::microseconds(300);
    ExportInProgress e(script);
    e.Range(0, 64, 32);
    e.StartRenderer();
    // Requests a full window of 32 frames directly, without a write loop to take them.
    ASSERT_EQ(e.object->RequestMoreFrames(), 0);
    // The host's progress answered "cancel": the write loop stops, the export waits for the
    // callbacks running, then releases the renderer, which drops what is still queued.
    e.object->mStop = 1;
    ASSERT_TRUE(e.WaitForCallbacks());
    hostsim::Renderer& r = *e.Renderer();
    // Released only after the wait, so that no callback is still running in the export.
    ASSERT_EQ(e.object->mSequenceRenderSuite->ReleaseVideoRenderer(e.request.exporterID, e.rendererID), 0);
    EXPECT_TRUE(r.Released());
    // Each of the 32 requests ends one way or the other: delivered before the release, or dropped
    // by it.
    EXPECT_EQ(r.Delivered() + r.Cancelled(), 32u);
    EXPECT_EQ(e.Buffers().Disposed(), e.Buffers().Issued());
    EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
    // Callbacks that see the stop flag dispose their frame without filing it, so fewer may be
    // queued than were delivered.
    EXPECT_LE(e.QueuedIndices(), r.Delivered()) << "only what arrived before the cancel is filed";
    // The queue still owns the frames filed before the cancel; dropping the export frees them,
    // which the last count needs.
    e.object = Wrenfield::Wrenfield::Reference();
    EXPECT_EQ(QL::testing::LiveVideoFrameCount(), liveFramesBefore);
}

TEST(FramePipelineThreads, FramesThatArriveAfterTheExportIsGoneTouchNothing) {
    hostsim::RenderScript script;
    script.threads = 4;
    for (int32_t i = 0; i < 16; ++i) script.renderTime[i] = std::chrono::microseconds(200);
    ExportInProgress e(script);
    e.Range(0, 16, 16);
    e.StartRenderer();
    ASSERT_EQ(e.object->RequestMoreFrames(), 0);
    e.object = Wrenfield::Wrenfield::Reference();  // gone while the renderer still delivers
    hostsim::Renderer& r = *e.Renderer();
    ASSERT_TRUE(r.WaitUntilIdle(std::chrono::seconds(30)));
    // The renderer outlives the export and still delivers all 16. How many find the object alive
    // varies, so only the sum of disposed and outstanding buffers is fixed.
    EXPECT_EQ(r.Delivered(), 16u);
    // Whatever arrived after the object was gone stays with the host, which cleans it up.
    EXPECT_EQ(e.Buffers().Disposed() + e.Buffers().Outstanding(), 16u);
    EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
}

}  // namespace
