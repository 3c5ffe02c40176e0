// Sequence markers and the chapter track.
#include "TrackTestSupport.h"

#include "sdk/MarkerSuite.h"

#include <optional>

namespace tracks_test {
namespace {

using scrivel_test::Box;
using scrivel_test::FourCC;

// Drives the two halves of chapter export apart from a full export: reading markers from the
// simulated host into mMarkers, and turning that list into a text track. Tests change the host's
// timeline or the request first, then call the exporter. Those about timing go through
// WriteChapters, which reads, writes, finishes and reopens a movie, and compare durations and the
// leading empty edit in movie units. The remaining tests look at mMarkers directly or at the
// references between tracks.
class ChapterTrackTest : public TrackTest {
protected:
    void SetMarkers(const std::vector<hostsim::SequenceMarker>& markers) { host.Export().timeline.markers = markers; }
    // Reads the host's markers into a fresh exporter object and writes the chapter track on its
    // own into a movie of the export's timescale; the movie's chapter track.
    Box WriteChapters(const std::string& name, zpResult expected = 0) {
        x->mMarkers.clear();
        EXPECT_EQ(x->ReadSequenceMarkers(), 0);
        auto w = OpenWriter(name, Timescale());
        uint64_t chapters = 0;
        // No video track and an empty audio list are passed, so the chapter track stands alone and
        // is track 0 of the movie. Only the sample step below may return something other than 0.
        EXPECT_EQ(x->AddChapterTrack(*w, Timescale(), 0, {}, chapters), 0);
        EXPECT_EQ(x->WriteChapterSamples(*w, chapters), expected);
        EXPECT_EQ(w->Finish(), 0);
        movie = scrivel_test::ReadMovie(PathOf(name));
        return movie.Track(0);
    }
    // Kept as a member because a Box points into the movie's bytes. The Box that WriteChapters
    // returns is good until the next call replaces this movie.
    scrivel_test::Movie movie;
};

TEST_F(ChapterTrackTest, ReadsEveryMarkerInWalkOrderWithItsChapterName) {
    // The times are out of order on purpose (5, 1, 2, 20 s), so a sort while reading would show.
    // The marker at 20 s lies past the 10 s export and is still listed: the range is applied when
    // samples are written. A missing name and an empty one both end up as an empty string.
    SetMarkers({{5 * kSecond, "Intro"}, {kSecond, std::nullopt}, {2 * kSecond, "Caf\xc3\xa9 \xe2\x80\x94 Nacht"},
                {20 * kSecond, ""}});
    ASSERT_EQ(x->ReadSequenceMarkers(), 0);
    ASSERT_EQ(x->mMarkers.size(), 4u);
    EXPECT_EQ(x->mMarkers[0].start, 5 * kSecond);
    EXPECT_EQ(x->mMarkers[0].chapterName, u"Intro");
    EXPECT_EQ(x->mMarkers[1].start, kSecond);
    EXPECT_EQ(x->mMarkers[1].chapterName, u"");
    EXPECT_EQ(x->mMarkers[2].chapterName, u"Caf\u00e9 \u2014 Nacht");
    EXPECT_EQ(x->mMarkers[3].start, 20 * kSecond);
}

TEST_F(ChapterTrackTest, AValueTheHostFailsToGiveIsNotUsed) {
    // The host leaves junk behind a failed value: an unusable start, a name pointer to nowhere.
    SetMarkers({{kSecond, "A"}, {2 * kSecond, "B"}, {3 * kSecond, "C"}});
    // Faults are keyed by marker index and value. Marker 0 loses its start and is dropped, while
    // marker 1 loses only its name and stays with an empty one, so B's entry comes first in the
    // list.
    host.Export().timeline.markerValueFaults = {{{0, kMarkerValueStart}, 5}, {{1, kMarkerValueChapterName}, 5}};
    ASSERT_EQ(x->ReadSequenceMarkers(), 0);
    ASSERT_EQ(x->mMarkers.size(), 2u) << "a marker without its start has no place";
    EXPECT_EQ(x->mMarkers[0].start, 2 * kSecond);
    EXPECT_EQ(x->mMarkers[0].chapterName, u"");
    EXPECT_EQ(x->mMarkers[1].chapterName, u"C");
}

TEST_F(ChapterTrackTest, WithoutTheMarkerSuiteOrForAnotherTimelineThereAreNoMarkers) {
    SetMarkers({{kSecond, "A"}});
    request.timelineID = host.Export().timeline.timelineID + 1;
    ASSERT_EQ(x->ReadSequenceMarkers(), 0);
    EXPECT_TRUE(x->mMarkers.empty());

    // The matching timeline is restored first, so that the missing suite is the only reason left
    // for an empty list. The fault is set after Fresh has run AcquireSuites, so the test relies on
    // the marker suite being fetched when the markers are read.
    request.timelineID = host.Export().timeline.timelineID;
    host.SetSuiteFault(kMarkerSuiteName, hostsim::SuiteFault::Missing);
    ASSERT_EQ(x->ReadSequenceMarkers(), 0);
    EXPECT_TRUE(x->mMarkers.empty());
}

TEST_F(ChapterTrackTest, ChaptersStartAtTheirMarkersAndLastUntilTheNextChapter) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<hostsim::SequenceMarker> markers;
        std::vector<int64_t> durations;
        int64_t offset;
    };
    const auto f25 = [](double frames) { return int64_t(frames * kFrame25); };
    // Durations are differences between chapter starts already rounded down to frames. In the last
    // case 1.5, 3, 4.5 and 6 become frames 1, 3, 4 and 6, giving 2, 1, 2 and 250 - 6 = 244;
    // rounding each length of 1.5 by itself would drift. With pulldown, 10 s holds 239 whole
    // frames, hence 239 - 96 for the last chapter.
    const Case cases[] = {
        {"a first chapter 2 s in at 25 fps", [] {}, {{2 * kSecond, "A"}, {6 * kSecond, "B"}}, {100, 100}, 50},
        {"markers without a name neither write nor end a chapter", [] {},
         {{kSecond, "A"}, {3 * kSecond, std::nullopt}, {4 * kSecond, ""}, {5 * kSecond, "B"}}, {100, 125}, 25},
        {"a chapter at the export end lasts 1", [] {}, {{0, "A"}, {10 * kSecond, "B"}}, {250, 1}, 0},
        {"a cancelled export's end, its cut, takes no chapter", [&] { x->mSettings.cutShort = true; },
         {{0, "A"}, {10 * kSecond, "B"}}, {250}, 0},
        {"a named marker after the end: the last chapter runs to the end", [] {},
         {{4 * kSecond, "A"}, {12 * kSecond, "B"}}, {150}, 100},
        {"markers before the export start are skipped", [&] { Range(2 * kSecond, 10 * kSecond); },
         {{kSecond, "A"}, {3 * kSecond, "B"}}, {175}, 25},
        {"audio only at 48000 Hz: one frame is one sample", [&] { AudioOnly(48000); },
         {{kSecond, "A"}, {2 * kSecond, "B"}}, {48000, 8 * 48000}, 48000},
        // 23.976 frames shown at 29.97 (2997 / 100): a frame lasts 125 units.
        {"24p with pulldown", [&] { Video(kFrame23976, 2997, 100); },
         {{48 * kFrame23976, "A"}, {96 * kFrame23976, "B"}}, {48 * 125, (239 - 96) * 125}, 48 * 125},
        {"times between frames: each chapter still starts at its own frame", [] {},
         {{f25(1.5), "A"}, {f25(3), "B"}, {f25(4.5), "C"}, {f25(6), "D"}}, {2, 1, 2, 244}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // Runs after Fresh, which replaces the exporter object and resets range and video
        // settings. Called earlier, the case's changes would be lost.
        c.setUp();
        SetMarkers(c.markers);
        const Box trak = WriteChapters("chapters" + std::to_string(n++) + ".mov");
        EXPECT_EQ(SampleDurations(trak), c.durations);
        EXPECT_EQ(LeadingEmptyEdit(trak), c.offset);
    }
}

TEST_F(ChapterTrackTest, TheTrackIsNamedAndTheVideoAndEveryAudioTrackReferToIt) {
    auto w = OpenWriter("refs.mov", 25);
    const uint64_t video = scrivel_test::AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 25);
    const uint64_t a1 = scrivel_test::AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2});
    const uint64_t a2 = scrivel_test::AddSoundTrack(*w, QT::kSoundSInt16LE, 1, 48000, {3});
    uint64_t chapters = 0;
    ASSERT_EQ(x->AddChapterTrack(*w, 25, video, {a1, a2}, chapters), 0);
    ASSERT_EQ(w->Finish(), 0);

    const scrivel_test::Movie m = scrivel_test::ReadMovie(PathOf("refs.mov"));
    const Box text = m.Track(3);
    EXPECT_EQ(text.At("mdia/hdlr").U32(8), FourCC("text"));
    EXPECT_EQ(text.At("mdia/mdhd").U32(12), 25u);
    const Box name = text.At("udta/name");
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Payload()), name.PayloadSize()), "Chapter Track");
    // The chapter track was added last, so tracks 0 to 2 are the video and the two sound tracks. A
    // 'chap' reference holds 32-bit track IDs.
    for (size_t t = 0; t < 3; ++t) EXPECT_EQ(m.Track(t).At("tref/chap").U32(0), uint32_t(chapters)) << t;
}

