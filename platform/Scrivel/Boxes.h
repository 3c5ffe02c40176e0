// Builds QuickTime boxes in memory, big-endian.
#pragma once

#include "qelcore/FourCharCode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace QT::detail {

using qelcore::FourCC;

// Open writes a zero size and returns the box's start offset, content is appended, and Close
// patches in the distance from start to the current end. An inner box must therefore be closed
// before more of its parent is appended. Offsets stay good when mBytes reallocates; pointers would
// not.
class BoxBuilder {
public:
    void U8(uint8_t v) { mBytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v >> 8));
        U8(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v >> 32));
        U32(static_cast<uint32_t>(v));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F64(double v) {
        uint64_t bits;
        // Keeps the IEEE bit pattern: 48000.0 goes out as 40 E7 70 00 00 00 00 00.
        std::memcpy(&bits, &v, sizeof bits);
        U64(bits);
    }
    void Bytes(const void* data, size_t size) {
        // An empty payload may come with a null pointer, so it returns before any pointer use.
        if (size == 0) return;
        const auto* p = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), p, p + size);
    }
    void Zeros(size_t count) { mBytes.resize(mBytes.size() + count, 0); }
    // The 3x3 unity matrix of 'mvhd' and 'tkhd'.
    void UnityMatrix() {
        const uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
        for (uint32_t v : m) U32(v);
    }
    // A Pascal string of at most 255 bytes; with fieldSize > 0 padded with zeros to that size.
    void Pascal(const std::string_view text, size_t fieldSize = 0) {
        size_t n = text.size();
        if (n > 255) n = 255;
        // fieldSize includes the length byte: in a 32-byte field a 40-byte text is cut to 31, and
        // a 5-byte text is followed by 26 zeros.
        if (fieldSize > 0 && n > fieldSize - 1) n = fieldSize - 1;
        U8(static_cast<uint8_t>(n));
        Bytes(text.data(), n);
        if (fieldSize > 0) Zeros(fieldSize - 1 - n);
    }

    // Opens a box; Close sets its 32-bit size.
    size_t Open(uint32_t type) {
        const size_t start = mBytes.size();
        U32(0);
        U32(type);
        return start;
    }
    // The mask keeps flags to 24 bits, so they cannot spill into the version byte above them.
    size_t OpenFull(uint32_t type, uint8_t version, uint32_t flags) {
        const size_t start = Open(type);
        U32((static_cast<uint32_t>(version) << 24) | (flags & 0xFFFFFF));
        return start;
    }
    void Close(size_t start) {
        const uint64_t size = mBytes.size() - start;
        // The size includes the 8-byte header, so an empty box closes as 8. On overflow the size
        // field stays 0, and the caller must check Overflow() before using the data.
        if (size > UINT32_MAX) {
            mOverflow = true;
            return;
        }
        PatchU32(start, static_cast<uint32_t>(size));
    }
    // Overwrites bytes already appended: at + 4 must not exceed Size().
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) mBytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    // A whole box: [size][type][payload].
    void Leaf(uint32_t type, const void* payload, size_t size) {
        const size_t b = Open(type);
        Bytes(payload, size);
        Close(b);
    }

    // True when some box grew past a 32-bit size.
    bool Overflow() const { return mOverflow; }
    size_t Size() const { return mBytes.size(); }
    const std::vector<uint8_t>& Data() const { return mBytes; }
    void Reserve(size_t n) { mBytes.reserve(n); }

private:
    std::vector<uint8_t> mBytes;
    bool mOverflow = false;
};

}  // namespace QT::detail
