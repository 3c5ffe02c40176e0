// The pixel memory Quillet keeps from gone frames for the next frames of the same size.
#include "Quillet/VideoFrame.h"
#include "Quillet/Vixel.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Checks how pixel memory from destroyed frames is kept and handed out again. Frames are made in
// three ways, filled with a known byte and dropped, and the test then compares the addresses of
// later frames and the count and bytes of idle blocks. The idle memory is shared by the process,
// so tests that need a known state reset it or set its bounds. The last test puts eight threads on
// it at once and looks for pixels that change under their owner.
const qelmediatypes::PixelFormat kBGRA = qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra"));
constexpr uint32_t kSide = 512;  // a 512 x 512 'bgra' frame: 1 MiB, the smallest size that is kept
// Four bytes for each pixel: 4 * 512 * 512 = 1048576 bytes. The ull suffix keeps the product in 64
// bits.
constexpr uint64_t kBlock = 4ull * kSide * kSide;

using Maker = std::function<GV::IVideoFrameRef(uint32_t side)>;

GV::IVideoFrameRef Cleared(uint32_t side) {
    GV::IVideoFrameRef f;
    QL::CreateVideoFrame(f, kBGRA, side, side, {}, {}, false, false);
    return f;
}
GV::IVideoFrameRef ForOverwrite(uint32_t side) {
    GV::IVideoFrameRef f;
    QL::CreateVideoFrameForOverwrite(f, kBGRA, side, side, {}, {});
    return f;
}
GV::IVideoFrameRef Custom(uint32_t side) {
    GV::IVideoFrameRef f;
    // The byte size equals that of a picture with this side, so size cannot be the reason why such
    // a frame's memory is not kept.
    QL::CreateCustomVideoFrame(f, kBGRA, side, side, 4ull * side * side, {}, {});
    return f;
}

// The address holds only as long as some reference keeps the frame alive.
uint8_t* Pixels(const GV::IVideoFrameRef& f) { return QL::GetMemoryAccess(f)->GetPixelAddress(); }

