/*
 * Places caption and chapter items on whole frames: a tick time becomes a frame counted from the
 * export start, and one fixed factor turns frames into track units. ForVideo and ForAudioOnly
 * choose the frame length and that factor; Duration then builds on FrameOf and Units.
 */
#include "Tracks/TrackTiming.h"

#include "qelmediatypes/TickTime.h"

#include <boost/rational.hpp>

#include <algorithm>
#include <limits>

namespace Wrenfield {

int64_t MovieUnitsPerFrame(const ExportSettings& s) {
    const int64_t sampleDuration = s.sampleDuration;
    if (sampleDuration <= 0 || s.movieTimescale == 0 || s.frameDuration <= 0) return sampleDuration;
    using Rational = boost::rational<int64_t>;
    const Rational movieRate(int64_t(s.movieTimescale), sampleDuration);
    const Rational frameRate(qelmediatypes::kTicksPerSecond, s.frameDuration);
    if (movieRate == frameRate) return sampleDuration;
    const Rational units = Rational(sampleDuration) * movieRate / frameRate;
    // Adding half before the division rounds to nearest. At 24000/1001 frames per second, a movie
    // of timescale 30000 and sample duration 1001 gives 5005/4 = 1251.25 units, and (10010 + 4) /
    // 8 yields 1251.
    return (2 * units.numerator() + units.denominator()) / (2 * units.denominator());
}

TrackTiming::TrackTiming(int64_t exportStart, int64_t exportEnd, int64_t frameDuration, int64_t unitsPerFrame,
                         bool endIncluded)
    : mStart(exportStart),
      mEnd(exportEnd),
      mFrameDuration(frameDuration > 0 ? frameDuration : std::numeric_limits<int64_t>::max()),
      mUnitsPerFrame(unitsPerFrame),
      mEndIncluded(endIncluded) {}

TrackTiming TrackTiming::ForVideo(const ExportSettings& s) {
    return TrackTiming(s.startTime, s.endTime, s.frameDuration, MovieUnitsPerFrame(s), !s.cutShort);
}

TrackTiming TrackTiming::ForAudioOnly(const ExportSettings& s) {
    const int64_t sampleTicks = s.sampleRate > 0 ? qelmediatypes::kTicksPerSecond / s.sampleRate : 0;
    return TrackTiming(s.startTime, s.endTime, sampleTicks, 1, !s.cutShort);
}

int64_t TrackTiming::FrameOf(int64_t time) const {
    return qelmediatypes::TickTime::ToFrame64(time - mStart, mFrameDuration);
}

int64_t TrackTiming::Duration(int64_t time, int64_t nextTime) const {
    const int64_t stop = std::min(mEnd, nextTime);
    // An item at the export end itself, which InRange can accept, has no frames left and takes one
    // unit.
    if (stop <= time) return 1;
    return Units(FrameOf(stop) - FrameOf(time));
}

}  // namespace Wrenfield
