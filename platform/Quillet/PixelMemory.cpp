/*
 * Recycles large pixel blocks through one process-wide idle list guarded by a mutex.
 * AcquirePixelMemory looks there for a block of exactly the wanted size before it asks the
 * allocator; ReleasePixelMemory puts blocks back at the front and evicts from the tail while a
 * bound is exceeded. A block does not carry its size, so both calls must get the same byteSize and
 * keepable. Clearing and freeing memory run outside the lock.
 */
#include "PixelMemory.h"

#include "Quillet/Vixel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <new>

namespace QL::detail {

namespace {

struct IdleBlock {
    uint8_t* block;
    uint64_t byteSize;
};

struct IdleBlocks {
    std::mutex mutex;
    std::list<IdleBlock> blocks;  // the most recently freed first
    uint64_t bytes = 0;
    uint64_t maxBytes = kKeptIdleMaxBytes;
    size_t maxBlocks = kKeptIdleMaxBlocks;
};

IdleBlocks& Idle() {
    static IdleBlocks* idle = new IdleBlocks;  // outlives every static frame
    return *idle;
}

// Zero counts as one byte on both acquire and release, so the two sides agree on the block's size.
uint64_t Rounded(uint64_t byteSize) { return byteSize == 0 ? 1 : byteSize; }

void Free(uint8_t* block) { ::operator delete[](block, std::align_val_t(64)); }

}  // namespace

uint8_t* AcquirePixelMemory(uint64_t byteSize, bool zeroed, bool keepable) {
    const uint64_t size = Rounded(byteSize);
    if (keepable && size >= kKeptBlockMinBytes) {
        IdleBlocks& idle = Idle();
        uint8_t* reused = nullptr;
        {
            std::lock_guard lock(idle.mutex);
            auto it = std::find_if(idle.blocks.begin(), idle.blocks.end(),
                                   [size](const IdleBlock& b) { return b.byteSize == size; });
            if (it != idle.blocks.end()) {
                reused = it->block;
                idle.bytes -= size;
                idle.blocks.erase(it);
            }
        }
        if (reused) {
            // A reused block still holds the old frame's pixels.
            if (zeroed) std::memset(reused, 0, size);
            return reused;
        }
    }
    auto* block = static_cast<uint8_t*>(::operator new[](size_t(size), std::align_val_t(64)));
    if (zeroed) std::memset(block, 0, size_t(size));
    return block;
}

void ReleasePixelMemory(uint8_t* block, uint64_t byteSize, bool keepable) {
    if (!block) return;
    const uint64_t size = Rounded(byteSize);
    std::list<IdleBlock> dropped;
    if (keepable && size >= kKeptBlockMinBytes) {
        try {
            // The list node is allocated before the lock is taken; the splice below only relinks
            // it and cannot throw. If no node can be had, the block is freed instead of kept.
            dropped.push_back({block, size});
        } catch (const std::bad_alloc&) {
            dropped.clear();
        }
    }
    if (dropped.empty()) {
        Free(block);
        return;
    }
    {
        IdleBlocks& idle = Idle();
        std::lock_guard lock(idle.mutex);
        idle.blocks.splice(idle.blocks.begin(), dropped);
        idle.bytes += size;
        // With the default bounds, blocks of 33,177,600 bytes (3840x2160 at 4 bytes) stop at 32,
        // as a 33rd would pass 1 GiB. A block larger than maxBytes evicts everything, itself
        // included.
        while (!idle.blocks.empty() && (idle.bytes > idle.maxBytes || idle.blocks.size() > idle.maxBlocks)) {
            idle.bytes -= idle.blocks.back().byteSize;
            dropped.splice(dropped.begin(), idle.blocks, std::prev(idle.blocks.end()));
        }
    }
    for (const IdleBlock& b : dropped) Free(b.block);  // outside the lock
}

}  // namespace QL::detail

namespace QL::testing {

IdleFrameMemory GetIdleFrameMemory() {
    detail::IdleBlocks& idle = detail::Idle();
    std::lock_guard lock(idle.mutex);
    return {idle.blocks.size(), idle.bytes};
}

void SetIdleFrameMemoryBounds(uint64_t maxBytes, size_t maxBlocks) {
    std::list<detail::IdleBlock> dropped;
    {
        detail::IdleBlocks& idle = detail::Idle();
        std::lock_guard lock(idle.mutex);
        // Setting bounds also empties the list, so nothing has to be evicted against the new
        // limits.
        dropped.swap(idle.blocks);
        idle.bytes = 0;
        idle.maxBytes = maxBytes;
        idle.maxBlocks = maxBlocks;
    }
    for (const detail::IdleBlock& b : dropped) detail::Free(b.block);
}

void ResetIdleFrameMemory() { SetIdleFrameMemoryBounds(detail::kKeptIdleMaxBytes, detail::kKeptIdleMaxBlocks); }

}  // namespace QL::testing
