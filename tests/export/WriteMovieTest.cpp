// The movie writer loop, driven on an exporter object. The movie writer is replaced here by a
// recording writer: it passes every call on to the real writer (the movie is then checked with
// ffprobe), or, as a fake, answers without a file; either way it can fail chosen operations.
#include "Module/DebugSettings.h"
#include "Host.h"
#include "KMX/KMX.h"
#include "Pallant/Switches.h"
#include "Scrivel/QTWriter.h"
#include "Scrivel/Testing.h"
#include "Export/WriteMovie.h"
#include "Module/Wrenfield.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelcore/DebugDatabase.h"
#include "support/FrameDurations.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace writer_fake {

struct Call {
    Call(std::string op_, uint64_t track_ = 0, uint64_t other_ = 0, int64_t value_ = 0, uint32_t code_ = 0)
        : op(std::move(op_)), track(track_), other(other_), value(value_), code(code_) {}
    std::string op;
    uint64_t track = 0;  // the track, or a reference's from track
    uint64_t other = 0;  // a reference's to track and kind; Open's timescale and buffers
    int64_t value = 0;   // a sample's count and duration; Open's buffers
    uint32_t code = 0;   // user data code
    std::vector<uint8_t> bytes;
    std::u16string text;
    int32_t result = 0;
};

struct Script {
    bool fake = false;        // answer without a file
    bool nullWriter = false;  // the factory answers null
    std::map<std::string, int32_t> faults;  // every call of the operation answers this
    int64_t duration = 1234;  // GetDuration of the fake
    std::function<void(const Call&)> onCall;
    std::vector<Call> calls;

    // Copies are returned, so a test can keep them while later calls are added to the script.
    std::vector<Call> Of(const std::string& op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
};

// One script is shared by the tests and all recording writers, since the writer is created inside
// WriteMovie and a test has no other way to reach it. Assigning an empty Script resets it.
Script& S() {
    static Script script;
    return script;
}

class RecordingWriter : public QT::QTWriter {
public:
    // A null inner writer makes this a fake: Record then answers 0 by itself, and mInner may be
    // used only inside a forwarding function or after a check.
    explicit RecordingWriter(std::shared_ptr<QT::QTWriter> inner) : mInner(std::move(inner)) {}

    int32_t Open(const char16_t* path, uint32_t timescale, int32_t buffers) override {
        Call c{"Open", 0, timescale, buffers};
        c.text = path ? path : u"";
        return Record(std::move(c), [&] { return mInner->Open(path, timescale, buffers); });
    }
    int32_t AddTrack(int32_t type, uint32_t timescale, uint32_t width, uint32_t height,
                     const std::shared_ptr<QT::QTDescription>& description, uint64_t* outTrack) override {
        // A fake writer reports success without touching outTrack, so the caller's track number
        // keeps the value it had.
        return Record({"AddTrack", uint64_t(type), timescale},
                      [&] { return mInner->AddTrack(type, timescale, width, height, description, outTrack); });
    }
    int32_t AddSample(uint64_t track, const void* bytes, uint64_t size, uint32_t count, int64_t duration,
                      int64_t reserved, uint32_t value, uint8_t flag) override {
        Call c{"AddSample", track, count, duration};
        // The bytes are copied before the call goes on, so they are recorded even when a fault
        // stops the sample, and they remain after the caller reuses its buffer.
        c.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return Record(std::move(c),
                      [&] { return mInner->AddSample(track, bytes, size, count, duration, reserved, value, flag); });
    }
    int32_t AppendToLastSample(uint64_t track, const void* bytes, uint64_t size) override {
        return Record({"AppendToLastSample", track}, [&] { return mInner->AppendToLastSample(track, bytes, size); });
    }
    int32_t FlushTrack(uint64_t track) override {
        return Record({"FlushTrack", track}, [&] { return mInner->FlushTrack(track); });
    }
    int32_t AddTextSample(uint64_t track, const char16_t* text, int64_t duration) override {
        Call c{"AddTextSample", track, 0, duration};
        c.text = text ? text : u"";
        return Record(std::move(c), [&] { return mInner->AddTextSample(track, text, duration); });
    }
    int32_t SetTrackUserData(uint64_t track, uint32_t code, const void* bytes, uint32_t size) override {
        Call c{"SetTrackUserData", track, 0, 0, code};
        c.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return Record(std::move(c), [&] { return mInner->SetTrackUserData(track, code, bytes, size); });
    }
    int32_t AddMovieUserData(uint32_t code, const void* bytes, uint32_t size) override {
        Call c{"AddMovieUserData", 0, 0, 0, code};
        c.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return Record(std::move(c), [&] { return mInner->AddMovieUserData(code, bytes, size); });
    }
    int32_t AddTrackReference(uint64_t from, uint64_t to, int32_t kind) override {
        return Record({"AddTrackReference", from, to, kind},
                      [&] { return mInner->AddTrackReference(from, to, kind); });
    }
    int32_t SetTrackStartOffset(uint64_t track, int64_t offset) override {
        return Record({"SetTrackStartOffset", track, 0, offset},
                      [&] { return mInner->SetTrackStartOffset(track, offset); });
    }
    int32_t Finish() override {
        return Record({"Finish"}, [&] { return mInner->Finish(); });
    }
    int64_t GetDuration() override {
        // This call is recorded by hand, because its answer is 64 bits wide and Record carries 32.
        // Faults and onCall therefore do not apply to it.
        const int64_t d = mInner ? mInner->GetDuration() : S().duration;
        S().calls.push_back({"GetDuration", 0, 0, d});
        return d;
    }

private:
    template <class Forward>
    int32_t Record(Call c, Forward forward) {
        // The hook runs before the operation and before the call is recorded, so it sees the
        // exporter as it stands when the operation begins. A fault then replaces the operation:
        // the real writer is not called and its file stays as it was.
        if (S().onCall) S().onCall(c);
        if (auto it = S().faults.find(c.op); it != S().faults.end())
            c.result = it->second;
        else
            c.result = mInner ? forward() : 0;
        S().calls.push_back(c);
        return c.result;
    }

