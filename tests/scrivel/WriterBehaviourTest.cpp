// Chunks, appended samples, queued disk writes, refused calls and write failures.
#include <sys/stat.h>

#include <cstring>

#include "support/MovieCheck.h"
#include "Scrivel/Testing.h"

namespace scrivel_test {
namespace {

using QT::QTWriter;

// Video of a codec no reader decodes, since these samples are not pictures.
uint64_t AddVideo(QTWriter& w) { return AddVideoTrack(w, FourCC("tst0"), 16, 16, 24, 25); }
// Signed 16-bit samples in two channels make one sound frame 4 bytes, so the tests size their
// audio as 4 times a frame count.
uint64_t AddSound(QTWriter& w) { return AddSoundTrack(w, QT::kSoundSInt16LE, 2, 48000, {1, 2}); }

// The bytes climb by 7 and wrap at 256: Bytes(3, 1) is 1, 8, 15. Buffers built from different
// first values differ at each index they share, so a swapped or misplaced sample shows in its
// content.
std::vector<uint8_t> Bytes(size_t size, uint8_t first) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(first + i * 7);
    return v;
}

// Takes pointers because an initializer_list of vectors would copy each of them. The pieces are
// joined in the order given.
std::vector<uint8_t> Concat(std::initializer_list<const std::vector<uint8_t>*> parts) {
    std::vector<uint8_t> out;
    for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
}

// The bytes of every sample of a track, read from the file through its sample tables.
std::vector<std::vector<uint8_t>> SampleBytes(const std::string& path, const Box& trak) {
    // Sizes and offsets run in parallel, one entry per sample, so a wrong chunk offset and a wrong
    // sample size both show up as wrong bytes.
    const Samples s = ExpandSamples(trak);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < s.sizes.size(); ++i) out.push_back(ReadFile(path, s.offsets[i], s.sizes[i]));
    return out;
}

