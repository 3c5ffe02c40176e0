// Globally unique identifiers.
#pragma once

#include <array>
#include <cstdint>

namespace qelcore::utility {

struct Guid {
    std::array<uint8_t, 16> bytes{};  // default: all zero

    static Guid Create();  // a new random (version 4) identifier
    bool IsNull() const;
    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace qelcore::utility