    std::shared_ptr<QT::QTWriter> mInner;
};

}  // namespace writer_fake

// Every writer the plug-in creates in this test program is a recording one.
std::shared_ptr<QT::QTWriter> QT::CreateQTWriter() {
    using Factory = std::shared_ptr<QT::QTWriter> (*)();
    // The definition in this program takes the place of the library's function of the same name,
    // so the real one is looked up once as the next symbol after this one, by its mangled name.
    // The address is copied with memcpy because a data pointer is not portably cast to a function
    // pointer. A failed lookup gives null, and a writer that is not a fake is then refused below.
    static const Factory real = [] {
        Factory f = nullptr;
        void* symbol = dlsym(RTLD_NEXT, "_ZN2QT14CreateQTWriterEv");
        std::memcpy(&f, &symbol, sizeof f);
        return f;
    }();
    if (writer_fake::S().nullWriter || (!writer_fake::S().fake && !real)) return nullptr;
    return std::make_shared<writer_fake::RecordingWriter>(writer_fake::S().fake ? nullptr : real());
}

namespace {

using writer_fake::S;
using testsupport::kFrame25;
// A second is 254016000000 ticks, and 1001/30000 of it is this duration, one frame at 29.97 fps.
constexpr int64_t kFrame2997 = 8475667200;
// This differs from the small results that WriteMovie makes itself (3, 4, 7, 10), so a test can
// tell that the stored error came through unchanged.
constexpr int32_t kStoredError = -1234;

class WriteMovieTest : public scrivel_test::MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        host.Export().outputPath = scrivel_test::U16(PathOf("out.mov"));
        request.exporterID = host.ExporterID();
        request.fileReference = hostsim::ExportHost::kFileReference;
        Fresh();
    }
    void TearDown() override {
        // The script, the application type and the queued-write switch belong to the whole
        // process, not to the fixture, and would carry over into the next test.
        S() = {};
        KMX::SetApplicationType(0);
        Pallant::SetEnableQueuedDiskWritesForQuickTime(false);
        MovieTest::TearDown();
    }

    // A new exporter object with a video export of ten frames at 25 fps, nothing written yet,
    // and a fresh recording writer: a fake, or one in front of the real writer.
    void Fresh(bool fakeWriter = true) {
        // This clears the script, so a test sets its faults, hooks and nullWriter only after
        // calling Fresh.
        S() = {};
        S().fake = fakeWriter;
        x = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        x->AcquireSuites(host.StdParams());
        x->mExportRequest = &request;
        Wrenfield::ExportSettings& s = x->mSettings;
        s.outputPath = s.moviePath = host.Export().outputPath;
        s.hasVideo = 1;
        s.videoCodec = FourCC("apcn");
        s.frameDuration = kFrame25;
        s.movieTimescale = 25;
        s.sampleDuration = 1;
        s.bitDepthCode = 2;
        x->mFirstFrame = x->mNextFrameToWrite = x->mNextFrameToRequest = 0;
        x->mEndFrame = 10;
    }
    void AudioOnly(int32_t rate, int64_t samples) {
        x->mSettings.hasVideo = 0;
        x->mSettings.videoCodec = 0;
        AddAudio(rate, samples);
    }
    // Audio of `samples` sample frames at `rate`, with the host's audio renderer made for it.
    void AddAudio(int32_t rate, int64_t samples) {
        x->mSettings.hasAudio = 1;
        x->mSettings.sampleRate = rate;
        x->mAudioStart = x->mAudioPosition = 0;
        x->mAudioEnd = samples;
        Host().Params().SetInt("CRVNAudioNumChannels", 2);
        int32_t labels[32] = {};
        // On the way in this is the room in labels, on the way out the number of channels, which
        // the renderer is then made with.
        int32_t count = 32;
        x->GetAudioChannelLabels(labels, count);
        uint32_t renderer = 0;
        ASSERT_EQ(x->mSequenceAudioSuite->MakeAudioRenderer(x->GetExporterID(), 0, count, labels, 6, float(rate), 3,
                                                            &renderer),
                  0);
        x->mAudioRendererID = int32_t(renderer);
    }
    static hostsim::Host& Host() { return *hostsim::Host::Current(); }
    // Every frame written: the loop ends at its first pass.
    void AllFramesWritten() { x->mNextFrameToWrite = x->mEndFrame; }
    // Every frame still to write is waiting in the queue (a small compressed sample each), so
    // each pass of the loop writes one and never waits for one.
    void NextFrameQueued() {
        // The entries start at mNextFrameToWrite and stop before mEndFrame, so both have to be set
        // before this is called.
        for (int32_t i = x->mNextFrameToWrite; i < x->mEndFrame; ++i) {
            GV::IVideoFrameRef frame;
            QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("@pcn")),
                                       16, 16, 64, {1, 1}, {});
            x->mFrameQueue[i].push(Wrenfield::FrameQueueEntry{frame, 1, i, 0, 0, 1});
        }
    }

    size_t Count(const std::string& op) const { return S().Of(op).size(); }
    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const auto& c : S().calls) ops.push_back(c.op);
        return ops;
    }

    hostsim::Host host;
    ExportRequestRecord request{};
    Wrenfield::Wrenfield::Reference x;
};

