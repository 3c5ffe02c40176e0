// The frame callback: statuses, early ends, repeat counts, the queue and the H.264 frame map,
// frame buffer disposal and the callback's entry from the host.
#include "Export/FramePipeline.h"
#include "support/ExportInProgress.h"
#include "KMX/KMX.h"
#include "Pixwold/Pixwold.h"
#include "qelcore/TraceRecorderTesting.h"

#include <stdexcept>

namespace {

using framestest::ExportInProgress;
using framestest::Name;
using framestest::NoThreads;

// Hands single frames to the export's frame callback on the test's own thread and reads back what
// the callback did to the export object. A delivery may file a queue entry, park a frame for the
// H.264 encoder, shorten the export, or store an error and set the stop flag. The buffer counters
// show whether each host buffer was disposed exactly once. Most tests deliver without having
// requested anything, so the count of frames in flight goes below zero. The application type is
// shared by the whole process and decides how an early end is treated.
constexpr int32_t kEndsEarly = kZpResultSequenceEndsEarly;

class FrameCallback : public ::testing::Test {
protected:
    // The renderer is held, so nothing arrives except what a test delivers. The range is frames 0
    // to 99 with at most 8 requests open.
    FrameCallback() : e(NoThreads()) {
        e.Range(0, 100, 8);
        e.StartRenderer();
        KMX::SetApplicationType(0);
    }
    // Some tests switch the application type to 1; setting it back here keeps that from reaching
    // the next test, even when an assertion ends one early.
    ~FrameCallback() override { KMX::SetApplicationType(0); }
    ExportInProgress e;
};

TEST_F(FrameCallback, AFrameIsFiledOnceUnderItsIndexAndEveryBufferIsDisposed) {
    void* first = e.MakeFrameBuffer(7, Name("bgra"));
    // The frame is looked up before delivery, because the callback disposes the handle.
    const GV::IVideoFrameRef firstFrame = QL::GetVideoFrameFromVixel(first);
    e.Deliver(7, 0, 1, first);
    e.Deliver(7, 0, 1, e.MakeFrameBuffer(7, Name("bgra")));
    EXPECT_EQ(e.QueuedIndices(), 1u);
    const Wrenfield::FrameQueueEntry entry = e.Queued(7);
    EXPECT_EQ(entry.frame.Get(), firstFrame.Get()) << "the first delivery stays";
    EXPECT_EQ(entry.frameIndex, 7);
    EXPECT_EQ(entry.repeatCount, 1);
    EXPECT_EQ(entry.sampleValue, 0u);
    EXPECT_EQ(entry.sampleFlags, 0);
    EXPECT_EQ(entry.newSample, 1);
    EXPECT_EQ(e.Buffers().Disposed(), 2u);
    EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
    // Nothing was requested, so the counter starts at 0 and two deliveries take it to -2, the
    // dropped duplicate included.
    EXPECT_EQ(e.object->mFramesInFlight, -2) << "each callback takes one off";
    EXPECT_TRUE(e.object->mRequestGate.IsOpen());
    EXPECT_EQ(e.object->mCallbacksInProgress, 0);
    // The queued frame keeps its pixels after its handle is gone.
    QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(entry.frame);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetPixelAddress()[3], 255);
}

TEST_F(FrameCallback, AFrameInAnotherFormatIsConvertedToTheCallbackFormat) {
    e.SetCodec("uyvy");
    e.object->mSettings.callbackPixelFormat = kPW_UYVY_422_8u_601;
    e.object->mSettings.frameProcessing = 1;
    e.Deliver(3, 0, 1, e.MakeFrameBuffer(3, Name("bgra")));
    e.Deliver(4, 0, 1, e.MakeFrameBuffer(4, Name("uyvy")));
    EXPECT_EQ(e.Queued(3).frame->GetPixelFormat(), qelmediatypes::LookupPixelFormat(Name("uyvy")))
        << "a callback format without a top byte: converted by the sample writer's conversion";
    EXPECT_EQ(e.Queued(4).frame->GetPixelFormat(), qelmediatypes::LookupPixelFormat(Name("uyvy")));

    e.object->mSettings.callbackPixelFormat = kPW_DV25_PAL;  // a top byte: converted here
    e.object->mSettings.frameProcessing = 1;
    e.Deliver(5, 0, 1, e.MakeFrameBuffer(5, Name("uyvy")));
    // A 32 x 18 picture cannot become a DV frame: the callback fails rather than file it.
    EXPECT_EQ(e.object->mFirstError.load(), 3);
    // The conversion comes before the filing, so a failed one leaves no entry for index 5.
    EXPECT_TRUE(e.object->mFrameQueue.find(5) == e.object->mFrameQueue.end());
}

