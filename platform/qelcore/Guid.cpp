#include "qelcore/Guid.h"

#include <algorithm>
#include <random>

namespace qelcore::utility {

Guid Guid::Create() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    Guid g;
    for (size_t i = 0; i < g.bytes.size(); i += 8) {
        uint64_t v = generator();
        for (size_t j = 0; j < 8; ++j) g.bytes[i + j] = uint8_t(v >> (8 * j));
    }
    g.bytes[6] = uint8_t((g.bytes[6] & 0x0F) | 0x40);
    g.bytes[8] = uint8_t((g.bytes[8] & 0x3F) | 0x80);
    return g;
}

bool Guid::IsNull() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::array<uint8_t, 16> Guid::GetPlatformGUID() const {
    std::array<uint8_t, 16> platform = bytes;
    std::reverse(platform.begin(), platform.begin() + 4);
    std::reverse(platform.begin() + 4, platform.begin() + 6);
    std::reverse(platform.begin() + 6, platform.begin() + 8);
    return platform;
}

}  // namespace qelcore::utility
