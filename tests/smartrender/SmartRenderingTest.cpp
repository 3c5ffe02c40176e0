// Smart rendering inside the plug-in: which exports ask the host for segments, how they are
// registered and checked, and how their frames are requested and filed.
#include "Module/DebugSettings.h"
#include "Export/SmartRendering.h"
#include "ZpSuiteCache.h"
#include "support/ExportInProgress.h"
#include "support/MovieCheck.h"
#include "support/ProcessState.h"

#include "KMX/KMX.h"
#include "Pallant/Testing.h"
#include "qelcore/Testing.h"
#include "qelcore/Trace.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using framestest::kFrame25;
using Delivery = hostsim::ExportHost::SegmentDelivery;

// Must match the default size that Movie gives ffmpeg, since Prepare sets the export to these
// dimensions.
constexpr uint32_t kWidth = 64, kHeight = 32;

// The fixture joins a simulated host and an exporter object, both held by x, with real movies
// encoded by ffmpeg. A test encodes its clips, calls Prepare, changes what it is about, and only
// then calls SegmentsAfterInit. The host keeps its logs for the whole test, so tests that loop
// compare counts taken before and after.
class SmartRenderingTest : public scrivel_test::MovieTest {
protected:
    // The segment suites come through the process's suite cache, as after a start-up.
    void SetUp() override {
        scrivel_test::MovieTest::SetUp();
        SetBasicSuite(x.host.BasicSuite());
    }

    // A movie of `frames` frames of kWidth x kHeight at 25 frames a second that ffmpeg encodes.
    std::shared_ptr<const hostsim::SourceMovie> Movie(const std::string& encoder, int frames = 4,
                                                      const std::string& size = "64x32") {
        // The counter keeps the names apart, source0.mov, source1.mov and so on, so a second clip
        // does not overwrite a first one that is still in use.
        const std::string path = PathOf("source" + std::to_string(mMovies++) + ".mov");
        // The encoder text is pasted into the command as it is, since it holds several options.
        // Standard error is joined to the output so that a failing ffmpeg explains itself in the
        // message below.
        const auto r = scrivel_test::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size +
                                                ":rate=25 -frames:v " + std::to_string(frames) + " " + encoder + " '" +
                                                path + "' 2>&1");
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failure the caller may therefore receive a null movie.
        EXPECT_EQ(r.status, 0) << r.out;
        std::string why;
        auto movie = hostsim::SourceMovie::Open(path, why);
        EXPECT_TRUE(movie) << why;
        return movie;
    }
    std::shared_ptr<const hostsim::SourceMovie> ProResHQ(int frames = 4) {
        return Movie("-pix_fmt yuv422p10le -c:v prores_ks -profile:v 3", frames);
    }

    // The export of `code` at kWidth x kHeight, 25p, over a sequence of the movies.
    void Prepare(const char (&code)[5], const std::vector<std::shared_ptr<const hostsim::SourceMovie>>& movies,
                 int32_t bitDepthCode = 2) {
        // The size goes both into the host's parameters and into the exporter's own settings, and
        // the two have to agree. A test that wants another size changes both after this call,
        // because Prepare sets them to 64 x 32 again.
        x.SetCodec(code);
        hostsim::ParamStore& params = x.host.Params();
        params.SetInt("CRVNVideoWidth", int32_t(kWidth));
        params.SetInt("CRVNVideoHeight", int32_t(kHeight));
        params.SetInt("CRVNVideoFieldType", 0);
        Wrenfield::ExportSettings& s = x.object->mSettings;
        s.width = int32_t(kWidth);
        s.height = int32_t(kHeight);
        s.bitDepthCode = bitDepthCode;
        s.frameProcessing = 1;  // frames the host renders are compressed here
        x.request.timelineID = x.host.Export().timeline.timelineID;
        x.host.Export().SetSourceMovies(movies);
        x.host.Export().smartRendering = true;
        // Has to follow SetSourceMovies, since the end of the range is the frame count of the
        // movies just set.
        x.Range(0, int32_t(x.host.Export().SourceFrameCount()), 64);
    }
    // Returns the length of the whole segment list. Tests that initialise the same object again
    // clear mSegments first when it may still hold entries, so that the count belongs to the
    // latest call.
    size_t SegmentsAfterInit() {
        x.object->InitSmartRendering();
        return x.object->mSegments.size();
    }
    // Requests every frame and waits until each is filed (or the stop flag is set).
    zpResult RequestAll() {
        // The renderer has to run before frames are requested, because frames outside a segment
        // are rendered by it.
        x.StartRenderer();
        const zpResult result = x.object->RequestMoreFrames();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Frames start at 0, so mEndFrame is also the number of frames to wait for. The deadline
        // of 30 seconds ends the wait without an error, so callers check the queue or the stop
        // flag themselves.
        while (x.QueuedIndices() < size_t(x.object->mEndFrame) && !x.object->mStop &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return result;
    }
    // Reads one row only. For a compressed frame that row is the complete stored sample, which is
    // what the tests compare; a picture of several rows would give just its first. Without memory
    // access the result is empty.
    static std::vector<uint8_t> BytesOf(const GV::IVideoFrameRef& frame) {
        const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        if (!memory) return {};
        return {memory->GetPixelAddress(), memory->GetPixelAddress() + memory->GetRowBytes()};
    }

    // A new exporter object on the same host, as ExportInProgress makes its first.
    void Renew() {
        // The host and its logs live on while the exporter is replaced, so the renderers of the
        // old object are released before it goes.
        x.host.Export().ReleaseRenderers();
        x.object = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        x.object->AcquireSuites(x.host.StdParams());
        x.object->mExportRequest = &x.request;
        Wrenfield::ExportSettings& s = x.object->mSettings;
        s.hasVideo = 1;
        s.frameDuration = kFrame25;
        s.pixelAspectNumerator = s.pixelAspectDenominator = 1;
        x.SetRenderFormat(framestest::Name("bgra"));
    }

    framestest::ExportInProgress x;
    int mMovies = 0;
};

