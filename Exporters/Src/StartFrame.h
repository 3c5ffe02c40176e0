// A source start time as a frame number at another frame rate, by timecode.
#pragma once

#include <cstdint>

// The frame number at the target frame duration of the frame that starts at `time` (ticks) at
// the source duration, by timecode. A duration of 0 stands for the largest duration.
int64_t ConvertStartFrameToRate(int64_t time, int64_t sourceDuration, uint8_t sourceDropFrame,
                                int64_t targetDuration, uint8_t& targetDropFrame);
