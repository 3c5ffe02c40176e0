// The render request limit.
#include "Module/DebugSettings.h"
#include "Export/ExporterCalcMaxRequests.h"
#include "qelcore/System.h"
#include "qelcore/Testing.h"
#include "qelcore/Trace.h"

#include <gtest/gtest.h>

namespace {

using Wrenfield::ExporterCalcMaxRequests;

constexpr uint64_t GiB = 1ull << 30;

// Inputs of the limit and the processor and memory figures it is worked out from. The depth is a
// code, where 0 means a shallow frame and any other value a deep one.
struct LimitCase {
    uint32_t width, height;
    int32_t depth;
    bool allowMore;
    uint32_t cpus;
    uint64_t memory;
    int32_t expected;
};

TEST(RequestLimit, Table) {
    // The 3840x2160 rows work out at 16 bytes a deep pixel, or 132710400 bytes a frame: 300 MiB
    // holds 2 of them and a tenth of 16 GiB holds 12, both below the 32 that 16 processors allow.
    const LimitCase cases[] = {
        {1920, 1080, 0, false, 8, 16 * GiB, 16},
        {3840, 2160, 5, false, 16, 16 * GiB, 2},   // 300 MiB cap
        {3840, 2160, 5, true, 16, 16 * GiB, 12},   // a tenth of memory
        {8192, 8192, 5, true, 8, 4 * GiB, 1},      // not even one frame fits: still one
        {0, 1080, 0, false, 6, 16 * GiB, 12},      // no frame size: two per processor
        {720, 576, 1, false, 1, 64 * GiB, 2},      // any non-zero depth is deep
        {65535, 65535, 5, false, 64, 1024 * GiB, 1},  // 64-bit products, no wrap-around
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " depth " << c.depth << " cpus " << c.cpus);
        // Both overrides are set for each row, so the results do not depend on the machine running
        // the test.
        qelcore::utility::SetCPUCountOverride(c.cpus);
        qelcore::utility::SetTotalPhysicalMemoryOverride(c.memory);
        EXPECT_EQ(ExporterCalcMaxRequests(c.width, c.height, c.depth, c.allowMore), c.expected);
    }
}

TEST(RequestLimit, OverrideWinsAndTracesNothing) {
    // Tracing is switched on first. It is off by default, and an empty trace would otherwise prove
    // nothing about the override.
    qelcore::debug::SetTraceLevel("ExporterCalcMaxRequests", 6);
    auto& db = qelcore::debug::DebugDatabase::Get();
    db.SetEntry(Wrenfield::kDebugOverrideMaxRequests, "3");
    EXPECT_EQ(ExporterCalcMaxRequests(1920, 1080, 0, false), 3);
    EXPECT_TRUE(qelcore::testing::TraceLines().empty());
    db.SetEntry(Wrenfield::kDebugOverrideMaxRequests, "-4");
    EXPECT_EQ(ExporterCalcMaxRequests(1920, 1080, 0, false), 1) << "below 1 is taken as 1";
}

TEST(RequestLimit, TracesTheLimitWhenTheCategoryIsOn) {
    qelcore::utility::SetCPUCountOverride(8);
    qelcore::utility::SetTotalPhysicalMemoryOverride(16 * GiB);
    EXPECT_EQ(ExporterCalcMaxRequests(1920, 1080, 0, false), 16);
    EXPECT_TRUE(qelcore::testing::TraceLines().empty()) << "off by default";
    qelcore::debug::SetTraceLevel("ExporterCalcMaxRequests", 6);
    EXPECT_EQ(ExporterCalcMaxRequests(1920, 1080, 0, false), 16);
    // Two calls were made but one line is expected: the call before the level was raised left
    // nothing behind.
    const auto lines = qelcore::testing::TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "ExporterCalcMaxRequests");
    EXPECT_EQ(lines[0].level, 6);
    EXPECT_EQ(lines[0].text, "ExporterCalcMaxRequests number of max requests: 16\r\n");
}

}  // namespace
