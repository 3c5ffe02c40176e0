// A frame rate held as the duration of one frame in ticks.
#pragma once

#include "qelmediatypes/TickTime.h"

#include <cstdint>

namespace qelmediatypes {

class FrameRate {
public:
    constexpr explicit FrameRate(int64_t ticksPerFrame = 0) : mTicksPerFrame(ticksPerFrame) {}
    constexpr int64_t TicksPerFrame() const { return mTicksPerFrame; }
    // Frames a second; 0 for a duration that is not positive.
    constexpr double FramesPerSecond() const {
        return mTicksPerFrame > 0 ? double(kTicksPerSecond) / double(mTicksPerFrame) : 0.0;
    }
    friend constexpr bool operator==(const FrameRate&, const FrameRate&) = default;

private:
    int64_t mTicksPerFrame;
};

}  // namespace qelmediatypes
