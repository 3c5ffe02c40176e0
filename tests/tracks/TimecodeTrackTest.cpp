// The timecode track: its description by track timescale, with and without the forced timebase.
#include "TrackTestSupport.h"

namespace tracks_test {
namespace {

using scrivel_test::Box;
using scrivel_test::FourCC;

using TimecodeTrackTest = TrackTest;

// Adds a timecode track for a range of track timescales, with the forced timebase off and on, and
// reads the 'tmcd' description back from the finished movie. The parameter is set on the host
// before AddTimecodeTrack runs, and one sample is written so the track has content. The media
// keeps the timescale it was given; only the description's timescale, frame duration and frame
// count follow the table.
TEST_F(TimecodeTrackTest, DescriptionFollowsTheTrackTimescaleAndTheForcedTimebase) {
    struct Case {
        uint32_t trackTimescale;
        bool forced;
        uint32_t timescale, frameDuration, fps;
    };
    // Forcing changes the result only for 50, 60 and 60000, which drop to half the frame count: 50
    // becomes 25 frames of 1/25. A timescale that is no frame rate, such as 48000, gets 2997 / 100
    // and 30.
    const Case cases[] = {
        {24, false, 24, 1, 24},          {24, true, 24, 1, 24},
        {25, false, 25, 1, 25},          {25, true, 25, 1, 25},
        {2500, false, 25, 1, 25},        {2500, true, 25, 1, 25},
        {24000, false, 24000, 1001, 24}, {24000, true, 24000, 1001, 24},
        {30000, false, 30000, 1001, 30}, {30000, true, 30000, 1001, 30},
        {50, false, 50, 1, 50},          {50, true, 25, 1, 25},
        {60, false, 60000, 1001, 60},    {60, true, 2997, 100, 30},
        {60000, false, 60000, 1001, 60}, {60000, true, 30000, 1001, 30},
        {30, false, 2997, 100, 30},      {30, true, 2997, 100, 30},
        {2997, false, 2997, 100, 30},    {2997, true, 2997, 100, 30},
        {48000, false, 2997, 100, 30},   {12000, true, 2997, 100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackTimescale) + (c.forced ? " forced" : ""));
        host.SetParamInt("CRVNForceTCTimebase", c.forced ? 1 : 0);
        const std::string name = "tc" + std::to_string(c.trackTimescale) + (c.forced ? "f" : "") + ".mov";
        auto w = OpenWriter(name, c.trackTimescale);
        uint64_t tc = 0;
        ASSERT_EQ(x->AddTimecodeTrack(*w, c.trackTimescale, tc), 0);
        // A timecode sample is a 32-bit frame number, so four zero bytes mean 00:00:00:00.
        const uint8_t zero[4] = {};
        ASSERT_EQ(w->AddSample(tc, zero, 4, 1, 100, 0, 0, 0), 0);
        ASSERT_EQ(w->Finish(), 0);

        const scrivel_test::Movie m = scrivel_test::ReadMovie(PathOf(name));
        const Box trak = m.Track(0);
        EXPECT_EQ(trak.At("mdia/mdhd").U32(12), c.trackTimescale);
        const Box entry = trak.At("mdia/minf/stbl/stsd/tmcd");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry.U32(12) & 1, 0u) << "never drop frame";
        EXPECT_EQ(entry.U32(16), c.timescale);
        EXPECT_EQ(entry.U32(20), c.frameDuration);
        EXPECT_EQ(entry.Payload()[24], c.fps);
    }
}

TEST_F(TimecodeTrackTest, ARefusedTrackGives3) {
    auto w = QT::CreateQTWriter();  // never opened: the writer refuses every track
    uint64_t tc = 0;
    EXPECT_EQ(x->AddTimecodeTrack(*w, 25, tc), 3);
}

}  // namespace
}  // namespace tracks_test