// A chunk ends when its track is flushed or when another track's bytes come in between. Here f0
// and f1 share a chunk that the flush closes, f2 stands alone because audio follows it, and f3
// opens the third chunk, which gives 2, 1, 1.
TEST_F(MovieTest, ChunksFollowFlushesAndInterleaving) {
    auto w = OpenWriter("chunks.mov", 25);
    const uint64_t v = AddVideo(*w);
    const uint64_t a = AddSound(*w);
    const auto f0 = Bytes(100, 1), f1 = Bytes(120, 2), f2 = Bytes(90, 3), f3 = Bytes(80, 4);
    // 1920 sound frames at 48000 a second last 40 ms, as long as one video frame at 25 a second,
    // and take 7680 bytes.
    const auto audio = Bytes(4 * 1920, 5);
    ASSERT_EQ(w->AddSample(v, f0.data(), f0.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(v, f1.data(), f1.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->FlushTrack(v), 0);
    ASSERT_EQ(w->AddSample(v, f2.data(), f2.size(), 1, 1, 0, 0, 0), 0);
    // The fourth argument is the sample count and the fifth the duration of one sample, so this
    // single call adds 1920 samples that must land in one chunk.
    ASSERT_EQ(w->AddSample(a, audio.data(), audio.size(), 1920, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(v, f3.data(), f3.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("chunks.mov");
    const Movie m = ReadMovie(path);
    EXPECT_EQ(ExpandSamples(m.Track(0)).samplesPerChunk, (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(SampleBytes(path, m.Track(0)), (std::vector<std::vector<uint8_t>>{f0, f1, f2, f3}));
    EXPECT_EQ(ExpandSamples(m.Track(1)).samplesPerChunk, (std::vector<uint32_t>{1920}));
    EXPECT_FALSE(m.Track(0).At("mdia/minf/stbl/stss"));  // every sample is a sync sample
    EXPECT_FALSE(m.Track(0).At("mdia/minf/stbl/ctts"));
}

// An append must lengthen the last sample without adding a new one, both while that sample is
// still the newest data in the file and after another track has written behind it.
TEST_F(MovieTest, AppendedBytesStayInTheSameSample) {
    auto w = OpenWriter("append.mov", 25);
    const uint64_t v = AddVideo(*w);
    const uint64_t a = AddSound(*w);
    const auto p0 = Bytes(50, 10), p1 = Bytes(30, 20), q0 = Bytes(40, 30), q1 = Bytes(25, 40);
    const auto audio = Bytes(4 * 100, 50);
    // Appended directly after the sample.
    ASSERT_EQ(w->AddSample(v, p0.data(), p0.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AppendToLastSample(v, p1.data(), p1.size()), 0);
    // Appended after another track's bytes: the sample is written again, whole.
    ASSERT_EQ(w->AddSample(v, q0.data(), q0.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(a, audio.data(), audio.size(), 100, 1, 0, 0, 0), 0);
    // The audio now lies behind q0, so q1 cannot simply follow it. A sample has one offset and one
    // size in the tables, so its 40 + 25 = 65 bytes have to be contiguous.
    ASSERT_EQ(w->AppendToLastSample(v, q1.data(), q1.size()), 0);
    // The track has samples and 4 bytes are one whole sound frame, so the refusal is about
    // appending to sound at all, not about the size.
    ASSERT_EQ(w->AppendToLastSample(a, audio.data(), 4), QT::kErrInvalidArgument);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("append.mov");
    const Movie m = ReadMovie(path);
    EXPECT_EQ(SampleBytes(path, m.Track(0)),
              (std::vector<std::vector<uint8_t>>{Concat({&p0, &p1}), Concat({&q0, &q1})}));
    // 100 and not 101: the refused append left no extra sound frame behind.
    EXPECT_EQ(SampleBytes(path, m.Track(1)).size(), 100u);
    // Four calls put bytes into the video track, but only the two AddSample calls count as frames.
    // The probe returns its values as text.
    EXPECT_EQ(ProbeMovie(path, false).at("streams.stream.0.nb_frames"), "2");
}

// The same calls give the same media data whatever the number of queued buffers, also with
// samples larger than one buffer.
TEST_F(MovieTest, QueuedBuffersWriteWhatDirectWritesWrite) {
    const auto big = Bytes(5 << 20, 3);  // more than two buffers
    const auto small = Bytes(333, 9);
    std::vector<uint8_t> reference;
    // The run with 0 comes first and becomes the reference for the others. A negative count must
    // be accepted too and give the same bytes.
    for (int32_t buffers : {0, -3, 1, 4}) {
        SCOPED_TRACE(buffers);
        // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "q" + std::to_string(...).
        std::string name = "q";
        name += std::to_string(buffers);
        name += ".mov";
        auto w = OpenWriter(name, 25, buffers);
        const uint64_t v = AddVideo(*w);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(w->AddSample(v, small.data(), small.size(), 1, 1, 0, 0, 0), 0);
            ASSERT_EQ(w->AddSample(v, big.data(), big.size(), 1, 1, 0, 0, 0), 0);
        }
        ASSERT_EQ(w->Finish(), 0);
        const Movie m = ReadMovie(PathOf(name));
        // The range from 0 to m.fileOffset holds the header and the media data but not the movie
        // box, so the comparison covers exactly what the sample calls wrote.
        const auto media = ReadFile(PathOf(name), 0, m.fileOffset);
        // 36 header bytes plus 3 * (5242880 + 333) make 15729675. Checking the size first also
        // keeps an empty read from becoming the reference.
        ASSERT_EQ(media.size(), 36 + 3 * (big.size() + small.size()));
        if (reference.empty())
            reference = media;
        else
            EXPECT_TRUE(media == reference);
        // Neither a full buffer nor a sample larger than a buffer may split a chunk: with one
        // track and no flush, the six samples stay together.
        EXPECT_EQ(ExpandSamples(m.Track(0)).samplesPerChunk, (std::vector<uint32_t>{6}));
    }
}

// ---- refused calls

TEST_F(MovieTest, RefusedCallsAnswerNegativeAndChangeNothing) {
    auto w = OpenWriter("refused.mov", 25);
    const uint64_t v = AddVideo(*w);
    const uint64_t a = AddSound(*w);
    uint64_t text = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackText, 25, 0, 0, QT::CreateTextDescription(), &text), 0);
    const auto b = Bytes(16, 1);
    // Starts at a value other than 0, so that the 0 found at the end proves that a refused
    // AddTrack wrote it.
    uint64_t out = 99;

    struct Case {
        const char* what;
        int32_t result;
        int32_t expected;
    };
    // The calls run while the array is being built, from top to bottom, on one open writer. The
    // order matters for "append to no sample", which relies on the AddSample calls above it having
    // left the video track empty. Of the sizes, 16 is not divisible by a count of 3, and 6 bytes
    // are one and a half sound frames.
    const Case cases[] = {
        {"null description", w->AddTrack(QT::kTrackVideo, 25, 16, 16, nullptr, &out), QT::kErrInvalidDescription},
        {"description of another kind", w->AddTrack(QT::kTrackSound, 48000, 0, 0, QT::CreateTextDescription(), &out), QT::kErrInvalidDescription},
        {"no sample type", w->AddTrack(QT::kTrackSound, 48000, 0, 0, QT::CreateSoundDescription(0, 2, 48000, -1, {1, 2}, false), &out), QT::kErrInvalidDescription},
        {"labels for other channels", w->AddTrack(QT::kTrackSound, 48000, 0, 0, QT::CreateSoundDescription(0, 6, 48000, QT::kSoundSInt16LE, {1, 2}, false), &out), QT::kErrInvalidDescription},
        {"image of no size", w->AddTrack(QT::kTrackVideo, 25, 16, 16, QT::CreateImageDescription(FourCC("apcn"), u"", 0, 16, 24, 0, {1, 1}), &out), QT::kErrInvalidDescription},
        {"unknown field type", w->AddTrack(QT::kTrackVideo, 25, 16, 16, QT::CreateImageDescription(FourCC("apcn"), u"", 16, 16, 24, 7, {1, 1}), &out), QT::kErrInvalidDescription},
        {"timecode of no rate", w->AddTrack(QT::kTrackTimecode, 25, 0, 0, QT::CreateTimecodeDescription(0, 1, 25, false), &out), QT::kErrInvalidDescription},
        {"unknown track type", w->AddTrack(261, 25, 0, 0, QT::CreateTextDescription(), &out), QT::kErrInvalidArgument},
        {"track timescale 0", w->AddTrack(QT::kTrackText, 0, 0, 0, QT::CreateTextDescription(), &out), QT::kErrInvalidArgument},
        {"handle 0", w->AddSample(0, b.data(), b.size(), 1, 1, 0, 0, 0), QT::kErrInvalidTrack},
        {"unknown handle", w->AddSample(77, b.data(), b.size(), 1, 1, 0, 0, 0), QT::kErrInvalidTrack},
        {"null bytes", w->AddSample(v, nullptr, 16, 1, 1, 0, 0, 0), QT::kErrInvalidArgument},
        {"no bytes", w->AddSample(v, b.data(), 0, 1, 1, 0, 0, 0), QT::kErrInvalidArgument},
        {"count 0", w->AddSample(v, b.data(), b.size(), 0, 1, 0, 0, 0), QT::kErrInvalidArgument},
        {"size not a multiple of count", w->AddSample(v, b.data(), b.size(), 3, 1, 0, 0, 0), QT::kErrInvalidArgument},
        {"negative duration", w->AddSample(v, b.data(), b.size(), 1, -1, 0, 0, 0), QT::kErrInvalidArgument},
        {"duration past 32 bits", w->AddSample(v, b.data(), b.size(), 1, int64_t(1) << 32, 0, 0, 0), QT::kErrTooLarge},
        {"reserved argument", w->AddSample(v, b.data(), b.size(), 1, 1, 5, 0, 0), QT::kErrInvalidArgument},
        {"partial sound frames", w->AddSample(a, b.data(), 6, 1, 1, 0, 0, 0), QT::kErrInvalidArgument},
        {"append to no sample", w->AppendToLastSample(v, b.data(), b.size()), QT::kErrInvalidArgument},
        {"text sample on video", w->AddTextSample(v, u"x", 1), QT::kErrInvalidArgument},
        {"null text", w->AddTextSample(text, nullptr, 1), QT::kErrInvalidArgument},
        {"reference to itself", w->AddTrackReference(v, v, QT::kReferenceChapter), QT::kErrInvalidArgument},
        {"unknown reference kind", w->AddTrackReference(v, text, 258), QT::kErrInvalidArgument},
        {"negative start offset", w->SetTrackStartOffset(v, -1), QT::kErrInvalidArgument},
        {"null user data", w->AddMovieUserData(FourCC("ALFA"), nullptr, 4), QT::kErrInvalidArgument},
        {"second open", w->Open(u"/tmp/x.mov", 25, 0), QT::kErrWrongState},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(out, 0u);  // cleared by every refused AddTrack

    // Finish closes the writer for good. The arguments below are valid ones, so the state alone
    // explains the kErrWrongState answers.
    ASSERT_EQ(w->Finish(), 0);
    EXPECT_EQ(w->Finish(), QT::kErrWrongState);
    EXPECT_EQ(w->AddSample(v, b.data(), b.size(), 1, 1, 0, 0, 0), QT::kErrWrongState);
    EXPECT_EQ(w->AddTrack(QT::kTrackText, 25, 0, 0, QT::CreateTextDescription(), &out), QT::kErrWrongState);
    EXPECT_EQ(w->AddMovieUserData(FourCC("FIEL"), b.data(), 4), QT::kErrWrongState);
    EXPECT_EQ(w->FlushTrack(v), QT::kErrWrongState);
    // The refusals left a movie with its three empty tracks.
    const Probe p = ProbeMovie(PathOf("refused.mov"), false);
    EXPECT_EQ(p.at("format.nb_streams"), "3");
}

TEST_F(MovieTest, OpenFailuresAreNegativeAndTheWriterStaysClosed) {
    mkdir(PathOf("folder").c_str(), 0755);
    struct Case {
        const char* what;
        std::string path;
        uint32_t timescale;
        int32_t expected;
    };
    const Case cases[] = {
        {"missing folder", PathOf("no/such/movie.mov"), 25, QT::kErrPathNotFound},
        {"path names a folder", PathOf("folder"), 25, QT::kErrAccessDenied},
        {"empty path", "", 25, QT::kErrPathNotFound},
        {"timescale 0", PathOf("zero.mov"), 0, QT::kErrInvalidArgument},
    };
    for (const Case& c : cases) {
        // A fresh writer per case, so that a failed open cannot influence the next one.
        auto w = QT::CreateQTWriter();
        EXPECT_EQ(w->Open(U16(c.path).c_str(), c.timescale, 4), c.expected) << c.what;
        // A failed Open leaves nothing to finish, so Finish answers as it does on a writer that
        // was never opened.
        EXPECT_EQ(w->Finish(), QT::kErrWrongState) << c.what;
        EXPECT_EQ(w->GetDuration(), 0);
    }
    auto w = QT::CreateQTWriter();
    EXPECT_EQ(w->Open(nullptr, 25, 0), QT::kErrInvalidArgument);
    // The hook fails one open only. The path is a good one, so the error code can come from
    // nowhere else, and no file may be left behind.
    QT::testing::FailNextOpen(QT::kErrAccessDenied);
    EXPECT_EQ(w->Open(U16(PathOf("forced.mov")).c_str(), 25, 0), QT::kErrAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(PathOf("forced.mov")));
    // The hook is used up: the same writer opens now.
    EXPECT_EQ(w->Open(U16(PathOf("forced.mov")).c_str(), 25, 0), 0);
    EXPECT_EQ(w->Finish(), 0);
}

// ---- write failures

struct FaultCase {
    uint64_t budget;  // bytes that reach the disk
    int32_t buffers;
};

// The parameter interface is mixed into MovieTest, so that the faults run against the same writer
// and path helpers as the other tests.
class WriteFaultTest : public MovieTest, public ::testing::WithParamInterface<FaultCase> {};

// Whichever write fails, some call answers the failure: never is every call a success.
TEST_P(WriteFaultTest, TheFailureIsAnsweredByACallOrByFinish) {
    const FaultCase& c = GetParam();
    auto w = OpenWriter("fault.mov", 25, c.buffers);
    const uint64_t v = AddVideo(*w);
    // Set only after the movie is open and has its track, so the failure falls into the sample
    // calls or Finish.
    QT::testing::FailWritesAfter(c.budget);
    const auto frame = Bytes(300 << 10, 1);  // 20 frames: 6 MB of media data
    // Keeps the first answer that is not 0 and ends the loop there. With queued buffers the write
    // happens later than the call, so this may stay 0 for all 20 frames.
    int32_t first = 0;
    for (int i = 0; i < 20 && first == 0; ++i)
        first = w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0);
    // Called even after a failed sample, because Finish must not report success for a movie that
    // lacks data.
    const int32_t finish = w->Finish();
    EXPECT_TRUE(first < 0 || finish < 0) << first << " " << finish;
    if (first < 0) {
        EXPECT_EQ(first, QT::kErrDiskFull);
        EXPECT_LT(finish, 0);  // Finish too reports that the movie is not complete
    } else {
        EXPECT_EQ(finish, QT::kErrDiskFull);
    }
    // A failed Finish ends the writer as a successful one does, so a second call is refused rather
    // than tried again.
    EXPECT_EQ(w->Finish(), QT::kErrWrongState);
}

constexpr uint64_t kHeader = 36;  // 'ftyp', 'wide' and the 'mdat' header
constexpr uint64_t kFrame = 300 << 10;
// A frame is 307200 bytes. 36 + 10 * 307200 + 5 ends 5 bytes into the eleventh frame, and so does
// 3 << 20 = 3145728 fall inside it. 36 + 20 * 307200 + 10 lets the media data through and stops 10
// bytes later, when only Finish is left to report it. The budgets are repeated with queued buffers
// because the failure then surfaces at another call.
INSTANTIATE_TEST_SUITE_P(Budgets, WriteFaultTest,
                         ::testing::Values(FaultCase{100, 0},                           // first frame
                                           FaultCase{kHeader + 10 * kFrame + 5, 0},     // eleventh frame
                                           FaultCase{kHeader + 20 * kFrame + 10, 0},    // the 'moov'
                                           FaultCase{100, 4}, FaultCase{3 << 20, 4},
                                           FaultCase{kHeader + 20 * kFrame + 10, 4},
                                           FaultCase{kHeader + 20 * kFrame + 10, 1}));

}  // namespace
}  // namespace scrivel_test
