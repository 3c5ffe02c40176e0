#include "Codecs/StartCodes.h"

#include <boost/endian/conversion.hpp>

#include <cstring>
#include <vector>

namespace Wrenfield {

using boost::endian::store_big_u32;

namespace {

struct StartCode {
    size_t position;  // of its first byte
    size_t length;    // 3 or 4
};

// Every start code, in order. A zero byte before 00 00 01 makes it a four-byte code.
std::vector<StartCode> FindStartCodes(const uint8_t* data, size_t size) {
    std::vector<StartCode> codes;
    for (size_t p = 0; p + 3 <= size;) {
        if (data[p + 2] > 1) {
            p += 3;
        } else if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) {
            const bool four = p > 0 && data[p - 1] == 0 && (codes.empty() || codes.back().position + codes.back().length < p);
            codes.push_back(four ? StartCode{p - 1, 4} : StartCode{p, 3});
            p += 3;
        } else {
            ++p;
        }
    }
    return codes;
}

void PutLength(uint8_t* at, uint64_t length) {
    const uint32_t v = length > UINT32_MAX ? UINT32_MAX : uint32_t(length);
    store_big_u32(at, v);
}

}  // namespace

size_t LengthPrefixedSize(const uint8_t* data, size_t size) {
    size_t grown = size;
    for (const StartCode& c : FindStartCodes(data, size)) grown += 4 - c.length;
    return grown;
}

size_t ConvertStartCodesToLengths(uint8_t* data, size_t size) {
    const std::vector<StartCode> codes = FindStartCodes(data, size);
    size_t shift = 0;
    for (const StartCode& c : codes) shift += 4 - c.length;
    const size_t total = size + shift;
    // From the last unit back, so a unit that moves never overwrites one not yet moved.
    size_t end = size;
    for (size_t i = codes.size(); i-- > 0;) {
        const StartCode& c = codes[i];
        const size_t unit = c.position + c.length;
        const size_t length = end - unit;
        shift -= 4 - c.length;
        const size_t to = c.position + shift;  // where the length goes
        if (to + 4 != unit) std::memmove(data + to + 4, data + unit, length);
        PutLength(data + to, length);
        end = c.position;
    }
    return total;
}

}  // namespace Wrenfield
