// Globally unique identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qelcore::utility {

struct Guid {
    std::array<uint8_t, 16> bytes{};  // default: all zero

    static Guid Create();  // a new random (version 4) identifier
    // From the 36-character text form ("4374c860-32dc-4e16-aa17-0f8ebe6f10d4", either case):
    // the bytes in the order the hex digits are written. Any other text gives the null GUID.
    static Guid FromString(std::string_view text);
    // The 16 bytes as they are held (the order FromString gives them).
    static Guid GuidFromBytes(const uint8_t* bytes16);
    void GuidToBytes(uint8_t* bytes16) const;
    bool IsNull() const;
    // The identifier in the platform's GUID layout: the first 32-bit field and the two 16-bit
    // fields in native (little-endian) byte order, the last eight bytes as they are. `bytes`
    // holds the text order (most significant byte of each field first).
    std::array<uint8_t, 16> GetPlatformGUID() const;
    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace qelcore::utility
