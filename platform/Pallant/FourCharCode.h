// Four-character codec codes, most significant character first ('apcn' reads "apcn").
#pragma once

#include <cstdint>

namespace Pallant::detail {

constexpr uint32_t Code(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

}  // namespace Pallant::detail
