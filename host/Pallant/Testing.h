// Test hooks of Pallant. The plug-in never includes this header.
#pragma once

#include <cstdint>

namespace Pallant::testing {

enum class Availability { Installed, Available, Unavailable };

// Overrides the answer for one code; Installed goes back to what the codec library provides.
void SetCompressorAvailability(uint32_t fourCC, Availability availability);
void SetDecompressorAvailability(uint32_t fourCC, Availability availability);

}  // namespace Pallant::testing