TEST(AudioChunkSize, OneSecondAndTheNTSCFamily) {
    struct Case {
        bool video, audio;
        int64_t frameDuration;
        int32_t rate;
        uint64_t chunk;
    };
    // 48000 × 1001 / 1000 = 48048 sample frames last exactly 30 frames at 29.97 fps or 24 at
    // 23.976 fps. The durations here that are double or half of these count as the same family. At
    // 44100 Hz the result 44144.1 is cut to 44144, and without video the chunk is one plain
    // second.
    const Case cases[] = {
        {true, true, kFrame2997, 48000, 48048},     {true, true, 10594584000, 48000, 48048},
        {true, true, 21189168000, 48000, 48048},    {true, true, 16951334400, 48000, 48048},
        {true, true, 4237833600, 48000, 48048},     {true, true, kFrame25, 48000, 48000},
        {true, true, kFrame2997, 44100, 44144},     {false, true, kFrame2997, 48000, 48000},
        {true, true, kFrame2997, 0, 0},
    };
    for (const Case& c : cases) {
        Wrenfield::ExportSettings s;
        s.hasVideo = c.video;
        s.hasAudio = c.audio;
        s.frameDuration = c.frameDuration;
        s.sampleRate = c.rate;
        EXPECT_EQ(Wrenfield::AudioChunkSize(s), c.chunk) << c.frameDuration << " " << c.rate;
    }
}

