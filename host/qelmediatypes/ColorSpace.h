// Colour spaces of frames and the settings of colour-managed conversions.
#pragma once

#include <cstdint>

namespace qelmediatypes::color {

// The host's 16-byte identity of a colour space; all zeros is the default space.
struct ColorSpace {
    uint8_t bytes[16] = {};
    friend bool operator==(const ColorSpace&, const ColorSpace&) = default;
};

// How a frame copy treats colour: the defaults convert between the formats' own matrices.
struct ColorManagementSettings {};

}  // namespace qelmediatypes::color
