// A movie with video, closed captions, timecode and chapters, read back by ffprobe and ffmpeg.
#include "TrackTestSupport.h"

#include <fstream>
#include <sstream>

namespace tracks_test {
namespace {

using scrivel_test::FourCC;
using scrivel_test::StreamValue;

// A CEA-608 byte with its odd parity bit.
uint8_t Odd(uint8_t b) {
    b &= 0x7F;
    int ones = 0;
    for (int i = 0; i < 7; ++i) ones += (b >> i) & 1;
    return ones % 2 == 0 ? uint8_t(b | 0x80) : b;
}

// One frame of caption data: a field 1 pair and an empty field 2.
std::vector<uint8_t> Pair(uint8_t a, uint8_t b) { return {Odd(a), Odd(b), 0x80, 0x80}; }

using TracksMovieTest = TrackTest;

TEST_F(TracksMovieTest, TimecodeChaptersAndCaptionsReadBack) {
    Range(0, 3 * kSecond);
    x->mSettings.width = x->mSettings.height = 16;
    request.exportClosedCaptions = 1;
    hostsim::SequenceTimeline& timeline = host.Export().timeline;
    timeline.markers = {{kSecond, "Opening"}, {kSecond + kSecond / 2, std::nullopt}, {2 * kSecond, "Caf\xc3\xa9"}};
    // Pop-on "HELLO": loaded from frame 5, shown at frame 10 (0.4 s), erased at frame 50 (2 s).
    const std::vector<std::pair<int, std::vector<uint8_t>>> frames = {
        {5, Pair(0x14, 0x20)},  {6, Pair(0x14, 0x70)}, {7, Pair('H', 'E')},
        {8, Pair('L', 'L')},    {9, Pair('O', 0)},     {10, Pair(0x14, 0x2F)},
        {50, Pair(0x14, 0x2C)},
    };
    for (const auto& [frame, bytes] : frames) timeline.captions.push_back({frame * kFrame25, bytes});

    ASSERT_EQ(x->ReadSequenceMarkers(), 0);
    ASSERT_EQ(x->ReadClosedCaptions(), 0);
    ASSERT_EQ(x->mCaptions.size(), frames.size());

    // The writer's steps in the order the export makes them.
    auto w = OpenWriter("movie.mov", 25);
    const uint64_t video = scrivel_test::AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 25);
    uint64_t cc = 0, tc = 0, chapters = 0;
    ASSERT_EQ(x->AddClosedCaptionTrack(*w, cc), 0);
    ASSERT_EQ(x->AddTimecodeTrack(*w, 25, tc), 0);
    ASSERT_EQ(x->AddChapterTrack(*w, 25, video, {}, chapters), 0);
    for (uint64_t from : {video, chapters, cc}) ASSERT_EQ(w->AddTrackReference(from, tc, QT::kReferenceTimecode), 0);
    const std::vector<uint8_t> picture(16 * 16 * 2, 0x80);
    for (int i = 0; i < 75; ++i) ASSERT_EQ(w->AddSample(video, picture.data(), picture.size(), 1, 1, 0, 0, 0), 0);
    const uint8_t frameZero[4] = {};
    ASSERT_EQ(w->AddSample(tc, frameZero, 4, 1, w->GetDuration(), 0, 0, 0), 0);
    ASSERT_EQ(x->WriteClosedCaptionSamples(*w, cc), 0);
    ASSERT_EQ(x->WriteChapterSamples(*w, chapters), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("movie.mov");
    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "tags.timecode"), "00:00:00:00");
    EXPECT_EQ(StreamValue(p, 1, "codec_name"), "eia_608");
    EXPECT_EQ(StreamValue(p, 1, "codec_tag_string"), "c608");
    EXPECT_EQ(StreamValue(p, 2, "codec_tag_string"), "tmcd");
    EXPECT_EQ(StreamValue(p, 2, "tags.timecode"), "00:00:00:00");
    EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "Opening");
    EXPECT_EQ(p.at("chapters.chapter.0.start_time"), "1.000000");
    EXPECT_EQ(p.at("chapters.chapter.0.end_time"), "2.000000");
    EXPECT_EQ(p.at("chapters.chapter.1.tags.title"), "Caf\xc3\xa9");
    EXPECT_EQ(p.at("chapters.chapter.1.start_time"), "2.000000");
    // (ffmpeg ends a movie's last chapter at its track's media duration, without the start
    // offset, so that end is not checked here; the track's sample durations are.)
    EXPECT_EQ(p.count("chapters.chapter.2.tags.title"), 0u);
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");

    const std::string srt = PathOf("captions.srt");
    const scrivel_test::CommandResult r =
        scrivel_test::RunCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:s:0 '" + srt + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(srt);
    std::stringstream text;
    text << in.rdbuf();
    // One caption, shown from the end-of-caption code to the erase code.
    const std::string subtitles = text.str();
    EXPECT_EQ(subtitles.rfind("1\n00:00:00,400 --> 00:00:02,000\n", 0), 0u) << subtitles;
    EXPECT_NE(subtitles.find("HELLO"), std::string::npos) << subtitles;
    EXPECT_EQ(subtitles.find("\n2\n"), std::string::npos) << subtitles;
}

}  // namespace
}  // namespace tracks_test
