// Pixel memory for frames: large blocks are kept when their frame goes and handed to the next
// frame of the same byte size, so a run of big frames does not map, fault in and unmap fresh
// pages for every frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QL::detail {

// Blocks smaller than this come and go through the allocator as they are.
constexpr uint64_t kKeptBlockMinBytes = uint64_t(1) << 20;
// What the idle blocks may hold at most together (the least recently freed go first), unless
// a test sets other bounds.
constexpr uint64_t kKeptIdleMaxBytes = uint64_t(1) << 30;
constexpr size_t kKeptIdleMaxBlocks = 64;

// 64-byte aligned memory of byteSize bytes (at least one), zeroed when asked; throws
// std::bad_alloc. Only memory of frame sizes that recur (uncompressed pictures, not compressed
// frames of every size) is worth keeping: keepable says so.
uint8_t* AcquirePixelMemory(uint64_t byteSize, bool zeroed, bool keepable);
// Gives back a block AcquirePixelMemory made with the same arguments. Thread-safe.
void ReleasePixelMemory(uint8_t* block, uint64_t byteSize, bool keepable);

}  // namespace QL::detail