TEST_F(WriteMovieTest, FailuresToCreateOrOpenTheWriterEndAtOnceAndFinishNothing) {
    struct Case {
        const char* what;
        bool nullWriter;
        int32_t openFailure;
        zpResult result;
    };
    const Case cases[] = {
        {"no writer", true, 0, 7},
        {"access denied", false, int32_t(QT::kErrAccessDenied), 10},
        {"folder missing", false, QT::kErrPathNotFound, 4},
        {"I/O error", false, QT::kErrIO, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(false);
        S().nullWriter = c.nullWriter;
        // The failure is planted in the real writer, so the case also covers its own way out of
        // Open, which must leave no file behind.
        if (c.openFailure) QT::testing::FailNextOpen(c.openFailure);
        x->mDVFrameCounter = 7;
        EXPECT_EQ(x->WriteMovie(), c.result);
        EXPECT_EQ(Count("Finish"), 0u);
        EXPECT_EQ(Count("AddTrackReference"), 0u);
        EXPECT_EQ(x->mDVFrameCounter, 7) << "set only once the writer is open";
        EXPECT_TRUE(host.Export().ProgressReports().empty());
        EXPECT_FALSE(std::filesystem::exists(PathOf("out.mov")));
    }
}

TEST_F(WriteMovieTest, OpensWithTheMovieTimescaleOrTheAudioRateAndTheQueuedBuffers) {
    struct Case {
        const char* what;
        bool video;
        bool queuedWritesAllowed;
        const char* debugBuffers;  // null: no entry
        uint32_t timescale;
        int32_t buffers;
    };
    // Without permission the debug entry of 9 is ignored and 0 is passed. With permission the
    // default is 4, and an entry is handed on as it is, even a negative one. The audio-only movie
    // has no video rate to follow, so its sample rate becomes the timescale.
    const Case cases[] = {
        {"video, queued writes not allowed", true, false, "9", 25, 0},
        {"video, queued writes allowed", true, true, nullptr, 25, 4},
        {"audio only, the debug setting", false, true, "-3", 48000, -3},
    };
    auto& db = qelcore::debug::DebugDatabase::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.video)
            AllFramesWritten();
        else
            AudioOnly(48000, 0);
        Pallant::SetEnableQueuedDiskWritesForQuickTime(c.queuedWritesAllowed);
        // Entries outlive a case, so a case that wants none has to remove what an earlier one set.
        if (c.debugBuffers)
            db.SetEntry(Wrenfield::kDebugNumQueuedDiskWriteBuffers, c.debugBuffers);
        else
            db.RemoveEntry(Wrenfield::kDebugNumQueuedDiskWriteBuffers);
        x->mDVFrameCounter = 7;
        EXPECT_EQ(x->WriteMovie(), 0);
        const auto open = S().Of("Open");
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].text, host.Export().outputPath);
        EXPECT_EQ(open[0].other, c.timescale);
        EXPECT_EQ(open[0].value, c.buffers);
        EXPECT_EQ(x->mDVFrameCounter, 0);
        EXPECT_EQ(Count("Finish"), 1u);
    }
    db.RemoveEntry(Wrenfield::kDebugNumQueuedDiskWriteBuffers);
}

