// The movie's timecode track: its description follows the track timescale.
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"

namespace Wrenfield {

namespace {

struct TimecodeRate {
    int32_t timescale;
    int32_t frameDuration;
    int32_t framesPerSecond;
};

// The counter of a track timescale; with the forced timebase the 50 and 60 frames-per-second
// movies count at half their rate.
TimecodeRate TimecodeRateOf(uint32_t trackTimescale, bool forced) {
    switch (trackTimescale) {
    case 24:
        return {24, 1, 24};
    case 25:
    case 2500:
        return {25, 1, 25};
    case 24000:
        return {24000, 1001, 24};
    case 30000:
        return {30000, 1001, 30};
    case 50:
        return forced ? TimecodeRate{25, 1, 25} : TimecodeRate{50, 1, 50};
    case 60:
        return forced ? TimecodeRate{2997, 100, 30} : TimecodeRate{60000, 1001, 60};
    case 60000:
        return forced ? TimecodeRate{30000, 1001, 30} : TimecodeRate{60000, 1001, 60};
    default:  // 30, 2997 and every other timescale, audio rates included
        return {2997, 100, 30};
    }
}

}  // namespace

zpResult Wrenfield::AddTimecodeTrack(QT::QTWriter& writer, uint32_t timescale, uint64_t& timecodeTrack) {
    const TimecodeRate rate = TimecodeRateOf(timescale, GetForceTCTimebase());
    const auto description =
        QT::CreateTimecodeDescription(rate.timescale, rate.frameDuration, rate.framesPerSecond, false);
    if (writer.AddTrack(QT::kTrackTimecode, timescale, 0, 0, description, &timecodeTrack) < 0) return kZpResultError;
    return kZpResultSuccess;
}

}  // namespace Wrenfield
