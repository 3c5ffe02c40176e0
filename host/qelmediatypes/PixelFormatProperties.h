// The properties word of a host pixel format and the table of the formats the host knows.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace qelmediatypes {

// A pixel-format name: its four characters in memory order, lowest address first.
constexpr uint32_t PixelFormatName(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | (uint32_t(uint8_t(c[1])) << 8) | (uint32_t(uint8_t(c[2])) << 16) |
           (uint32_t(uint8_t(c[3])) << 24);
}

namespace pixelformat {
inline constexpr uint32_t kYUV = 0x1;                 // Y'CbCr samples
inline constexpr uint32_t kDepthShift = 1;            // bits 1-3: the channel depth code
inline constexpr uint32_t kFloat = 0x10;
inline constexpr uint32_t kRec709 = 0x20;
inline constexpr uint32_t kVideoRange = 0x80;
inline constexpr uint32_t kAlphaClassShift = 8;       // bits 8-10: 0 and 3 mean no alpha
inline constexpr uint32_t kSubsampled422 = 0x800;
inline constexpr uint32_t kSubsampled420 = 0x1000;
inline constexpr uint32_t kFamilyMask = 0x180000;
inline constexpr uint32_t kPackedFamily = 0x80000;
inline constexpr uint32_t kCompressed = 0x40000;      // frames that hold compressed bytes
}  // namespace pixelformat

constexpr bool IsPackedFamily(uint32_t properties) {
    return (properties & pixelformat::kFamilyMask) == pixelformat::kPackedFamily;
}
// A packed format whose rows are stored from the last row up.
constexpr bool IsBottomUpPacked(uint32_t properties) {
    return IsPackedFamily(properties) && (properties & 0x1800) == 0 && (properties & 0x700) != 0;
}
constexpr uint32_t ChannelDepthCode(uint32_t properties) { return (properties >> pixelformat::kDepthShift) & 7; }
constexpr bool HasAlphaClass(uint32_t properties) {
    const uint32_t c = (properties >> pixelformat::kAlphaClassShift) & 7;
    return c != 0 && c != 3;
}
// A name beginning with '@' or '_' marks a frame that holds compressed bytes.
constexpr bool IsCompressedName(uint32_t name) {
    const uint8_t first = uint8_t(name & 0xff);
    return first == '@' || first == '_';
}

// The properties of a host format name: the compressed properties for compressed names, and
// those of 'badf' for a name the host does not know.
uint32_t LookupPropertiesForName(uint32_t name);
// The name with its properties.
PixelFormat LookupPixelFormat(uint32_t name);

}  // namespace qelmediatypes
