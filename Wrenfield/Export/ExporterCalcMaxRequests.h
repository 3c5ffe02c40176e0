// How many video frames an export may have requested of the host at once.
#pragma once

#include <cstdint>

namespace Wrenfield {

// Bounded by two requests per processor, by a tenth of physical memory for the frames in
// flight and queued, and, unless `allowMore`, by 300 MiB. A non-zero depth means 16 bytes a
// pixel. The debug setting "ExporterCalcMaxRequests.OverrideMaxRequests" replaces the answer.
int32_t ExporterCalcMaxRequests(uint32_t width, uint32_t height, int32_t depth, bool allowMore);

}  // namespace Wrenfield
