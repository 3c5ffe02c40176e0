// Closed captions: read through the host's Captioning suite, written as the 'c608' track.
#include "TrackTestSupport.h"

#include "sdk/CaptioningSuite.h"

#include <functional>
#include <optional>

namespace tracks_test {
namespace {

using scrivel_test::Box;
using scrivel_test::FourCC;

// Checks caption export in two parts that meet in the exporter's mCaptions list. Reading tests
// fill the simulated timeline, call ReadClosedCaptions and look at the list, the calls made and
// the progress shown. Writing tests skip the host: Caption puts entries straight into the list,
// and WriteCaptions turns it into a movie whose durations, start offset and sample bytes are read
// back. Times in the list are host ticks, those in the movie are units of its timescale.
constexpr int64_t kFrame2997 = 8475667200;

class ClosedCaptionsTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        // Fresh does not touch this field, so the flag holds for later exporter objects until a
        // test clears it.
        request.exportClosedCaptions = 1;
    }
    hostsim::SequenceTimeline& Timeline() { return host.Export().timeline; }
    std::vector<int64_t> CaptionTimes() const {
        std::vector<int64_t> times;
        for (const Wrenfield::CaptionEntry& c : x->mCaptions) times.push_back(c.time);
        return times;
    }
    // Writes the exporter's caption list into a movie of its own; the movie's caption track.
    Box WriteCaptions(const std::string& name) {
        auto w = OpenWriter(name, x->mSettings.movieTimescale);
        uint64_t cc = 0;
        EXPECT_EQ(x->AddClosedCaptionTrack(*w, cc), 0);
        EXPECT_EQ(x->WriteClosedCaptionSamples(*w, cc), 0);
        EXPECT_EQ(w->Finish(), 0);
        path = PathOf(name);
        movie = scrivel_test::ReadMovie(path);
        return movie.Track(0);
    }
    void Caption(int64_t time, std::vector<uint8_t> bytes) {
        Wrenfield::CaptionEntry e;
        e.time = time;
        e.bytes.Assign(bytes.data(), bytes.size());
        x->mCaptions.push_back(e);
    }
    std::string path;
    // The Box returned by WriteCaptions points into this movie, so it must outlive the checks; the
    // next call replaces it.
    scrivel_test::Movie movie;
};

TEST_F(ClosedCaptionsTest, ReadsEveryCaptionOfTheRangeWithProgressText) {
    // From 1 s to 3 s; a caption before the range is not asked for, one at the end is read.
    Range(kSecond, 3 * kSecond);
    Timeline().captions = {{kSecond / 2, {1, 2, 3, 4}},
                           {30 * kFrame2997, {0x94, 0x20, 0x80, 0x80}},
                           {60 * kFrame2997, {0x94, 0x2f, 0x80, 0x80, 9, 9}},
                           {3 * kSecond, {0x94, 0x2c}}};
    ASSERT_EQ(x->ReadClosedCaptions(), 0);

    EXPECT_EQ(CaptionTimes(), (std::vector<int64_t>{30 * kFrame2997, 60 * kFrame2997, 3 * kSecond}));
    const std::vector<uint8_t> six{0x94, 0x2f, 0x80, 0x80, 9, 9};
    EXPECT_EQ(x->mCaptions[1].bytes, GV::BinaryData(six.data(), six.size()));
    // The first question is for one tick before the range. The host answers with the next caption
    // after the time asked, so asking for the start itself would miss a caption lying exactly
    // there.
    EXPECT_EQ(Timeline().captionTimesAsked.front(), kSecond - 1);

    const auto texts = host.Export().ProgressTexts();
    // The times shown count 29.97 frames at 30 to the second, though the export runs at 25. The
    // caption at 3 s is 89.9 such frames in, rounded down to 89, which is 2 seconds and 29 frames.
    // The final empty text with fraction 0 clears the display.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Reading Closed Captions: 00:00:01:00",
                                                  u"Reading Closed Captions: 00:00:02:00",
                                                  u"Reading Closed Captions: 00:00:02:29", u""}));
    const auto reports = host.Export().ProgressReports();
    ASSERT_EQ(reports.size(), 4u);
    // The fraction is the caption's place within the range: 30 frames of 29.97 last 1.001 s, so
    // 0.001 s of 2 s, or 0.0005.
    EXPECT_NEAR(reports[0], (30.0 * kFrame2997 - kSecond) / (2.0 * kSecond), 1e-6);
    EXPECT_FLOAT_EQ(reports[2], 0.99f) << "the fraction stops short of the end";
    EXPECT_EQ(reports[3], 0.0f);
}

