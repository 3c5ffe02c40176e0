// The H.264 encoder's access units turned into length-prefixed samples, over any bytes: the
// bytes before the first start code stay, then every unit follows its 32-bit length, the units
// reach exactly to the end, and no unit holds a start code.
#include "Codecs/StartCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

bool StartCodeAt(const uint8_t* b, size_t size, size_t at) {
    return at + 3 <= size && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t converted = Wrenfield::LengthPrefixedSize(data, size);
    if (converted < size) std::abort();
    // Exactly the room the conversion says it needs, so that a write past it is caught.
    const std::unique_ptr<uint8_t[]> b(new uint8_t[converted ? converted : 1]);
    if (size) std::copy(data, data + size, b.get());
    if (Wrenfield::ConvertStartCodesToLengths(b.get(), size) != converted) std::abort();

    size_t first = 0;
    while (first + 3 <= size && !StartCodeAt(data, size, first)) ++first;
    if (first + 3 > size) {
        if (!std::equal(data, data + size, b.get())) std::abort();
        return 0;
    }
    if (first > 0 && data[first - 1] == 0) --first;
    if (!std::equal(data, data + first, b.get())) std::abort();
    for (size_t p = first; p < converted;) {
        if (p + 4 > converted) std::abort();
        const size_t n = size_t(b[p]) << 24 | size_t(b[p + 1]) << 16 | size_t(b[p + 2]) << 8 | b[p + 3];
        if (n > converted - p - 4) std::abort();
        for (size_t i = p + 4; i + 3 <= p + 4 + n; ++i)
            if (StartCodeAt(b.get(), p + 4 + n, i)) std::abort();
        p += 4 + n;
    }
    return 0;
}
