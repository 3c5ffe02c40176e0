// Four-character codes: the bytes of the 32-bit code, most significant first, spell the code
// ('apcn' is 0x6170636E).
#pragma once

#include <cstdint>
#include <string>

namespace qelcore {

constexpr uint32_t FourCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// The four characters a code spells, most significant byte first.
inline std::string FourCCText(uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

}  // namespace qelcore
