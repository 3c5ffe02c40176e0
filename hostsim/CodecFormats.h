// What the codecs the plug-in offers can encode: the host checks a command line's frame size,
// rate and field order against it before it starts an export.
#pragma once

#include "qelmediatypes/TickTime.h"

#include <cstdint>
#include <string>

namespace hostsim {

// "" when the codec (a four-character code, most significant byte first) encodes frames of
// that size, duration (ticks of 1/254016000000 s) and field type (0 progressive, 1 upper field
// first, 2 lower field first); otherwise one line naming what the codec takes. Codes the host
// knows no limits of (DV, whose fixed formats the plug-in's dialog holds, H.264, HEVC, unknown
// codes) answer "": the plug-in decides.
std::string CodecFormatProblem(uint32_t codec, int64_t width, int64_t height, int64_t frameDurationTicks,
                               int32_t fieldType);

// The frame rate of a frame duration (ticks, above 0) as a user writes it: 29.97, 23.976, 25.
std::string FrameRateText(int64_t frameDuration, int64_t ticksPerSecond = qelmediatypes::kTicksPerSecond);

}  // namespace hostsim