TEST_F(ChapterTrackTest, RefusedTrackOrAudioReferenceGives3AndARefusedVideoReferenceIsIgnored) {
    {
        auto w = QT::CreateQTWriter();  // never opened
        uint64_t chapters = 0;
        EXPECT_EQ(x->AddChapterTrack(*w, 25, 1, {}, chapters), 3);
    }
    auto w = OpenWriter("refused.mov", 25);
    const uint64_t a1 = scrivel_test::AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2});
    const uint64_t a2 = scrivel_test::AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2});
    const uint64_t a3 = scrivel_test::AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2});
    const uint64_t noTrack = 99;
    uint64_t chapters = 0;
    EXPECT_EQ(x->AddChapterTrack(*w, 25, noTrack, {a1, a2}, chapters), 0) << "the video reference is not checked";
    uint64_t chapters2 = 0;
    // The audio references are made in list order: a3 gets its reference, the unknown track is
    // refused, and a1 is not reached. The chapter track itself already exists by then, so
    // chapters2 is set in spite of the result 3.
    EXPECT_EQ(x->AddChapterTrack(*w, 25, noTrack, {a3, noTrack, a1}, chapters2), 3);
    ASSERT_EQ(w->Finish(), 0);
    const scrivel_test::Movie m = scrivel_test::ReadMovie(PathOf("refused.mov"));
    // a1 refers to the first chapter track only: the references stopped at the refused one.
    EXPECT_EQ(m.Track(0).At("tref/chap").PayloadSize(), 4u);
    EXPECT_EQ(m.Track(2).At("tref/chap").U32(0), uint32_t(chapters2));
}

TEST_F(ChapterTrackTest, ARefusedTextSampleGives4AndSetsNoStartOffset) {
    // A name beyond the longest text sample: the writer refuses it.
    SetMarkers({{kSecond, "A"}, {2 * kSecond, std::string(70000, 'x')}});
    const Box trak = WriteChapters("refusedtext.mov", 4);
    // A starts at frame 25 and would end at frame 50, so its sample of 25 units is already in the
    // file when the second name is refused. The offset of 25 is missing because the step ends
    // before setting it.
    EXPECT_EQ(SampleDurations(trak), std::vector<int64_t>{25});
    EXPECT_EQ(LeadingEmptyEdit(trak), 0);
}

}  // namespace
}  // namespace tracks_test
