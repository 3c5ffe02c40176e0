// The export's compressor with the host's render threads: made once, never used by two
// threads at once, and its bytes copied before the next frame is compressed.
#include "support/ExportCompressorCheck.h"
#include "Pallant/Testing.h"
#include "Pixwold/Pixwold.h"
#include "support/CopyingCompressor.h"

#include <cstring>
#include <mutex>

namespace {

using compressors_test::Output;
using framestest::ExportInProgress;

// The pattern of frame `index` as the codec must have been given it: in the render format,
// rows from the bottom up where the exporter writes them so.
std::vector<uint8_t> ExpectedInput(const ExportInProgress& e, int32_t index, bool bottomUp) {
    const Wrenfield::ExportSettings& s = e.object->mSettings;
    const GV::IVideoFrameRef pattern = hostsim::Renderer::RenderPattern(
        index, e.object->mRenderPixelFormat, uint32_t(s.width), uint32_t(s.height), {1, 1});
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(pattern);
    const size_t rowBytes = size_t(memory->GetRowBytes());
    std::vector<uint8_t> bytes(rowBytes * size_t(s.height));
    for (int32_t y = 0; y < s.height; ++y)
        std::memcpy(bytes.data() + rowBytes * size_t(bottomUp ? s.height - 1 - y : y),
                    memory->GetPixelAddress() + rowBytes * size_t(y), rowBytes);
    return bytes;
}

TEST(CompressorThreads, OneCompressorServesEveryRenderThreadInTurn) {
    constexpr int32_t kFrames = 24;
    const struct {
        Output output;
        bool bottomUp;
    } cases[] = {
        {{"apcn", 2, false, 48, 32}, false},
        {{"AVdn", 2, false, 256, 120, 1016}, false},
        {{"rle ", 3, false, 48, 32}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.code);
        std::mutex madeLock;
        std::vector<std::shared_ptr<testsupport::CopyingCompressor>> made;
        Pallant::testing::SetCompressorFactory([&](uint32_t) {
            std::lock_guard lock(madeLock);
            made.push_back(std::make_shared<testsupport::CopyingCompressor>());
            return made.back();
        });
        {
            hostsim::RenderScript script;
            script.threads = 6;
            script.together = 6;  // the first six callbacks all start at once
            ExportInProgress e(script);
            e.Range(0, kFrames, kFrames);
            compressors_test::SetUpOutput(e, c.output);
            e.StartRenderer();
            ASSERT_EQ(e.object->RequestMoreFrames(), 0);
            ASSERT_TRUE(e.Renderer()->WaitUntilIdle(std::chrono::seconds(60)));
            ASSERT_TRUE(e.WaitForCallbacks());

            ASSERT_EQ(made.size(), 1u) << "one compressor for the export";
            EXPECT_EQ(made[0]->initializations, 1);
            EXPECT_FALSE(made[0]->overlapped) << "two threads compressed at once";
            ASSERT_EQ(e.QueuedIndices(), size_t(kFrames));
            for (int32_t i = 0; i < kFrames; ++i)
                EXPECT_EQ(compressors_test::FrameBytes(e.Queued(i).frame), ExpectedInput(e, i, c.bottomUp))
                    << "frame " << i << " holds another frame's bytes";
        }
        Pallant::testing::SetCompressorFactory({});
    }
}

}  // namespace
