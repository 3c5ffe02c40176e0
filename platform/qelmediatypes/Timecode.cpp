/*
 * Converts between tick times and hours, minutes, seconds and frames, with or without drop-frame
 * counting. Both directions first turn the rate into a whole number of ticks per frame and then
 * work on frame numbers.
 */
#include "qelmediatypes/Timecode.h"

#include <cmath>

namespace qelmediatypes {

namespace {

// The frame duration of a rate in whole ticks; 0 when there is none.
int64_t DurationOfRate(double rate) {
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0.0)) return 0;
    const double d = double(TickTime::kTicksPerSecond) / rate;
    // Refuses a frame shorter than one tick, and keeps llround within the range of int64_t.
    if (!(d >= 1.0) || d > 9.0e18) return 0;
    return int64_t(std::llround(d));
}

int32_t DroppedPerMinute(const TimeDisplay& display) {
    return display.dropFrame ? display.framesPerSecond / 15 : 0;  // 2 at 30, 4 at 60
}

}  // namespace

TimeDisplay GetTimeDisplayForFrameRate(double rate, bool dropFrame, bool, int32_t, bool) {
    TimeDisplay display;
    if (!(rate > 0.0) || rate > 1000.0) return display;
    display.framesPerSecond = int32_t(std::lround(rate));
    // The tolerance of 0.01 accepts 29.97 but not 30, which is about 0.03 away.
    const bool ntscFamily = std::fabs(rate - 30000.0 / 1001.0) < 0.01 || std::fabs(rate - 60000.0 / 1001.0) < 0.01;
    display.dropFrame = dropFrame && ntscFamily;
    return display;
}

bool TimeToHMSF(int64_t ticks, double rate, const TimeDisplay& display, int32_t& hours, int32_t& minutes,
                int32_t& seconds, int32_t& frames) {
    const int64_t duration = DurationOfRate(rate);
    const int64_t fps = display.framesPerSecond;
    if (duration == 0 || fps <= 0) return false;
    int64_t n = TickTime(ticks).ToFrame64(duration);
    // Negative times are refused, and on each false return the outputs stay untouched.
    if (n < 0) return false;
    if (const int64_t drop = DroppedPerMinute(display); drop > 0) {
        // The first minute of every ten drops nothing. At 30 with 2 dropped, ten minutes hold
        // 17982 frames and a dropping minute 1798. Frame 1800 gives 2 * ((1800 - 2) / 1798) = 2,
        // so it becomes 1802 and reads 00:01:00:02.
        const int64_t perTenMinutes = 600 * fps - 9 * drop;
        const int64_t perMinute = 60 * fps - drop;
        const int64_t tens = n / perTenMinutes;
        const int64_t rest = n % perTenMinutes;
        n += 9 * drop * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
    }
    frames = int32_t(n % fps);
    seconds = int32_t((n / fps) % 60);
    minutes = int32_t((n / (fps * 60)) % 60);
    hours = int32_t(n / (fps * 3600));
    return true;
}

int64_t HMSFToTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, bool negative, double rate,
                   const TimeDisplay& display) {
    const int64_t duration = DurationOfRate(rate);
    const int64_t fps = display.framesPerSecond;
    if (duration == 0 || fps <= 0) return 0;
    const int64_t totalMinutes = int64_t(hours) * 60 + minutes;
    int64_t n = (totalMinutes * 60 + seconds) * fps + frames;
    // Takes off the skipped numbers for every minute but each tenth: 00:01:00:02 is 1802 - 2 =
    // frame 1800.
    n -= DroppedPerMinute(display) * (totalMinutes - totalMinutes / 10);
    const int64_t ticks = n * duration;
    return negative ? -ticks : ticks;
}

}  // namespace qelmediatypes
