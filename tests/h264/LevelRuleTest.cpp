// Whether H.264 settings exceed their level.
#include "Pallant/H264Codec.h"
#include "Pallant/Testing.h"

#include <gtest/gtest.h>

namespace {

// Puts H.264 settings through Pallant::H264Codec::TestVideoSettingsChange and checks whether the
// answer says they exceed their level. Exceeds passes on the values a case varies and fills the
// other arguments with constants, so a difference between two cases comes from the table. The
// second test sends one heavy case through the same function while a hook stands in for the rule,
// then clears the hook and expects the rule's own answer again.
struct Settings {
    int32_t width, height;
    int64_t ticksPerFrame;
    int32_t profile, level, encoding;
    double target, max;
    bool exceeds;
};

constexpr int64_t k25 = qelmediatypes::kTicksPerSecond / 25;
constexpr int64_t k30 = qelmediatypes::kTicksPerSecond / 30;
constexpr int64_t k60 = qelmediatypes::kTicksPerSecond / 60;

bool Exceeds(const Settings& s) {
    return Pallant::H264Codec::TestVideoSettingsChange(
        qelmediatypes::FrameRate(s.ticksPerFrame), s.width, s.height, {1, 1}, 0, 1, s.profile, s.level, false, false,
        false, colorimetry_t{}, s.encoding, s.target, s.max, false, 0, zpSEIColorCodesRec{1, 1, 1, 8, 0, 0, 0}, true);
}

TEST(H264LevelRule, ComparesFrameSizeMacroblockRateAndPeakBitrateWithTheLevel) {
    // Neighbouring rows differ so that one limit decides. A 1280x720 frame is 80 x 45 = 3600
    // macroblocks, or 108000 a second at k30, far below 245760, so there only the bitrate counts.
    // In the last row 512 x 4 = 2048 macroblocks are few, and the width alone fails.
    const Settings cases[] = {
        {1920, 1080, k30, 3, 40, 2, 10, 20, false},   // 8160 MBs x 30 = 244800 <= 245760
        {1920, 1080, k60, 3, 40, 2, 10, 20, true},    // twice the macroblock rate
        {1920, 1080, k25, 3, 31, 2, 10, 14, true},    // 8160 MBs > MaxFS 3600
        {1920, 1080, k60, 3, 100, 2, 900, 900, false},  // unrestricted
        {1280, 720, k30, 1, 40, 2, 10, 20, false},    // Main at MaxBR 20 Mbps
        {1280, 720, k30, 1, 40, 2, 10, 21, true},
        {1280, 720, k30, 3, 40, 2, 10, 25, false},    // High: 1.25 x MaxBR
        {1280, 720, k30, 3, 40, 2, 10, 25.1, true},
        {1280, 720, k30, 4, 40, 2, 10, 60, false},    // High 10: 3 x MaxBR
        {1280, 720, k30, 1, 40, 0, 20, 90, false},    // constant bitrate ignores the maximum
        {1280, 720, k30, 1, 40, 0, 21, 0, true},
        {8192, 64, k25, 3, 42, 2, 10, 10, true},      // 512 columns > sqrt(8 x MaxFS)
    };
    for (const Settings& s : cases)
        EXPECT_EQ(Exceeds(s), s.exceeds) << s.width << "x" << s.height << " level " << s.level << " max " << s.max;
}

TEST(H264LevelRule, TestHookReplacesTheRuleUntilCleared) {
    const Settings heavy{1920, 1080, k60, 3, 40, 2, 10, 20, true};
    int32_t seenLevel = 0;
    double seenMax = 0;
    Pallant::testing::SetVideoSettingsChangeTest([&](int32_t, int32_t, double fps, int32_t, int32_t level, double,
                                                     double maxMbps) {
        seenLevel = level;
        seenMax = maxMbps;
        EXPECT_DOUBLE_EQ(fps, 60.0);
        return false;
    });
    EXPECT_FALSE(Exceeds(heavy));
    EXPECT_EQ(seenLevel, 40);
    EXPECT_EQ(seenMax, 20);
    // The hook captures seenLevel and seenMax by reference, so it must be gone before this test
    // returns.
    Pallant::testing::SetVideoSettingsChangeTest({});
    EXPECT_TRUE(Exceeds(heavy));
}

}  // namespace