TEST_F(SmartRenderingTest, OnlyItsCodecsOnAnyHostButTheBatchEncoderAskForSegments) {
    const auto movie = ProResHQ();
    struct Case {
        const char* name;
        char code[5];
        int32_t applicationType;
        const char* disabled;
        bool asks;
    };
    const Case cases[] = {
        {"ProRes 422 HQ", "apch", 0, nullptr, true},
        {"disabled setting false", "apch", 0, "false", true},
        {"uncompressed output", "v210", 0, nullptr, false},
        {"the batch encoder", "apch", 1, nullptr, false},
        {"disabled setting true", "apch", 0, "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        // Clears the setting that an earlier case stored. Without it the "false" of the second
        // case would still be there for the third.
        qelcore::testing::ClearDebugDatabase();
        KMX::SetApplicationType(c.applicationType);
        // A null entry leaves the setting absent, which must act like "false": segments are still
        // asked for.
        if (c.disabled) qelcore::debug::DebugDatabase::Get().SetEntry(Wrenfield::kDebugSmartRenderingDisabled, c.disabled);
        // The host's log grows over the cases, so only the difference to this count belongs to the
        // current one.
        const size_t asked = x.host.Export().VideoSegmentAcquisitions().size();
        char code[5];
        std::memcpy(code, c.code, 5);
        Prepare(code, {movie});
        const size_t segments = SegmentsAfterInit();
        EXPECT_EQ(x.host.Export().VideoSegmentAcquisitions().size() - asked, c.asks ? 1u : 0u);
        EXPECT_EQ(segments, c.asks ? 1u : 0u);
        // The tag shows whether smart rendering is on: it names the compressed format when a
        // segment was taken and stays invalid otherwise.
        EXPECT_EQ(x.object->mSmartRenderTag,
                  c.asks ? qelmediatypes::PixelFormatName("@pch") : qelmediatypes::kPixelFormat_Invalid);
    }
}

TEST_F(SmartRenderingTest, TheSegmentListKindAndColourManagementChooseTheSlots) {
    const auto movie = ProResHQ();
    struct Case {
        int32_t newerList;
        uint8_t deepColor;
        int32_t acquireSlot, registerSlot;
        bool colorSpace;
    };
    // The list kind alone picks the acquire slot, 1 for the newer list and 0 for the older. The
    // register slot depends on both values: deep colour moves it from 0 to 3 with the newer list
    // and from 1 to 4 with the older, and brings a colour space along.
    for (const Case& c : {Case{1, 0, 1, 0, false}, Case{0, 0, 0, 1, false}, Case{1, 1, 1, 3, true},
                          Case{0, 1, 0, 4, true}}) {
        SCOPED_TRACE(testing::Message() << "list " << c.newerList << ", deep colour " << int(c.deepColor));
        hostsim::ExportHost& e = x.host.Export();
        // Set before the exporter is initialised, which is when it chooses its slots by this
        // value.
        e.exportInfo[kExportInfoSegmentListKind] = c.newerList;
        Prepare("apch", {movie});
        x.object->mSettings.deepColor = c.deepColor;
        x.object->mSegments.clear();
        const size_t before = e.SegmentRegistrations().size();
        EXPECT_EQ(SegmentsAfterInit(), 1u);
        ASSERT_EQ(e.SegmentRegistrations().size(), before + 1);
        const auto r = e.SegmentRegistrations().back();
        EXPECT_EQ(e.VideoSegmentAcquisitions().back(), c.acquireSlot);
        EXPECT_EQ(r.slot, c.registerSlot);
        EXPECT_EQ(r.withColorSpace, c.colorSpace);
        EXPECT_EQ(r.frameDuration, kFrame25);
        EXPECT_EQ(r.pixelFormat, qelmediatypes::PixelFormatName("@pch"));
    }
}

// The colour space registered is selector 17's; selector 9, which has no colour-managed
// record, registers a nil one.
TEST_F(SmartRenderingTest, OnlySelector17RegistersItsColourSpace) {
    const auto movie = ProResHQ();
    Prepare("apch", {movie});
    x.object->mSettings.deepColor = 1;
    // Fills the colour space with 1, 2, 3 and so on, so that it cannot be mistaken for the nil
    // one, which is all zeros.
    for (size_t i = 0; i < sizeof x.request.colorSpace; ++i) x.request.colorSpace[i] = uint8_t(i + 1);
    std::array<uint8_t, 16> given{}, nil{};
    std::memcpy(given.data(), x.request.colorSpace, given.size());
    for (const bool selector17 : {false, true}) {
        SCOPED_TRACE(selector17 ? "selector 17" : "selector 9");
        x.object->mColorManagedExportRequest = selector17 ? &x.request : nullptr;
        x.object->mSegments.clear();
        EXPECT_EQ(SegmentsAfterInit(), 1u);
        const auto r = x.host.Export().SegmentRegistrations().back();
        // The record has a place for a colour space in both rounds, because deep colour is on.
        // Only its content differs.
        ASSERT_TRUE(r.withColorSpace);
        EXPECT_EQ(r.colorSpace, selector17 ? given : nil);
    }
}

// A failed enumeration turns pass-through off; otherwise the trace tells whether any clip
// passes through.
TEST_F(SmartRenderingTest, TheOutcomeIsTraced) {
    const auto movie = ProResHQ();
    struct Case {
        const char* code;
        zpResult enumeration;
        size_t segments;
        const char* says;
    };
    // The movie is ProRes 422 HQ. The third case exports "apcn", so its enumeration succeeds but
    // no clip matches, which must be told apart from the error of the first case.
    const Case cases[] = {
        {"apch", -1, 0, "QuickTime smart rendering initialization error.\r\n"},
        {"apch", 0, 1, "QuickTime smart rendering enabled for 1 clip(s).\r\n"},
        {"apcn", 0, 0, "QuickTime smart rendering disabled.\r\n"},
    };
    qelcore::debug::SetTraceLevel("SmartRendering", 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Renew();
        char code[5];
        // Prepare takes an array of exactly five characters, so the four letters and the closing
        // zero are copied out of the pointer.
        std::memcpy(code, c.code, 5);
        Prepare(code, {movie});
        x.host.Export().videoSegmentsResult = c.enumeration;
        // Cleared after Prepare, so that the single line expected below can only come from the
        // initialisation.
        qelcore::testing::ClearTraceLines();
        EXPECT_EQ(SegmentsAfterInit(), c.segments);
        EXPECT_EQ(x.object->mSmartRenderTag == qelmediatypes::kPixelFormat_Invalid, c.segments == 0);
        const auto lines = qelcore::testing::TraceLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "SmartRendering");
        EXPECT_EQ(lines[0].text, c.says);
    }
}

