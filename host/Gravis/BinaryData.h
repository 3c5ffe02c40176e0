// A byte buffer that owns its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GV {

// Keeps its own copy of the bytes, so the source may be released after construction or Assign.
class BinaryData {
public:
    BinaryData() = default;
    BinaryData(const void* bytes, size_t size) { Assign(bytes, size); }

    void Assign(const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        // A null pointer counts as size 0: (null, 16) leaves the buffer empty.
        mBytes.assign(p, p + (p ? size : 0));
    }
    void Clear() { mBytes.clear(); }
    bool IsEmpty() const { return mBytes.empty(); }
    size_t GetSize() const { return mBytes.size(); }
    // The pointer goes stale at the next Assign or Clear.
    const uint8_t* GetData() const { return mBytes.data(); }
    friend bool operator==(const BinaryData&, const BinaryData&) = default;

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace GV
