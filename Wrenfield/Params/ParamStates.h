// The process-wide copies of the host's frame-rate and pixel-aspect lists.
#pragma once

#include <cstddef>

namespace Wrenfield::testing {

// Empties the copies, so the next default-parameters call fills them again.
void ResetHostListCaches();
// How many frame rates and pixel aspect ratios the copies hold.
size_t CachedFrameRateCount();
size_t CachedAspectRatioCount();

}  // namespace Wrenfield::testing
