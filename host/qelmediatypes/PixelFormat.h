// Pixel formats of the host.
#pragma once

#include <cstdint>

namespace qelmediatypes {

// A host pixel-format code (low 32 bits) and its flags word (high 32 bits).
struct PixelFormatPair {
    uint32_t format = 0;
    uint32_t flags = 0;

    constexpr uint64_t AsUInt64() const { return (uint64_t(flags) << 32) | format; }
    friend constexpr bool operator==(const PixelFormatPair&, const PixelFormatPair&) = default;
};

// 'badf' in memory order: no format.
inline constexpr uint32_t kPixelFormat_Invalid = 0x66646162u;
inline constexpr PixelFormatPair kPixelFormatPair_Invalid{kPixelFormat_Invalid, 0x78000u};

// The same pair under the name the pixel-format operations use.
using PixelFormat = PixelFormatPair;

}  // namespace qelmediatypes