TEST_F(ClosedCaptionsTest, TheReadingEndsWithWhatWasReadWhenTheHostFailsStopsOrCancels) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void()> setUp;
        size_t captions;
        std::optional<Calls> calls;  // unset: not checked
    };
    const std::string next = "GetNextCaptionData";
    // A count of 2 or 3 shows that captions read before the stop are kept. The cancelling case
    // keeps its second caption too, because progress is reported for a caption already read. Its
    // answer is placed by the number of reports so far plus 1, as the host keeps its reports from
    // case to case.
    const Case cases[] = {
        {"the caption flag is clear: nothing is asked", [&] { request.exportClosedCaptions = 0; }, 0,
         Calls{}},
        {"no captions", [&] { Timeline().hasCaptions = 0; }, 0, Calls{"HasCaptions"}},
        {"has-captions fails", [&] { Timeline().hasCaptionsResult = 9; }, 0, Calls{"HasCaptions"}},
        {"the size fails", [&] { Timeline().largestSizeResult = 9; }, 0, Calls{"HasCaptions", "GetLargestCaptionDataSize"}},
        {"the size is 0", [&] { Timeline().largestSize = 0; }, 0, Calls{"HasCaptions", "GetLargestCaptionDataSize"}},
        {"the third data call fails", [&] { Timeline().failNextDataAt = 2; }, 2, std::nullopt},
        {"the host stops with an error", [&] { Timeline().endOfCaptionsResult = 9; }, 3, std::nullopt},
        // The end of the data answered without moving on: the loop must not spin.
        {"the host stops without moving on", [] {}, 3,
         Calls{"HasCaptions", "GetLargestCaptionDataSize", next, next, next, next}},
        {"the user cancels at the second caption",
         [&] { host.Export().progressAnswers = {{host.Export().ProgressReports().size() + 1, 1}}; }, 2,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        request.exportClosedCaptions = 1;
        host.Export().progressAnswers.clear();
        // The host outlives Fresh, so faults and recorded calls of the previous case are wiped
        // here, before setUp adds those of this one.
        Timeline() = {};
        Timeline().captions = {{kSecond, {1, 2, 3, 4}}, {2 * kSecond, {5, 6, 7, 8}}, {3 * kSecond, {9, 10, 11, 12}}};
        c.setUp();
        // Whatever ends the reading, the result is 0: trouble with captions does not fail the
        // export.
        ASSERT_EQ(x->ReadClosedCaptions(), 0);
        EXPECT_EQ(x->mCaptions.size(), c.captions);
        if (c.calls) {
            EXPECT_EQ(Timeline().captionCalls, *c.calls);
        }
    }
}

