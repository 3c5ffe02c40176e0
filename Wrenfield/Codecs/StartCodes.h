// Annex B access units as length-prefixed samples: each start code (00 00 01, or 00 00 00 01)
// becomes the 32-bit big-endian length of the unit after it. Pure functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Wrenfield {

// The size of the sample once converted: the size plus one for every three-byte start code.
size_t LengthPrefixedSize(const uint8_t* data, size_t size);

// Converts in place. data holds size bytes and has room for LengthPrefixedSize(data, size);
// returns that size. A unit runs to the next start code or to the end; bytes before the first
// start code stay as they are. Four-byte codes keep every byte where it is.
size_t ConvertStartCodesToLengths(uint8_t* data, size_t size);

}  // namespace Wrenfield
