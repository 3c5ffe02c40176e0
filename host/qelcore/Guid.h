// Globally unique identifiers.
#pragma once

#include <array>
#include <cstdint>

namespace qelcore::utility {

struct Guid {
    std::array<uint8_t, 16> bytes{};  // default: all zero

    static Guid Create();  // a new random (version 4) identifier
    bool IsNull() const;
    // The identifier in the platform's GUID layout: the first 32-bit field and the two 16-bit
    // fields in native (little-endian) byte order, the last eight bytes as they are. `bytes`
    // holds the text order (most significant byte of each field first).
    std::array<uint8_t, 16> GetPlatformGUID() const;
    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace qelcore::utility