TEST_F(FrameCallback, AProResFrameDeliveredCompressedIsQueuedAsDelivered) {
    e.SetCodec("apcn");
    e.object->mSettings.callbackPixelFormat = Wrenfield::CompressedFrameFormatName(FourCC("apcn"));
    e.object->mSettings.frameProcessing = 1;
    GV::IVideoFrameRef sample;
    // A sample of 100 bytes already in the compressed format, built by hand because it stands for
    // a frame that needs no conversion.
    ASSERT_EQ(QL::CreateCustomVideoFrame(sample, qelmediatypes::LookupPixelFormat(Name("@pcn")), 32, 18, 100, {1, 1},
                                         {}),
              0);
    e.Deliver(4, 0, 1, e.Buffers().Issue(sample));
    // The pointers are compared, so a copy or a second compression of the sample would fail here.
    EXPECT_EQ(e.Queued(4).frame.Get(), sample.Get());

    // Not yet compressed: the compressor's frame takes its place (none until it is built).
    e.Deliver(5, 0, 1, e.MakeFrameBuffer(5, Name("uyv7")));
    // The index shows that an entry was filed, although the next check finds no frame in it.
    EXPECT_EQ(e.Queued(5).frameIndex, 5);
    EXPECT_FALSE(e.Queued(5).frame);
}

struct RepeatCase {
    int32_t index, delivered, end, filed;
};

TEST_F(FrameCallback, TheDeliveredRepeatCountIsClampedBeforeItIsFiled) {
    // The count is cut to the frames left and raised to at least 1. For index 98 with end 100
    // there are 100 - 98 = 2 left, so 5 becomes 2; 0 and -3 become 1. Index 1 is filed with 1
    // although 99 frames remain.
    const RepeatCase cases[] = {
        {1, 4, 100, 1},   // the second frame of the export
        {3, 4, 100, 4},
        {98, 5, 100, 2},  // cut at the end
        {10, 0, 100, 1},
        {11, -3, 100, 1},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.index);
        e.object->mEndFrame = c.end;
        // Each row uses an index of its own, since a second delivery of an index would leave the
        // first entry in place.
        e.Deliver(c.index, 0, c.delivered, e.MakeFrameBuffer(c.index, Name("bgra")));
        EXPECT_EQ(e.Queued(c.index).repeatCount, c.filed);
    }
}

TEST_F(FrameCallback, AnEarlyEndUnderTheBatchEncoderShortensTheExportAndItsAudio) {
    KMX::SetApplicationType(1);
    e.object->mSettings.hasAudio = 1;
    e.object->mSettings.sampleRate = 48000;
    // 100 frames at 25 a second last 4 seconds, which is 192000 samples.
    e.object->mAudioEnd = 4 * 48000;  // 100 frames at 25 fps
    // An end at 120 lies past the current end of 100 and changes nothing.
    e.Deliver(120, kEndsEarly, 1, nullptr);
    EXPECT_EQ(e.object->GetEndFrameIndex(), 100);
    e.Deliver(50, kEndsEarly, 1, nullptr);
    EXPECT_EQ(e.object->GetEndFrameIndex(), 50);
    // The audio end follows the video end: 50 frames are 2 seconds, so 96000 samples.
    EXPECT_EQ(e.object->GetAudioEndSample(), 2 * 48000);
    e.Deliver(60, kEndsEarly, 1, nullptr);
    EXPECT_EQ(e.object->GetEndFrameIndex(), 50) << "never raised again";
    EXPECT_EQ(e.object->GetAudioEndSample(), 2 * 48000);
    EXPECT_EQ(e.QueuedIndices(), 0u);
    EXPECT_EQ(e.object->mFirstError, 0);
    EXPECT_EQ(e.object->mStop, 0);

    // Under the editing host the same status is a failure.
    KMX::SetApplicationType(0);
    e.Deliver(40, kEndsEarly, 1, nullptr);
    EXPECT_EQ(e.object->mFirstError, kEndsEarly);
    EXPECT_EQ(e.object->mStop, 1);
    // As a failure, the status at index 40 no longer moves the end, which stays at 50.
    EXPECT_EQ(e.object->GetEndFrameIndex(), 50);
}