TEST_F(WriteMovieTest, ClosingWritesTheTimecodeSampleThenAlphaAndFieldUserData) {
    struct Case {
        int32_t bitDepthCode, fieldType;
        uint8_t alpha, invert;
        uint32_t matte;
        std::vector<uint8_t> alfa;  // empty: no 'ALFA'
        std::vector<uint8_t> fiel;
    };
    const std::vector<uint8_t> fielHead{'F', 'I', 'E', 'L', 0, 1};
    // The two numbers follow from the field type: 0 gives 0 and 0, 1 gives 1 and 0, 2 gives 1 and
    // 1, and an unknown type such as 7 is written like 0.
    auto fiel = [&](uint8_t a, uint8_t b) {
        std::vector<uint8_t> v = fielHead;
        v.insert(v.end(), {0, 0, 0, a, 0, 0, 0, b, 0, 0, 0, 0});
        return v;
    };
    // 'ALFA' is written for depth codes 3 and 5 here. Its sixth byte is 1 for alpha plus 2 for
    // invert, so both together give 3. The matte follows with its lowest byte first (0x00112233 as
    // 33 22 11), but only with alpha set: the third case has the same matte and writes zeros.
    const Case cases[] = {
        {2, 0, 0, 0, 0, {}, fiel(0, 0)},
        {3, 1, 1, 1, 0x00112233, {1, 1, 0, 0, 0, 3, 0x33, 0x22, 0x11, 1}, fiel(1, 0)},
        {5, 2, 0, 1, 0x00112233, {1, 1, 0, 0, 0, 2, 0, 0, 0, 0}, fiel(1, 1)},
        {5, 0, 0, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, fiel(0, 0)},
        {0, 7, 0, 0, 0, {}, fiel(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.bitDepthCode << " field " << c.fieldType);
        Fresh();
        AllFramesWritten();
        x->mSettings.bitDepthCode = c.bitDepthCode;
        x->mSettings.fieldType = c.fieldType;
        x->mAlpha = c.alpha;
        x->mInvertAlpha = c.invert;
        x->mMatteColor = c.matte;
        EXPECT_EQ(x->WriteMovie(), 0);

        // The closing steps, after the writer was opened and its tracks set up.
        std::vector<std::string> expected{"GetDuration", "AddSample"};
        if (!c.alfa.empty()) expected.push_back("AddMovieUserData");
        expected.insert(expected.end(), {"AddMovieUserData", "Finish"});
        const std::vector<std::string> ops = Ops();
        // GetDuration is the first closing step, asked once the other samples are in, since the
        // timecode sample must last as long as the movie. What was recorded before it belongs to
        // the set-up.
        const auto closing = std::find(ops.begin(), ops.end(), "GetDuration");
        EXPECT_EQ(std::vector<std::string>(closing, ops.end()), expected);

        const auto sample = S().Of("AddSample");
        ASSERT_EQ(sample.size(), 1u);
        EXPECT_EQ(sample[0].bytes, std::vector<uint8_t>(4, 0)) << "timecode frame number 0";
        EXPECT_EQ(sample[0].other, 1u);
        EXPECT_EQ(sample[0].value, 1234) << "lasting the whole movie";
        const auto userData = S().Of("AddMovieUserData");
        ASSERT_EQ(userData.size(), c.alfa.empty() ? 1u : 2u);
        if (!c.alfa.empty()) {
            EXPECT_EQ(userData[0].code, FourCC("ALFA"));
            EXPECT_EQ(userData[0].bytes, c.alfa);
        }
        EXPECT_EQ(userData.back().code, FourCC("FIEL"));
        EXPECT_EQ(userData.back().bytes, c.fiel);
        EXPECT_TRUE(host.Export().ProgressReports().empty()) << "done at the first pass";
    }
}

TEST_F(WriteMovieTest, CancelsAndFrameErrorsDecideTheResultAndTheClosing) {
    struct Case {
        const char* what;
        zpResult answer;  // of the third progress report
        bool storeError, setStop;
        zpResult result;
        bool closing;
    };
    // A stored error wins over a cancel and over a normal end, with or without the stop flag. A
    // cancel alone is a success: the movie is closed with its timecode sample and user data, while
    // an error skips these steps but still finishes the file.
    const Case cases[] = {
        {"cancel", 1, false, false, 0, true},
        {"cancel while a frame error is stored", 1, true, false, kStoredError, false},
        {"a frame callback fails", 0, true, true, kStoredError, false},
        {"an error stored without the stop flag", 0, true, false, kStoredError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().outputPath = host.Export().outputPath;
        Fresh();
        // Frames 3 to 9 are left. Three passes write 3, 4 and 5, so the third report (index 2)
        // gives 6 / 10 = 0.6.
        x->mNextFrameToWrite = 3;
        NextFrameQueued();
        caseHost.Export().progressAnswers = {{2, c.answer}};
        caseHost.Export().onProgress = [&](size_t report, float) {
            if (report != 2) return;
            if (c.storeError) x->mFirstError = kStoredError;
            if (c.setStop) x->mStop = 1;
        };
        EXPECT_EQ(x->WriteMovie(), c.result);
        const auto reports = caseHost.Export().ProgressReports();
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_FLOAT_EQ(reports.back(), 0.6f) << "frames 3, 4 and 5 written";
        // The count is taken from where the exporter stopped, so the check holds whether or not
        // more frames were written after the third report. The closing adds one more sample, the
        // timecode.
        const size_t videoSamples = size_t(x->mNextFrameToWrite - 3);
        EXPECT_EQ(Count("AddSample"), videoSamples + (c.closing ? 1u : 0u));
        EXPECT_EQ(Count("AddMovieUserData"), c.closing ? 1u : 0u) << "'FIEL'";
        EXPECT_EQ(Count("Finish"), 1u);
        EXPECT_EQ(x->mStop.load(), 1);
    }
}

// A cancel ends every track at one frame boundary: the video frame the audio already reaches
// into is still written, the audio runs to the end of the last frame, and a chapter after the
// cut is left out. Without video the movie ends with the audio written.
TEST_F(WriteMovieTest, ACancelEndsEveryTrackAtOneFrameBoundary) {
    constexpr int64_t kSecond = 25 * kFrame25;
    struct Case {
        const char* what;
        bool video;
        size_t cancelAt;  // the progress report answered with a cancel
        int frames;       // video frames written (one a pass)
        int64_t samples;  // audio sample frames written
    };
    // A frame at 25 fps lasts 48000 / 25 = 1920 sample frames. A cancel at report 1 leaves two
    // frames and 3840 samples. At report 23 there are 24 frames, but the audio goes out in chunks
    // of 48000, which end with the 25th frame, so one more frame is written. Audio alone has no
    // frame to wait for and writes one chunk a pass.
    const Case cases[] = {
        {"the audio waits for the video", true, 1, 2, 2 * 1920},
        {"the audio reaches a frame ahead", true, 23, 25, 48000},
        {"audio only", false, 1, 0, 2 * 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().outputPath = host.Export().outputPath;
        Fresh(false);
        x->mSettings.endTime = 4 * kSecond;
        x->mSettings.width = x->mSettings.height = 16;
        if (c.video) {
            // The longer range has to be in place before NextFrameQueued, which fills the queue up
            // to mEndFrame: 100 frames, or four seconds.
            x->mEndFrame = 100;
            AddAudio(48000, 4 * 48000);
            NextFrameQueued();
        } else {
            AudioOnly(48000, 4 * 48000);
        }
        x->mSettings.sampleTypeCode = 3;  // 16-bit
        // The cuts fall at 0.08, 1 and 2 seconds, so chapter B at 3 seconds lies after each of
        // them.
        x->mMarkers = {{0, u"A"}, {3 * kSecond, u"B"}};
        caseHost.Export().progressAnswers = {{c.cancelAt, 1}};
        ASSERT_EQ(x->WriteMovie(), 0);
        const scrivel_test::Probe p = scrivel_test::ProbeMovie(PathOf("out.mov"), false);
        // The audio is the second stream of a movie with video and the first of one without.
        const int audio = c.video ? 1 : 0;
        if (c.video) {
            EXPECT_EQ(scrivel_test::StreamValue(p, 0, "nb_frames"), std::to_string(c.frames));
        }
        EXPECT_EQ(scrivel_test::StreamValue(p, audio, "duration_ts"), std::to_string(c.samples));
        EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "A");
        EXPECT_EQ(p.count("chapters.chapter.1.tags.title"), 0u);
        EXPECT_NEAR(std::stod(p.at("format.duration")), double(c.samples) / 48000, 1e-6);
    }
}

TEST_F(WriteMovieTest, ProgressIsTheMeanOfTheVideoAndAudioFractions) {
    struct Case {
        const char* what;
        bool video, audio;
        int32_t next, end;
        float fraction;
    };
    // Audio: 480000 samples at 48000 Hz; one chunk is written before the report.
    const Case cases[] = {
        {"video", true, false, 3, 10, 0.3f},
        {"audio", false, true, 0, 0, 0.1f},
        {"both", true, true, 3, 10, 0.15f},  // the audio waits for the video frame it would pass
        {"video done, audio not", true, true, 10, 10, 0.55f},
        {"no video frames to export", true, true, 0, 0, 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().outputPath = host.Export().outputPath;
        Fresh();
        if (!c.video) x->mSettings.hasVideo = 0;
        if (c.audio) AddAudio(48000, 480000);
        x->mNextFrameToWrite = c.next;
        x->mEndFrame = c.end;
        // The first report is answered with a cancel, so each case gives exactly one fraction.
        // With video and audio it is the mean: (0.3 + 0) / 2 = 0.15 while the audio has written
        // nothing, and (1 + 0.1) / 2 = 0.55 once the video is done. An empty frame range counts as
        // done and is not divided by.
        caseHost.Export().progressAnswers = {{0, 1}};
        EXPECT_EQ(x->WriteMovie(), 0);
        const auto reports = caseHost.Export().ProgressReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FLOAT_EQ(reports[0], c.fraction);
    }
}

TEST_F(WriteMovieTest, UpdateExportProgressClampsAndAnswersForTheHost) {
    struct Case {
        float fraction;
        zpResult answer;
        float reported;
        zpResult result;
        int32_t resumes;
    };
    // The host lives through all cases, so report i belongs to case i and resumes is a running
    // total: the 1 in the last row was counted in the row before it. A suspended export is resumed
    // and goes on with 0, while the answers 1 and -9 are passed on. A fraction that is not a
    // number is reported as 0.
    const Case cases[] = {
        {1.7f, 0, 1.0f, 0, 0},
        {-0.2f, 0, 0.0f, 0, 0},
        {std::nanf(""), 0, 0.0f, 0, 0},
        {0.5f, 1, 0.5f, 1, 0},
        {0.5f, kExportProgressSuspended, 0.5f, 0, 1},
        {0.5f, -9, 0.5f, -9, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        host.Export().progressAnswers = {{i, c.answer}};
        EXPECT_EQ(x->UpdateExportProgress(c.fraction), c.result);
        EXPECT_EQ(host.Export().ProgressReports().back(), c.reported);
        EXPECT_EQ(host.Export().ResumeCount(), c.resumes);
    }
}

TEST_F(WriteMovieTest, FailedTracksSamplesAndFinishStillFinishTheMovieOnce) {
    struct Case {
        const char* op;
        int32_t fault;
        zpResult result;
        size_t userData;
    };
    // With all frames written and no audio, the one sample left to add is the timecode sample of
    // the closing, so its failure comes before the user data. A failing Finish comes after both
    // entries, 'ALFA' and 'FIEL', which makes the 2.
    const Case cases[] = {
        {"AddTrackReference", QT::kErrInvalidTrack, 3, 0},
        {"AddSample", QT::kErrDiskFull, 4, 0},
        {"Finish", QT::kErrDiskFull, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Fresh();
        S().faults = {{c.op, c.fault}};
        AllFramesWritten();
        x->mSettings.bitDepthCode = 3;  // 'ALFA' and 'FIEL'
        EXPECT_EQ(x->WriteMovie(), c.result);
        EXPECT_EQ(Count("AddMovieUserData"), c.userData);
        EXPECT_EQ(Count("Finish"), 1u);
    }
}

TEST_F(WriteMovieTest, AudioTracksFollowTheHostsOutputTracks) {
    struct Case {
        const char* what;
        int32_t applicationType;
        bool suite;
        zpResult countResult;
        int32_t count;
        int32_t countQueries, monoDiscreteReads;
    };
    // The count is asked once for the movie and once more for each track that gets its layout from
    // the host: 1 + 2 = 3 for two tracks, 1 for none, and 1 + 1 = 2 when the count fails and one
    // track is used. The last two cases do not ask at all.
    const Case cases[] = {
        // Each track's layout asks for the count again.
        {"two output tracks", 0, true, 0, 2, 3, 2},
        {"no output track", 0, true, 0, 0, 1, 0},
        {"the count fails: the renderer's one track", 0, true, -1, 2, 2, 1},
        {"the batch encoder: one track", 1, true, 0, 2, 0, 0},
        {"no audio param suite: one track", 0, false, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().outputPath = host.Export().outputPath;
        caseHost.Export().audioTrackCountResult = c.countResult;
        caseHost.Export().audioTrackCount = c.count;
        // The fault has to be in place before Fresh, where the exporter acquires its suites.
        if (!c.suite) caseHost.SetSuiteFault(kExportAudioParamSuiteName, hostsim::SuiteFault::Missing);
        KMX::SetApplicationType(c.applicationType);
        Fresh();
        AudioOnly(48000, 0);
        const int32_t before = caseHost.Export().AudioTrackCountQueries();  // the renderer's set-up
        EXPECT_EQ(x->WriteMovie(), 0);
        EXPECT_EQ(caseHost.Export().AudioTrackCountQueries() - before, c.countQueries);
        int32_t reads = 0;
        for (const auto& call : caseHost.Params().Calls())
            reads += call.identifier == "CRVNAudioStreamMonoDiscrete";
        EXPECT_EQ(reads, c.monoDiscreteReads);
    }
}

TEST_F(WriteMovieTest, NativeProgressTextAndTheCineFormExportGuid) {
    auto& db = qelcore::debug::DebugDatabase::Get();
    for (bool native : {false, true}) {
        for (const char* codec : {"apcn", "CFHD"}) {
            SCOPED_TRACE(testing::Message() << native << " " << codec);
            hostsim::Host caseHost;
            caseHost.Export().outputPath = host.Export().outputPath;
            db.SetEntry(Wrenfield::kDebugEnableNativeProgressString, native ? "true" : "false");
            Fresh();
            S().faults = {{"AddTrackReference", -1}};  // also after a failed set-up
            // FourCC takes an array of five characters, so the pointer is turned back into one.
            // That holds only while each codec in the list has four characters and the terminating
            // zero.
            x->mSettings.videoCodec = FourCC(*reinterpret_cast<const char(*)[5]>(codec));
            EXPECT_EQ(x->WriteMovie(), 3);
            EXPECT_EQ(caseHost.Export().ProgressTexts(),
                      native ? std::vector<std::u16string>{u"Exporting natively"} : std::vector<std::u16string>{});
            EXPECT_EQ(x->mExportGuid.IsNull(), std::string(codec) != "CFHD");
        }
    }
    db.RemoveEntry(Wrenfield::kDebugEnableNativeProgressString);
}

// The loop blocks on the frame gate while the next frame is late, even with later frames
// queued and a gate that callbacks left open; it does not spin through progress reports.
TEST_F(WriteMovieTest, WaitsOnTheFrameGateWhileTheNextFrameIsLate) {
    // Frame 0 does not arrive in this test, so these entries never come due. They hold no frame,
    // and writing one would fail the export.
    for (int32_t index : {1, 2, 3}) x->mFrameQueue[index].push(Wrenfield::FrameQueueEntry{});
    x->mRequestGate.Open();
    host.Export().progressAnswers = {{2, 1}};
    std::vector<std::chrono::steady_clock::time_point> times;
    host.Export().onProgress = [&](size_t, float) { times.push_back(std::chrono::steady_clock::now()); };
    EXPECT_EQ(x->WriteMovie(), 0);
    ASSERT_EQ(times.size(), 3u);
    // Between the first and the third report lie two waits, 500 ms in all; the bound of 450 leaves
    // 50 for timer tolerance. The time is measured from report to report, so the set-up does not
    // count.
    EXPECT_GE(times[2] - times[0], std::chrono::milliseconds(450)) << "two waits of 250 ms";
}

TEST_F(WriteMovieTest, TheDrainWaitsForRunningCallbacksAndPassThroughRequests) {
    for (bool segments : {false, true}) {
        SCOPED_TRACE(segments ? "pass-through segments" : "callbacks");
        Fresh();
        AllFramesWritten();
        x->mCallbacksInProgress = 1;
        if (segments) {
            x->mSegments[0] = Wrenfield::SmartRenderSegment{0, 10};
            x->mFramesInFlight = 1;
        }
        // The -1 stays if Finish is never called, so the check for 0 cannot pass by accident.
        int32_t busyAtFinish = -1;
        S().onCall = [&](const writer_fake::Call& c) {
            if (c.op == "Finish") busyAtFinish = x->mCallbacksInProgress.load() + x->mFramesInFlight.load();
        };
        // The two counters drop one after the other. With segments, a drain that waited only for
        // the callbacks would reach Finish about 30 ms too early, with one request still in
        // flight, and busyAtFinish would be 1.
        std::thread renderThread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            x->mCallbacksInProgress = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            x->mFramesInFlight = 0;
        });
        EXPECT_EQ(x->WriteMovie(), 0);
        // The thread works on x, which it captures by reference, so it has to end before the next
        // case replaces the exporter.
        renderThread.join();
        EXPECT_EQ(busyAtFinish, 0);
    }
}

// With the real writer, whatever the set-up and closing steps answer, the movie is finished once
// and readers open it.
TEST_F(WriteMovieTest, TheRealWriterFinishesAReadableMovie) {
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "video and audio" : "audio only");
        Fresh(false);
        AddAudio(48000, 3 * 48000);
        if (!video) AudioOnly(48000, 3 * 48000);
        const std::string path = PathOf(video ? "video.mov" : "audio.mov");
        x->mSettings.outputPath = x->mSettings.moviePath = scrivel_test::U16(path);
        // In the video case no frame is queued and Fresh sets no picture size, so the result may
        // be an error and is not checked. What counts is one Finish, answered with 0 by the real
        // writer, and a file that opens.
        x->WriteMovie();
        EXPECT_EQ(Count("Finish"), 1u);
        EXPECT_EQ(S().Of("Finish")[0].result, 0);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path, false);
        EXPECT_NE(probe.at("format.format_name").find("mov"), std::string::npos);
        const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
        EXPECT_TRUE(movie.Root().Child(scrivel_test::FourCC("mvhd")));
    }
}

}  // namespace
