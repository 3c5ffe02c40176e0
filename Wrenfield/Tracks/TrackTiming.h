// Where the timed samples of the caption and chapter tracks fall in the movie: export times
// in ticks become whole export frames from the export start, and frames become units of the
// track's timescale.
#pragma once

#include "Export/ExportTypes.h"

#include <cstdint>

namespace Wrenfield {

// The "next" time of the last item of a list: later than any export end.
inline constexpr int64_t kNoNextItemTicks = 91445760000000000;

// The units of the movie timescale that one export frame lasts: the movie's sample duration,
// or, when the movie rate differs from the frame rate (24p written at 29.97 with pulldown),
// the frame's true length in the movie timescale, rounded to the nearest unit (halves up).
int64_t MovieUnitsPerFrame(const ExportSettings& settings);

class TrackTiming {
public:
    // frameDuration: ticks of one frame (not positive: the whole export is frame 0); endIncluded:
    // an item at the export end still belongs to it (a cancelled export's ends before it).
    TrackTiming(int64_t exportStart, int64_t exportEnd, int64_t frameDuration, int64_t unitsPerFrame,
                bool endIncluded = true);
    // A track beside video: export frames of MovieUnitsPerFrame units.
    static TrackTiming ForVideo(const ExportSettings& settings);
    // A track of an audio-only export: one frame is one audio sample, of one unit.
    static TrackTiming ForAudioOnly(const ExportSettings& settings);

    // Within [export start, export end] (the end left out when it is not included).
    bool InRange(int64_t time) const { return time >= mStart && (time < mEnd || (mEndIncluded && time == mEnd)); }
    // Whole frames from the export start to the frame the time lies in.
    int64_t FrameOf(int64_t time) const;
    int64_t Units(int64_t frames) const { return frames * mUnitsPerFrame; }
    // The track units of an item at `time` that lasts until the next item's time, or at most
    // until the export end; 1 when that end is not after `time`. Measured between the frames
    // the two times lie in, so that items whose times are not whole frames still start at
    // their own frames however many come before them.
    int64_t Duration(int64_t time, int64_t nextTime) const;

private:
    int64_t mStart;
    int64_t mEnd;
    int64_t mFrameDuration;
    int64_t mUnitsPerFrame;
    bool mEndIncluded;
};

}  // namespace Wrenfield
