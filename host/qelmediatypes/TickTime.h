// Time in ticks: 254016000000 ticks a second, so every common frame and sample rate has a
// whole number of ticks per frame.
#pragma once

#include <cstdint>

namespace qelmediatypes {

inline constexpr int64_t kTicksPerSecond = 254016000000;

// The durations of one frame at the common rates, in ticks.
inline constexpr int64_t kFrameDuration23976 = kTicksPerSecond * 1001 / 24000;
inline constexpr int64_t kFrameDuration24 = kTicksPerSecond / 24;
inline constexpr int64_t kFrameDuration25 = kTicksPerSecond / 25;
inline constexpr int64_t kFrameDuration2997 = kTicksPerSecond * 1001 / 30000;
inline constexpr int64_t kFrameDuration30 = kTicksPerSecond / 30;
inline constexpr int64_t kFrameDuration48 = kTicksPerSecond / 48;
inline constexpr int64_t kFrameDuration50 = kTicksPerSecond / 50;
inline constexpr int64_t kFrameDuration5994 = kTicksPerSecond * 1001 / 60000;
inline constexpr int64_t kFrameDuration60 = kTicksPerSecond / 60;
static_assert(kFrameDuration23976 == 10594584000 && kFrameDuration2997 == 8475667200 &&
              kFrameDuration5994 == 4237833600);

class TickTime {
public:
    static constexpr int64_t kTicksPerSecond = qelmediatypes::kTicksPerSecond;

    constexpr explicit TickTime(int64_t ticks = 0) : mTicks(ticks) {}
    constexpr int64_t Ticks() const { return mTicks; }

    // The index of the frame of `frameDuration` ticks in which `time` lies, rounding towards
    // minus infinity; 0 for a frame duration that is not positive.
    static constexpr int64_t ToFrame64(int64_t time, int64_t frameDuration) {
        if (frameDuration <= 0) return 0;
        const int64_t q = time / frameDuration;
        return (time % frameDuration != 0 && time < 0) ? q - 1 : q;
    }
    constexpr int64_t ToFrame64(int64_t frameDuration) const { return ToFrame64(mTicks, frameDuration); }

    // The start of that frame (the time itself for a frame duration that is not positive).
    static constexpr int64_t AlignToFrame(int64_t time, int64_t frameDuration) {
        return frameDuration <= 0 ? time : ToFrame64(time, frameDuration) * frameDuration;
    }

    // The time `frames` frames of `frameDuration` ticks later (earlier for negative counts),
    // held at the largest and smallest times instead of overflowing.
    constexpr TickTime AddFrames(int64_t frames, int64_t frameDuration) const {
        const bool later = (frames < 0) == (frameDuration < 0);
        int64_t span = 0, t = 0;
        if (__builtin_mul_overflow(frames, frameDuration, &span) || __builtin_add_overflow(mTicks, span, &t))
            return TickTime(later ? INT64_MAX : INT64_MIN);
        return TickTime(t);
    }

private:
    int64_t mTicks;
};

}  // namespace qelmediatypes