// A frame whose library throws when asked for its format.
class ThrowingFrame final : public GV::IVideoFrame {
public:
    void AddRefCount() const override { ++mCount; }
    void ReleaseRefCount() const override {
        // The frame deletes itself when its last reference goes. The destructor is private, so it
        // has to be made with new and held through references.
        if (--mCount == 0) delete this;
    }
    // The exception leaves from here when the callback asks for the format in order to convert the
    // frame.
    qelmediatypes::PixelFormat GetPixelFormat() const override { throw std::runtime_error("no format"); }
    uint32_t GetWidth() const override { return 32; }
    uint32_t GetHeight() const override { return 18; }
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const override { return {}; }
    qelmediatypes::color::ColorSpace GetColorSpace() const override { return {}; }
    void* QueryInterface(QL::FrameInterface) const override { return nullptr; }

private:
    ~ThrowingFrame() override = default;
    // Mutable because the counting methods are const. A plain integer is enough, as the test
    // delivers on a single thread.
    mutable int32_t mCount = 0;
};

TEST_F(FrameCallback, TheLatestFailureIsTheExportsErrorAndAnExceptionIsError3) {
    e.Deliver(1, -11, 1, nullptr);
    EXPECT_EQ(e.object->mFirstError, -11);
    EXPECT_EQ(e.object->mStop, 1);
    e.Deliver(2, -22, 1, nullptr);
    EXPECT_EQ(e.object->mFirstError, -22) << "a later failure replaces the stored one";
    // With application type 0 an early end is stored as an error only while none is stored; -22 is
    // already there, so it stays.
    e.Deliver(3, kEndsEarly, 1, nullptr);
    EXPECT_EQ(e.object->mFirstError, -22) << "an early end does not";

    // A second export is used because the first already holds -22 and has its stop flag set.
    ExportInProgress f(NoThreads());
    f.StartRenderer();
    // A callback format that differs from the frame's makes the callback ask for the frame's
    // format, which is where it throws.
    f.object->mSettings.callbackPixelFormat = kPW_DV25_PAL;
    f.object->mSettings.frameProcessing = 1;
    void* throwing = f.Buffers().Issue(GV::IVideoFrameRef(new ThrowingFrame));
    f.Deliver(4, 0, 1, throwing);
    EXPECT_EQ(f.object->mFirstError, kZpResultError);
    EXPECT_EQ(f.object->mStop, 1);
    EXPECT_EQ(f.Buffers().Disposed(), 1u) << "disposed on the way out";
    EXPECT_EQ(f.object->mCallbacksInProgress, 0);
    EXPECT_EQ(f.object->mFramesInFlight, -1);
}

TEST_F(FrameCallback, OnceStoppedFramesAreDisposedAndNotFiled) {
    e.object->mStop = 1;
    // Closed beforehand, so that finding the gate open afterwards proves the callback opens it
    // even for a stopped export. Otherwise a thread waiting at the gate could stay there.
    e.object->mRequestGate.Close();
    e.Deliver(5, 0, 1, e.MakeFrameBuffer(5, Name("bgra")));
    EXPECT_EQ(e.QueuedIndices(), 0u);
    EXPECT_EQ(e.Buffers().Disposed(), 1u);
    EXPECT_TRUE(e.object->mRequestGate.IsOpen());
    EXPECT_EQ(e.object->mFirstError, 0);
}

TEST_F(FrameCallback, AStatusWithoutAFrameBufferIsFiledEmpty) {
    e.Deliver(6, 0, 1, nullptr);
    EXPECT_EQ(e.QueuedIndices(), 1u);
    // Status 0 without a buffer is no error on this path: the entry exists, but holds no frame.
    // The H.264 path treats the same delivery as error 3.
    EXPECT_FALSE(e.Queued(6).frame);
    EXPECT_EQ(e.object->mFirstError, 0);
}

