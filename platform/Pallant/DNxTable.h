// The DNxHD/DNxHR compressions with what the encoder needs to produce each.
#pragma once

#include <cstdint>

namespace Pallant::detail {

struct DNxCompression {
    uint32_t index;
    uint32_t id;
    const char16_t* name;
    uint32_t width, height;  // 0 for the resolution-independent DNxHR compressions
    bool progressive;
    uint32_t bitDepth;
    bool rgb;                // 4:4:4 RGB
    uint32_t megabits;       // DNxHD: a bit rate that selects the compression (the frame size is fixed)
    const char* profile;     // the encoder's profile name
    bool experimental;       // the encoder marks the compression experimental
};

const DNxCompression* FindDNxCompression(uint32_t id);

}  // namespace Pallant::detail