bool AllZero(const GV::IVideoFrameRef& f, uint64_t bytes) {
    const uint8_t* p = Pixels(f);
    for (uint64_t i = 0; i < bytes; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(FrameMemory, AGoneFramesMemoryGoesToTheNextFrameOfItsSize) {
    struct Case {
        const char* what;
        Maker make;
        uint32_t side;
        // Whether the memory is kept after the frame goes, and whether a new frame must read as
        // zero.
        bool kept, cleared;
    };
    // A side of 504 gives 4 * 504 * 504 = 1016064 bytes, just under the 1048576 needed to be kept.
    const Case cases[] = {
        {"cleared picture", Cleared, kSide, true, true},
        {"picture for overwrite", ForOverwrite, kSide, true, false},
        {"picture under 1 MiB", Cleared, kSide - 8, false, true},
        {"compressed bytes", Custom, kSide, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blocks left by an earlier row would spoil the count below.
        QL::testing::ResetIdleFrameMemory();
        const uint64_t bytes = 4ull * c.side * c.side;
        GV::IVideoFrameRef first = c.make(c.side);
        ASSERT_TRUE(first);
        uint8_t* memory = Pixels(first);
        // Filled with a value other than zero, so a reused block that was not cleared shows up in
        // AllZero.
        std::memset(memory, 0xab, bytes);
        first.Reset();
        EXPECT_EQ(QL::testing::GetIdleFrameMemory().blocks, c.kept ? 1u : 0u);
        if (!c.kept) continue;
        EXPECT_EQ(QL::testing::GetIdleFrameMemory().bytes, bytes);
        const GV::IVideoFrameRef next = c.make(c.side);
        EXPECT_EQ(Pixels(next), memory);
        // A block that is handed out leaves the idle list, so two frames cannot get it.
        EXPECT_EQ(QL::testing::GetIdleFrameMemory().blocks, 0u);
        // A frame made to be read cleared is cleared, reused memory or not.
        if (c.cleared) {
            EXPECT_TRUE(AllZero(next, bytes));
        }
        // Another size does not take it.
        GV::IVideoFrameRef other = c.make(c.side + 16);
        EXPECT_NE(Pixels(other), memory);
    }
}

TEST(FrameMemory, MemoryIsKeptOnlyWhenTheLastReferenceGoes) {
    GV::IVideoFrameRef frame = ForOverwrite(kSide);
    uint8_t* memory = Pixels(frame);
    void* handle = QL::NewVixelFromVideoFrame(frame);
    // The handle still holds the frame at this point; a new reference is taken from it before it
    // is disposed, so the frame never loses its last one.
    frame.Reset();
    const GV::IVideoFrameRef held = QL::GetVideoFrameFromVixel(handle);
    ASSERT_TRUE(QL::DisposeVixel(handle));
    EXPECT_EQ(QL::testing::GetIdleFrameMemory().blocks, 0u) << "a reference is still held";
    const GV::IVideoFrameRef other = ForOverwrite(kSide);
    EXPECT_NE(Pixels(other), memory);
    EXPECT_EQ(Pixels(held), memory);
}

TEST(FrameMemory, IdleMemoryStaysWithinItsBounds) {
    struct Case {
        uint64_t maxBytes;
        size_t maxBlocks;
        size_t keptBlocks;
    };
    // Six blocks are freed in each row. With room for two and a half blocks two are kept, since a
    // third would need 3 * kBlock.
    const Case cases[] = {
        {10 * kBlock, 3, 3},               // bounded by count
        {2 * kBlock + kBlock / 2, 10, 2},  // bounded by bytes
        {kBlock / 2, 10, 0},               // a block larger than the bound is never kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBlocks);
        QL::testing::SetIdleFrameMemoryBounds(c.maxBytes, c.maxBlocks);
        std::vector<GV::IVideoFrameRef> frames;
        for (int i = 0; i < 6; ++i) frames.push_back(ForOverwrite(kSide));
        uint8_t* last = Pixels(frames.back());
        frames.clear();
        const QL::testing::IdleFrameMemory idle = QL::testing::GetIdleFrameMemory();
        EXPECT_EQ(idle.blocks, c.keptBlocks);
        EXPECT_EQ(idle.bytes, c.keptBlocks * kBlock);
        // The most recently freed are the ones kept.
        if (c.keptBlocks > 0) {
            // Only the address is compared, never read, because the temporary frame gives its
            // block straight back.
            EXPECT_EQ(Pixels(ForOverwrite(kSide)), last);
        }
    }
}

TEST(FrameMemory, FramesOnManyThreadsNeverShareMemory) {
    const size_t liveBefore = QL::testing::LiveVideoFrameCount();
    QL::testing::SetIdleFrameMemoryBounds(8 * kBlock, 4);
    std::vector<std::thread> threads;
    // One counter for each thread, so they need no lock; they are read only after the joins.
    std::vector<int> faults(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &faults] {
            for (int i = 0; i < 200; ++i) {
                // Two sizes, so blocks of one size are passed over for the other.
                const uint32_t side = (i + t) % 2 ? kSide : kSide + 16;
                const uint64_t bytes = 4ull * side * side;
                const bool cleared = i % 3 == 0;
                GV::IVideoFrameRef f = cleared ? Cleared(side) : ForOverwrite(side);
                if (!f || (cleared && !AllZero(f, bytes))) ++faults[size_t(t)];
                // The mark differs between neighbouring threads and rounds and wraps at 256:
                // thread 7 in round 199 gets 217 + 199 = 416, stored as 160.
                const uint8_t mark = uint8_t(t * 31 + i);
                std::memset(Pixels(f), mark, bytes);
                // Lets other threads run between the fill and the check, so that a shared block
                // would be overwritten in time to be seen.
                std::this_thread::yield();
                // One byte in 4096 is checked, 256 of them for a side of 512, which keeps the many
                // rounds short.
                for (uint64_t b = 0; b < bytes; b += 4096)
                    if (Pixels(f)[b] != mark) ++faults[size_t(t)];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(faults, std::vector<int>(8, 0)) << "a frame's pixels changed under it";
    const QL::testing::IdleFrameMemory idle = QL::testing::GetIdleFrameMemory();
    EXPECT_LE(idle.blocks, 4u);
    EXPECT_LE(idle.bytes, 8 * kBlock);
    EXPECT_EQ(QL::testing::LiveVideoFrameCount(), liveBefore);
}

}  // namespace