// What libavcodec says of a frame the host cannot decode goes to the host's trace, not to the
// terminal; the frame is told as one the host could not decode.
TEST_F(SmartRenderingTest, TheHostsDecoderReportsToTheTrace) {
    const std::string path = PathOf("damaged.mov");
    // Of the two frames, index 1 is the damaged one. Frame 0 stays whole and shows that the
    // decoder works on this file.
    ASSERT_TRUE(scrivel_test::WriteDamagedProResMovie(path, "64x32", 2, 1));
    std::string why;
    const auto damaged = hostsim::SourceMovie::Open(path, why);
    ASSERT_TRUE(damaged) << why;

    qelcore::debug::SetTraceLevel("libav", 5);
    qelcore::testing::ClearTraceLines();
    // libavcodec writes its messages to standard error unless told otherwise, so an empty capture
    // proves that they were redirected.
    testing::internal::CaptureStderr();
    hostsim::SourceMovie::Fault fault = hostsim::SourceMovie::Fault::None;
    const auto bgra = qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra"));
    EXPECT_TRUE(damaged->Render(0, bgra, 64, 32, {1, 1}, &fault));
    EXPECT_EQ(fault, hostsim::SourceMovie::Fault::None);
    EXPECT_FALSE(damaged->Render(1, bgra, 64, 32, {1, 1}, &fault));
    EXPECT_EQ(fault, hostsim::SourceMovie::Fault::Undecodable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto lines = qelcore::testing::TraceLines();
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_EQ(line.category, "libav") << line.text;
    // libav starts a message with the name of the codec context in brackets, so this text shows
    // that the decoder itself was speaking.
    EXPECT_NE(lines.front().text.find("[prores"), std::string::npos) << lines.front().text;
}

// For ProRes and DNx the tag is the codec code with its first letter replaced by '@', as "apcn"
// becomes "@pcn". CFHD is the exception: its tag depends on the second argument, 2 giving "@CFY"
// and 3 giving "@CFH".
TEST_F(SmartRenderingTest, CompressedFrameTags) {
    EXPECT_EQ(Wrenfield::SmartRenderTag(FourCC("CFHD"), 2), qelmediatypes::PixelFormatName("@CFY"));
    EXPECT_EQ(Wrenfield::SmartRenderTag(FourCC("CFHD"), 3), qelmediatypes::PixelFormatName("@CFH"));
    EXPECT_EQ(Wrenfield::SmartRenderTag(FourCC("apcn"), 3), qelmediatypes::PixelFormatName("@pcn"));
    EXPECT_EQ(Wrenfield::SmartRenderTag(FourCC("AVdh"), 2), qelmediatypes::PixelFormatName("@Vdh"));
}

// A colour-managed value of selector 17 means converted frames; selector 9 has none. DNx
// segments are registered only without a DNx compressor of this machine's own.
TEST_F(SmartRenderingTest, RegistrationIsLeftOutForColourConversionsAndDNxCompressors) {
    const auto prores = ProResHQ();
    Prepare("apch", {prores});
    x.object->mColorManagedExportRequest = &x.request;
    // One value other than 0 is enough to stop the registration. Setting it back to 0 on the same
    // object brings the segment back, so nothing else was in the way.
    x.selector17.colorManagedValue[3] = 1;
    EXPECT_EQ(SegmentsAfterInit(), 0u);
    x.selector17.colorManagedValue[3] = 0;
    EXPECT_EQ(SegmentsAfterInit(), 1u);

    const auto dnx = Movie("-c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", 2, "256x144");
    // The ProRes segment registered above is still in the list and would be counted with the DNx
    // clips.
    x.object->mSegments.clear();
    x.host.Export().SetSourceMovies({dnx});
    x.object->mSettings.width = 256;
    x.object->mSettings.height = 144;
    x.host.Params().SetInt("CRVNVideoWidth", 256);
    x.host.Params().SetInt("CRVNVideoHeight", 144);
    x.SetCodec("AVdh");
    // Counted so that the test can tell a segment that was never registered from one registered
    // and dropped later.
    const size_t registrations = x.host.Export().SegmentRegistrations().size();
    EXPECT_EQ(SegmentsAfterInit(), 0u);
    EXPECT_EQ(x.host.Export().SegmentRegistrations().size(), registrations);
    EXPECT_EQ(x.object->mSmartRenderTag, qelmediatypes::kPixelFormat_Invalid);
}

// Sets up DNx exports whose segments are checked by looking into a sample of each. The host
// delivers a made-up sample instead of the stored one, so a test decides what the check finds.
class DnxCheckTest : public SmartRenderingTest {
protected:
    void SetUp() override {
        SmartRenderingTest::SetUp();
        // With a DNx compressor present no DNx segment would be registered, and there would be
        // nothing to check.
        Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Pallant::testing::Availability::Unavailable);
        const auto dnx = Movie("-c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", 2, "256x144");
        // The same clip twice gives two segments. The size is corrected after this call because
        // Prepare sets 64 x 32.
        Prepare("AVdh", {dnx, dnx});
        x.object->mSettings.width = 256;
        x.object->mSettings.height = 144;
        x.host.Params().SetInt("CRVNVideoWidth", 256);
        x.host.Params().SetInt("CRVNVideoHeight", 144);
        // Computed last, since the helper works the identifier out from the export parameters set
        // above.
        expected = uint32_t(x.object->mDNxParamHelper.GetEncodedCompressionID(x.host.ExporterID(), 0,
                                                                               x.object->mExportParamSuite));
    }
    // Makes every delivered sample `size` bytes that carry `compression` at bytes 40 to 43 and
    // the alpha flags at byte 7.
    void Deliver(uint32_t compression, size_t size = 64, uint8_t alphaFlags = 0) {
        // The values are captured by copy because the host calls the lambda long after Deliver has
        // returned. The compression is stored with its high byte first: 0x01020304 puts 1, 2, 3, 4
        // at bytes 40 to 43. The loop stops at the end of a shorter sample, and size must be at
        // least 8 for the flags.
        x.host.Export().editSegmentSample = [compression, size, alphaFlags](std::vector<uint8_t>& sample) {
            sample.assign(size, 0);
            sample[7] = alphaFlags;
            for (size_t i = 0; i < 4 && 40 + i < size; ++i) sample[40 + i] = uint8_t(compression >> (24 - 8 * i));
        };
    }
    uint32_t expected = 0;
};

