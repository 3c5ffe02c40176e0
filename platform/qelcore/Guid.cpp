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

Guid Guid::FromString(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Guid g;
    if (text.size() != 36) return {};
    size_t out = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return {};
            ++i;
            continue;
        }
        const int high = hex(text[i]), low = hex(text[i + 1]);
        if (high < 0 || low < 0) return {};
        g.bytes[out++] = uint8_t(high << 4 | low);
        i += 2;
    }
    return g;
}

Guid Guid::GuidFromBytes(const uint8_t* bytes16) {
    Guid g;
    if (bytes16) std::copy(bytes16, bytes16 + 16, g.bytes.begin());
    return g;
}

void Guid::GuidToBytes(uint8_t* bytes16) const {
    if (bytes16) std::copy(bytes.begin(), bytes.end(), bytes16);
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