TEST_F(FrameCallback, H264FramesAreParkedForTheEncoderInItsInputFormat) {
    e.SetCodec("avc1");
    // This is the format the encoder takes; the frames below come as 'bgra' and must be converted
    // before they are parked.
    e.SetRenderFormat(Name("i427"));
    e.Deliver(3, 0, 2, e.MakeFrameBuffer(3, Name("bgra")));
    e.Deliver(3, 0, 2, e.MakeFrameBuffer(3, Name("bgra")));  // a second delivery of the same index
    EXPECT_EQ(e.QueuedIndices(), 0u);
    EXPECT_EQ(e.object->mFramesInFlight, 0) << "the encoder feed takes H.264 frames off";
    ASSERT_EQ(e.object->mH26xFrames.size(), 1u);
    const Wrenfield::H26xFrameEntry parked = e.object->mH26xFrames.at(3);
    EXPECT_EQ(parked.repeatCount, 2);
    EXPECT_EQ(QL::GetVixelPixelFormat(parked.frameBuffer), qelmediatypes::LookupPixelFormat(Name("i427")));
    // Both delivered buffers are gone; what is parked is a separate converted buffer, not the
    // host's.
    EXPECT_EQ(e.Buffers().Disposed(), 2u);
    EXPECT_EQ(QL::testing::LiveVixelCount(), 1u) << "the duplicate's parked buffer is disposed too";
    // The map holds a bare handle that the encoder would normally take, so the test disposes it
    // after its last use.
    EXPECT_EQ(e.object->mVixelSuite->DisposeFrameBuffer(parked.frameBuffer), 0);

    // A delivery without a frame leaves the encoder nothing: the export stops with 3.
    e.Deliver(4, 0, 1, nullptr);
    EXPECT_EQ(e.object->mH26xFrames.count(4), 0u);
    EXPECT_EQ(e.object->mFirstError, kZpResultError);
    EXPECT_EQ(e.object->mStop, 1);
}

TEST_F(FrameCallback, ACallbackForAnExportThatIsGoneDoesNothing) {
    // The ID has to be read while the object still exists; it is all the callback gets to find the
    // export by.
    const uint64_t gone = e.object->GetWeakID();
    void* buffer = e.MakeFrameBuffer(1, Name("bgra"));
    e.object = Wrenfield::Wrenfield::Reference();  // the export has ended
    SequenceRender_GetFrameReturnRec answer{0, 0, 1};
    // The entry is called directly with the stored ID. It finds no export for it and returns
    // without touching the buffer, so one stays outstanding.
    Wrenfield::Wrenfield::AsyncGetFrameCallbackThunk(0, gone, framestest::kFrame25, buffer, &answer);
    // The buffer is the host's to clean up.
    EXPECT_EQ(e.Buffers().Outstanding(), 1u);
    EXPECT_EQ(e.Buffers().BadDisposes(), 0u);
}

TEST_F(FrameCallback, TraceBlocksOpenWithTheRequestAndCloseWithItsCallback) {
    EXPECT_EQ(qelcore::testing::TraceBlockProviderLevel(Wrenfield::kGetFrameCallbackBlockProvider), 60);
    EXPECT_EQ(qelcore::testing::TraceBlockProviderLevel(Wrenfield::kHostFrameRenderBlockProvider), 60);
    EXPECT_EQ(qelcore::testing::TraceBlockProviderLevel(Wrenfield::kMakeProResCompressedFrameBlockProvider), 60);
    EXPECT_EQ(qelcore::testing::TraceBlockProviderLevel(Wrenfield::kPreProcessProResFrameBlockProvider), 60);

    using qelcore::testing::ClosedTraceBlockCount;
    // The recorder may already hold blocks, so the checks below compare against these starting
    // counts.
    const size_t openBefore = qelcore::testing::OpenTraceBlocks().size();
    const size_t callbacksBefore = ClosedTraceBlockCount(Wrenfield::kGetFrameCallbackBlockProvider);
    const size_t requestsBefore = ClosedTraceBlockCount(Wrenfield::kHostFrameRenderBlockProvider);
    ASSERT_EQ(e.object->RequestMoreFrames(), 0);
    std::vector<qelcore::testing::TraceBlock> open = qelcore::testing::OpenTraceBlocks();
    // One block opens for each request, and the request window set by the fixture is 8.
    ASSERT_EQ(open.size(), openBefore + 8);
    const qelcore::testing::TraceBlock& third = open[openBefore + 2];
    EXPECT_EQ(third.provider, Wrenfield::kHostFrameRenderBlockProvider);
    EXPECT_EQ(third.name, "HostFrameRender");
    // The blocks are numbered from 0 in request order, so the third carries 2.
    EXPECT_EQ(third.number, 2);
    // Until now the renderer was held and no callback ran, which is why all eight request blocks
    // were still open.
    e.Renderer()->Resume();
    ASSERT_TRUE(e.Renderer()->WaitUntilIdle(std::chrono::seconds(30)));
    EXPECT_EQ(qelcore::testing::OpenTraceBlocks().size(), openBefore);
    EXPECT_EQ(ClosedTraceBlockCount(Wrenfield::kGetFrameCallbackBlockProvider), callbacksBefore + 8);
    EXPECT_EQ(ClosedTraceBlockCount(Wrenfield::kHostFrameRenderBlockProvider), requestsBefore + 8);
}

}  // namespace