// A segment is kept only when the host can check it, accepts the request, delivers without an
// error and hands over a sample with the expected compression. If one of these fails, the segment
// is dropped and its frames are left to the host's renderer.
TEST_F(DnxCheckTest, SegmentsStayWhenTheirFrameHoldsTheCompression) {
    struct Case {
        const char* name;
        Delivery delivery;
        int32_t compressionOffset;
        size_t size;
        zpResult requestResult;
        int32_t status;
        bool canValidate;
        size_t kept;
    };
    // A size of 43 ends one byte before the compression is complete, so it must be refused without
    // reading past the sample. An offset of 1 makes the compression differ by the smallest step.
    const Case cases[] = {
        {"threaded", Delivery::Threaded, 0, 64, 0, 0, true, 2},
        {"inside the request", Delivery::Synchronous, 0, 64, 0, 0, true, 2},
        {"another compression", Delivery::Threaded, 1, 64, 0, 0, true, 0},
        {"a sample too short for the header", Delivery::Threaded, 0, 43, 0, 0, true, 0},
        {"a failed delivery", Delivery::Threaded, 0, 64, 0, 5, true, 0},
        {"refused requests", Delivery::Threaded, 0, 64, -5, 0, true, 0},
        {"segments the host does not check", Delivery::Threaded, 0, 64, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostsim::ExportHost& e = x.host.Export();
        // Every knob is set again for each case, since the host keeps the values of the one
        // before.
        e.segmentDelivery = c.delivery;
        e.segmentRequestResult = c.requestResult;
        e.segmentFrameStatus = c.status;
        e.canValidate = {{1, c.canValidate}, {2, c.canValidate}};
        Deliver(expected + uint32_t(c.compressionOffset), c.size);
        x.object->mSegments.clear();
        // A refusal or a failed delivery has to count as an answer. If it did not, the exporter
        // would sit out its time-outs and miss the limit below.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SegmentsAfterInit(), c.kept);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no time-out waited";
        EXPECT_EQ(x.object->mSmartRenderTag,
                  c.kept ? qelmediatypes::PixelFormatName("@Vdh") : qelmediatypes::kPixelFormat_Invalid);
    }
    EXPECT_EQ(x.host.Export().FrameBuffers().Outstanding(), 0u) << "every checked frame is disposed";
}

// An export with alpha keeps the segments whose frames say they carry it.
TEST_F(DnxCheckTest, AlphaExportsKeepOnlySegmentsWhoseFramesCarryAlpha) {
    struct Case {
        int32_t alphaType;
        uint8_t flags;
        size_t kept;
    };
    // Bit 0 of the flags decides. 0x04 alone does not count as alpha, while 0x05 does because it
    // includes 0x01. Without alpha in the export the flags do not matter.
    for (const Case& c : {Case{0, 0x00, 2}, Case{1, 0x00, 0}, Case{1, 0x04, 0}, Case{1, 0x01, 2}, Case{1, 0x05, 2}}) {
        SCOPED_TRACE(testing::Message() << "alpha type " << c.alphaType << ", flags " << int(c.flags));
        x.host.Params().SetInt(kDNxAlphaTypeParam, c.alphaType);
        // Worked out again for each case, because the alpha type is one of the parameters the
        // identifier may depend on. A stale value would make the check fail for the wrong reason.
        const uint32_t compression = uint32_t(
            x.object->mDNxParamHelper.GetEncodedCompressionID(x.host.ExporterID(), 0, x.object->mExportParamSuite));
        Deliver(compression, 64, c.flags);
        x.object->mSegments.clear();
        EXPECT_EQ(SegmentsAfterInit(), c.kept);
    }
}

TEST_F(DnxCheckTest, AHostThatNeverAnswersIsWaitedForAFixedNumberOfTimeouts) {
    // Three waits of 40 ms keep the test short and give the lower bound of 120 ms checked below.
    Wrenfield::smartrendering::testing::SetDnxValidationWait(std::chrono::milliseconds(40), 3);
    qelcore::debug::SetTraceLevel("Wrenfield", 5);
    x.host.Export().segmentDelivery = Delivery::NeverAnswer;
    Deliver(expected);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SegmentsAfterInit(), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    size_t timeouts = 0;
    // The comparison adds 1 for a matching line and 0 for others, so unrelated lines in the trace
    // do no harm.
    for (const auto& line : qelcore::testing::TraceLines()) timeouts += line.text == "DNx validation timeout!\r\n";
    EXPECT_EQ(timeouts, 3u);
    // Answers that come after the export stopped waiting find what they need still there.
    x.host.Export().AnswerHeldSegmentRequests(0);
}

// No more than 30 checks are left unanswered at once; a host that answers none of them is not
// asked for the rest, and the wait for it still ends after the fixed number of time-outs.
TEST_F(DnxCheckTest, AtMost30ChecksAreOutstandingAndAStalledHostIsWaitedForAFixedNumberOfTimeouts) {
    Wrenfield::smartrendering::testing::SetDnxValidationWait(std::chrono::milliseconds(40), 3);
    qelcore::debug::SetTraceLevel("Wrenfield", 5);
    const auto dnx = Movie("-c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", 1, "256x144");
    // Forty clips of one frame each give more segments to check than may be outstanding at once.
    x.host.Export().SetSourceMovies(std::vector(40, dnx));
    x.Range(0, 40, 64);
    x.host.Export().segmentDelivery = Delivery::NeverAnswer;
    Deliver(expected);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SegmentsAfterInit(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(x.host.Export().SegmentFrameRequests().size(), 31u);
    size_t timeouts = 0;
    for (const auto& line : qelcore::testing::TraceLines()) timeouts += line.text == "DNx validation timeout!\r\n";
    // Three in total and not three per clip: the wait is limited for the whole check, however many
    // answers are missing.
    EXPECT_EQ(timeouts, 3u);
    x.host.Export().AnswerHeldSegmentRequests(0);
}

TEST_F(SmartRenderingTest, ProRes4444SegmentsMustShareTheExportsAlpha) {
    const auto movie = Movie("-pix_fmt yuva444p10le -c:v prores_ks -profile:v 4");
    const uint32_t alpha = qelmediatypes::PixelFormatName("bgra"), none = qelmediatypes::PixelFormatName("vuyx");
    struct Case {
        uint32_t clipFormat;
        int32_t bitDepthCode;
        size_t kept;
    };
    // Bit depth codes 3 and 5 export alpha and 2 does not. A clip in "bgra" is kept for 3 and 5,
    // one in "vuyx" only for 2. A clip whose format is unknown is dropped even for 2, since its
    // alpha cannot be compared.
    for (const Case& c : {Case{alpha, 3, 1}, Case{alpha, 5, 1}, Case{alpha, 2, 0}, Case{none, 2, 1}, Case{none, 3, 0},
                          Case{qelmediatypes::kPixelFormat_Invalid, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << FourCCText(c.clipFormat) << " for bit depth " << c.bitDepthCode);
        Prepare("ap4h", {movie}, c.bitDepthCode);
        // Comes after Prepare, and replaces what the host says about the clip's format without
        // encoding another movie.
        x.host.Export().clipPixelFormats[1] = c.clipFormat;
        x.object->mSegments.clear();
        EXPECT_EQ(SegmentsAfterInit(), c.kept);
    }
}

// Frames inside a segment are the stored samples, filed under their index; the others are the
// host's renders. The segment's frames are asked for at their time in its own media.
TEST_F(SmartRenderingTest, SegmentFramesAreFiledAsStoredAndTheOthersRendered) {
    for (Delivery delivery : {Delivery::Threaded, Delivery::Synchronous}) {
        SCOPED_TRACE(delivery == Delivery::Threaded ? "threaded" : "inside the request");
        Renew();
        // ProRes profile 2 is not the HQ codec being exported, so these three frames have to be
        // rendered. They take indices 0 to 2 and push the matching clip to indices 3 to 6.
        const auto other = Movie("-pix_fmt yuv422p10le -c:v prores_ks -profile:v 2", 3);
        const auto hq = ProResHQ(4);
        Prepare("apch", {other, hq});
        x.SetRenderFormat(framestest::Name("bgra"));
        x.host.Export().segmentDelivery = delivery;
        ASSERT_EQ(SegmentsAfterInit(), 1u);
        // The request log runs on from the first round to the second, so only entries from here on
        // belong to this one.
        const size_t asked = x.host.Export().SegmentFrameRequests().size();
        EXPECT_EQ(RequestAll(), 0);
        ASSERT_EQ(x.QueuedIndices(), 7u);
        for (int32_t i = 3; i < 7; ++i) {
            const Wrenfield::FrameQueueEntry e = x.Queued(i);
            ASSERT_TRUE(e.frame);
            EXPECT_EQ(e.frame->GetPixelFormat().format, qelmediatypes::PixelFormatName("@pch"));
            // Export frame 3 is sample 0 of the clip. Equal bytes prove that the sample was passed
            // on without being encoded again.
            EXPECT_EQ(BytesOf(e.frame), hq->Sample(i - 3)) << "frame " << i;
        }
        std::vector<int64_t> times;
        const auto requests = x.host.Export().SegmentFrameRequests();
        for (size_t i = asked; i < requests.size(); ++i) times.push_back(requests[i].sourceTime / kFrame25);
        // The times count from the start of the clip, 0 to 3, and not from its place in the
        // sequence, 3 to 6.
        EXPECT_EQ(times, (std::vector<int64_t>{0, 1, 2, 3}));
        const auto r = x.host.Export().SegmentFrameRequests().front().request;
        EXPECT_EQ(r.width, int32_t(kWidth));
        EXPECT_EQ(r.kind, 4);
        std::vector<int32_t> rendered;
        for (const auto& request : x.Renderer()->Requests()) rendered.push_back(request.index);
        EXPECT_EQ(rendered, (std::vector<int32_t>{0, 1, 2}));
        // A frame can be in the queue before its callback has finished, so the count of frames in
        // flight is read only after this wait.
        ASSERT_TRUE(x.WaitForCallbacks());
        EXPECT_EQ(x.object->mFramesInFlight.load(), 0);
    }
}

TEST_F(SmartRenderingTest, RefusedSegmentFramesAreRenderedAndFailedOnesStopTheExport) {
    const auto hq = ProResHQ(3);
    Prepare("apch", {hq});
    x.SetRenderFormat(framestest::Name("bgra"));
    ASSERT_EQ(SegmentsAfterInit(), 1u);
    // A refused request is not an error of the export: the frame goes to the renderer instead, and
    // the result stays 0.
    x.host.Export().segmentRequestResult = -5;
    EXPECT_EQ(RequestAll(), 0);
    EXPECT_EQ(x.Renderer()->Requests().size(), 3u) << "the host renders what it refused to hand over";
    ASSERT_TRUE(x.WaitForCallbacks());

    // Puts the same export back to its start. Without emptying the queue, the three frames of the
    // first half would end the next wait at once.
    x.host.Export().ReleaseRenderers();
    x.object->mFrameQueue.clear();
    x.Range(0, 3, 64);
    x.host.Export().segmentRequestResult = 0;
    // The request is accepted this time and the delivery fails. It is then too late to fall back
    // on the renderer, so the export stops.
    x.host.Export().segmentFrameStatus = 7;
    // The result is not checked, because a threaded delivery may fail after the requests have
    // returned. The recorded error and the stop flag are what counts.
    RequestAll();
    ASSERT_TRUE(x.WaitForCallbacks());
    EXPECT_EQ(x.object->mFirstError.load(), Wrenfield::kSmartRenderFrameFailed);
    EXPECT_TRUE(x.object->mStop.load());
}

TEST_F(SmartRenderingTest, FramesFromTheSegmentEndOnAreNotPassedThrough) {
    const auto hq = ProResHQ(3);
    Prepare("apch", {hq});
    ASSERT_EQ(SegmentsAfterInit(), 1u);
    // The segment covers frames 0 to 2 and its end is exclusive: 3 is the end itself and 4 lies
    // past it.
    for (int32_t n : {3, 4}) {
        x.object->mNextFrameToRequest = n;
        EXPECT_EQ(x.object->SmartRenderFrame(1), Wrenfield::kSmartRenderNotApplicable) << n;
    }
    EXPECT_TRUE(x.host.Export().SegmentFrameRequests().empty());
}

TEST_F(SmartRenderingTest, TheExporterReleasesTheSegmentsItHolds) {
    Prepare("apch", {ProResHQ(2)});
    ASSERT_EQ(SegmentsAfterInit(), 1u);
    // Read before the reset, since the object that holds the identifier is gone afterwards.
    const int32_t id = x.object->mVideoSegmentsID;
    ASSERT_NE(id, 0);
    x.object.Reset();
    // Comparing the whole list shows that the segments were released exactly once and that no
    // other identifier was.
    EXPECT_EQ(x.host.Export().ReleasedVideoSegments(), std::vector<int32_t>{id});
}

}  // namespace
