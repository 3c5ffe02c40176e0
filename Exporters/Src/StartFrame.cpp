/*
 * Moves a start time between frame rates by its timecode digits, not by elapsed time. The time is
 * split into hours, minutes, seconds and frames at the source rate, only the frames are rescaled,
 * and the digits are read back at the target rate. Equal durations, or a time that has no
 * timecode, give the plain frame number at the source duration.
 */
#include "StartFrame.h"

#include "qelmediatypes/TickTime.h"
#include "qelmediatypes/Timecode.h"

#include <cmath>
#include <limits>

namespace {

using qelmediatypes::kFrameDuration2997;
using qelmediatypes::kFrameDuration5994;

double RateOfDuration(int64_t duration) {
    return duration == std::numeric_limits<int64_t>::max()
               ? 0.0
               : double(qelmediatypes::TickTime::kTicksPerSecond) / double(duration);
}

}  // namespace

int64_t ConvertStartFrameToRate(int64_t time, int64_t sourceDuration, uint8_t sourceDropFrame, int64_t targetDuration,
                                uint8_t& targetDropFrame) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    if (sourceDuration == 0) sourceDuration = kLargest;
    if (targetDuration == 0) targetDuration = kLargest;
    // Set before the early returns, so the caller gets a valid flag on every path.
    targetDropFrame = sourceDropFrame && (targetDuration == kFrameDuration2997 || targetDuration == kFrameDuration5994);
    const int64_t plainFrame = qelmediatypes::TickTime(time).ToFrame64(sourceDuration);
    if (sourceDuration == targetDuration) return plainFrame;

    const double sourceRate = RateOfDuration(sourceDuration), targetRate = RateOfDuration(targetDuration);
    const qelmediatypes::TimeDisplay sourceDisplay =
        qelmediatypes::GetTimeDisplayForFrameRate(sourceRate, sourceDropFrame, false, 102, false);
    int32_t h = 0, m = 0, s = 0, f = 0;
    if (!qelmediatypes::TimeToHMSF(time, sourceRate, sourceDisplay, h, m, s, f)) return plainFrame;
    // Rounds to the nearest target frame: frame 12 at 24 becomes 12 * 30 / 24 + 0.5 = 15.5, so 15
    // at 30.
    const int32_t frames = int32_t(std::trunc(double(f) * targetRate / sourceRate + 0.5));
    const qelmediatypes::TimeDisplay targetDisplay =
        qelmediatypes::GetTimeDisplayForFrameRate(targetRate, targetDropFrame, false, 102, false);
    const int64_t start = qelmediatypes::HMSFToTime(h, m, s, frames, false, targetRate, targetDisplay);
    return qelmediatypes::TickTime(start).ToFrame64(targetDuration);
}
