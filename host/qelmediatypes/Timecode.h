// Timecode of a frame rate with or without drop frame.
#pragma once

#include "qelmediatypes/TickTime.h"

#include <cstdint>

namespace qelmediatypes {

// How timecode counts at a frame rate: whole frames per second, and whether frame numbers
// are dropped (two a minute at 30, four at 60, except every tenth minute).
struct TimeDisplay {
    int32_t framesPerSecond = 0;  // 0: no timecode at this rate
    bool dropFrame = false;
};

// `rate` is frames per second. Drop frame applies only to the NTSC family (29.97, 59.94).
// The further arguments are accepted for the callers' sake and change nothing.
TimeDisplay GetTimeDisplayForFrameRate(double rate, bool dropFrame, bool, int32_t, bool);

// The timecode of a time at a rate. False when the rate or the display gives no timecode.
bool TimeToHMSF(int64_t ticks, double rate, const TimeDisplay& display, int32_t& hours,
                int32_t& minutes, int32_t& seconds, int32_t& frames);
// The time at which a timecode starts; 0 when the rate or the display gives no timecode.
int64_t HMSFToTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, bool negative,
                   double rate, const TimeDisplay& display);

}  // namespace qelmediatypes