TEST_F(ClosedCaptionsTest, SamplesLastUntilTheNextCaptionInFramesOfTheMovie) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::pair<double, size_t>> captions;  // time in frames, number of bytes
        std::vector<int64_t> durations;
        int64_t offset;
    };
    // Starts are rounded down to frames and a sample runs to the next entry within the range. With
    // a range of frames 10 to 50, the caption at 12 gets offset 2 and lasts 50 - 12 = 38; the one
    // at 60 is skipped. An entry of 2 bytes still ends the sample before it, giving 5, 5 and 235.
    const Case cases[] = {
        {"a first caption 10 frames in", [] {}, {{10, 4}, {20, 4}}, {10, 230}, 10},
        {"a caption at the start: no offset; the last lasts to the end", [] {}, {{0, 4}}, {250}, 0},
        {"a short entry holds its place as an empty sample", [] {}, {{5, 4}, {10, 2}, {15, 4}}, {5, 5, 235}, 5},
        {"captions outside the range are skipped", [&] { Range(10 * kFrame25, 50 * kFrame25); },
         {{5, 4}, {12, 4}, {60, 4}}, {38}, 2},
        {"a caption at the export end lasts 1", [] {}, {{0, 4}, {250, 4}}, {250, 1}, 0},
        {"times between frames: each caption still starts at its own frame", [] {},
         {{1.5, 4}, {3, 4}, {4.5, 4}, {6, 4}}, {2, 1, 2, 244}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.setUp();
        for (const auto& [frames, size] : c.captions)
            Caption(int64_t(frames * kFrame25), std::vector<uint8_t>(size, 0x94));
        const Box trak = WriteCaptions("cc" + std::to_string(n++) + ".mov");
        EXPECT_EQ(SampleDurations(trak), c.durations);
        EXPECT_EQ(LeadingEmptyEdit(trak), c.offset);
    }
}

TEST_F(ClosedCaptionsTest, At24pWithPulldownAFrameLastsItsTrueLengthInTheMovie) {
    // 23.976 frames in a 29.97 movie (2997 / 100): 125 units a frame, not 100.
    Video(kFrame23976, 2997, 100);
    // Ends on a whole number of 23.976 frames, so the second caption lasts exactly 240 - 96 = 144
    // frames.
    Range(0, 240 * kFrame23976);
    Caption(48 * kFrame23976, {1, 2, 3, 4});
    Caption(96 * kFrame23976, {1, 2, 3, 4});
    const Box trak = WriteCaptions("pr24.mov");
    EXPECT_EQ(SampleDurations(trak), (std::vector<int64_t>{48 * 125, 144 * 125}));
    EXPECT_EQ(LeadingEmptyEdit(trak), 48 * 125);
}

TEST_F(ClosedCaptionsTest, EachSampleHoldsTheTwoFieldPairsInCdatAndCdt2) {
    // The first two bytes go to 'cdat' and the next two to 'cdt2'; the 0x77 pair is dropped. The
    // 2-byte entry below is too short for both fields, so its own bytes are not used and both
    // atoms carry 0x80 0x80. Either way a sample is two atoms of 8 + 2 bytes.
    Caption(0, {0x94, 0x20, 0x15, 0x2c, 0x77, 0x77});
    Caption(kFrame25, {0x94, 0x2f});
    const Box trak = WriteCaptions("bytes.mov");
    EXPECT_EQ(trak.At("mdia/minf/stbl/stsd/c608").type, FourCC("c608"));
    EXPECT_EQ(trak.Child(FourCC("tkhd")).U32(76), 720u << 16);
    const scrivel_test::Samples samples = scrivel_test::ExpandSamples(trak);
    ASSERT_EQ(samples.sizes, (std::vector<uint32_t>{20, 20}));
    const std::vector<uint8_t> first{0, 0, 0, 10, 'c', 'd', 'a', 't', 0x94, 0x20,
                                     0, 0, 0, 10, 'c', 'd', 't', '2', 0x15, 0x2c};
    const std::vector<uint8_t> empty{0, 0, 0, 10, 'c', 'd', 'a', 't', 0x80, 0x80,
                                     0, 0, 0, 10, 'c', 'd', 't', '2', 0x80, 0x80};
    EXPECT_EQ(scrivel_test::ReadFile(path, samples.offsets[0], 20), first);
    EXPECT_EQ(scrivel_test::ReadFile(path, samples.offsets[1], 20), empty);
}

TEST_F(ClosedCaptionsTest, ARefusedTrackGives3) {
    auto w = QT::CreateQTWriter();  // never opened
    uint64_t cc = 0;
    EXPECT_EQ(x->AddClosedCaptionTrack(*w, cc), 3);
}

}  // namespace
}  // namespace tracks_test
