// The layout of the codec parameter bytes: a four-character tag, then 32-bit values, all in
// the machine's byte order (the bytes never leave the process).
#pragma once

#include "Pallant/Compressor.h"

#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Pallant::detail {

inline CodecParams PackParams(uint32_t tag, std::initializer_list<uint32_t> values) {
    CodecParams bytes(4 * (values.size() + 1));
    std::memcpy(bytes.data(), &tag, 4);
    size_t at = 4;
    for (uint32_t v : values) std::memcpy(bytes.data() + at, &v, 4), at += 4;
    return bytes;
}

// The count values after the tag; nothing when the bytes are not exactly that.
inline std::optional<std::vector<uint32_t>> UnpackParams(const CodecParams& bytes, uint32_t tag, size_t count) {
    uint32_t found = 0;
    if (bytes.size() != 4 * (count + 1)) return std::nullopt;
    std::memcpy(&found, bytes.data(), 4);
    if (found != tag) return std::nullopt;
    std::vector<uint32_t> values(count);
    std::memcpy(values.data(), bytes.data() + 4, 4 * count);
    return values;
}

}  // namespace Pallant::detail
