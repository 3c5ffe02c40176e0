// Pixel aspect ratios.
#pragma once

#include <cstdint>

namespace qelmediatypes {

struct PixelAspectRatio {
    int32_t numerator = 1;
    int32_t denominator = 1;
    friend constexpr bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;
};

}  // namespace qelmediatypes
