// The H.264 parameters: the level tables, the frame-size fitting, the rules the dialog's
// selectors run for H.264 output on the simulated host, and the answers the summary, colour
// information and encoder set-up ask of them.
#include "DialogTestSupport.h"
#include "H264LevelConstraint.h"
#include "H26xParamHelper.h"
#include "Module/VideoCodecCatalogue.h"
#include "qelcore/Locale.h"
#include "qelcore/String.h"
#include "sdk/ColorRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using dialogtest::Dialog;

// Ticks in one second. A frame duration is this number divided by the rate, so k25 is 254016000000
// / 25 and k50 is half of it; the NTSC durations are exact as well, with k2997 equal to 8467200 *
// 1001.
constexpr int64_t kTicks = 254016000000;
constexpr int64_t k2997 = 8475667200;
constexpr int64_t k5994 = 4237833600;
constexpr int64_t k25 = 10160640000;
constexpr int64_t k50 = 5080320000;
constexpr char kExceedsText[] = "Corvane Ferrant";

TEST(H264LevelConstraint, LookupsReadTheRowOfLevelProfileAndTVStandard) {
    // A level that is not listed gives index 255, which no real row can have because the twenty
    // rows end at 19. The other lookups still answer, with the values of level 100, so only
    // LevelIndex tells the two apart.
    struct Case {
        int32_t profile, level;
        bool ntsc;
        int32_t levelIndex;
        int32_t width, height;
        double fps;
        int32_t maxWidth, maxHeight, minKbps, maxKbps;
        bool interlace;
    };
    const Case cases[] = {
        {1, 100, true, 19, 15360, 8640, 59.94005, 16384, 16384, 192, 2000000, false},
        {3, 62, true, 18, 8192, 4320, 59.94005, 8192, 8192, 192, 1000000, false},
        {1, 60, true, 16, 4096, 2304, 59.94005, 8192, 8192, 192, 240000, false},
        {1, 60, false, 16, 8192, 4320, 25, 8192, 8192, 192, 240000, false},
        {1, 50, true, 13, 1920, 1080, 59.94, 4096, 2304, 192, 135000, false},
        {3, 50, true, 13, 1920, 1080, 59.94, 4096, 2304, 192, 168750, false},
        {2, 50, true, 13, 1920, 1080, 59.94, 4096, 2304, 192, 168750, false},  // 2 reads as High
        {4, 10, false, 0, 176, 144, 10, 576, 576, 32, 80, false},
        {0, 41, true, 11, 1280, 720, 59.94, 4096, 2304, 192, 50000, false},  // Baseline: never interlaced
        {1, 41, false, 11, 1280, 720, 50, 4096, 2304, 192, 50000, true},
        {4, 21, true, 5, 352, 240, 29.97, 2100, 2100, 192, 5000, true},
        {1, 13, true, 3, 352, 240, 29.97, 1600, 1600, 64, 768, false},
        // A level no list holds reads as Unrestricted, a profile outside the list as Main.
        {1, 9, true, 255, 15360, 8640, 59.94005, 16384, 16384, 192, 2000000, false},
        {3, 255, false, 255, 15360, 8640, 50, 16384, 16384, 192, 2000000, false},
        {7, 41, true, 11, 1280, 720, 59.94, 4096, 2304, 192, 50000, true},
        {-1, 30, false, 7, 720, 576, 25, 4096, 2304, 192, 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << " level " << c.level << " ntsc " << c.ntsc);
        const H264LevelConstraint l(c.profile, c.level, c.ntsc);
        EXPECT_EQ(l.LevelIndex(), c.levelIndex);
        EXPECT_EQ(l.GetNominalWidth(), c.width);
        EXPECT_EQ(l.GetNominalHeight(), c.height);
        // Compared exactly on purpose: the rows from level 60 up hold 59.94005 and those from 40
        // to 52 hold 59.94, and a tolerance could let one pass for the other.
        EXPECT_EQ(l.GetNominalFrameRate(), c.fps);
        EXPECT_EQ(l.GetMinWidth(), 16);
        EXPECT_EQ(l.GetMinHeight(), 16);
        EXPECT_EQ(l.GetMaxWidth(), c.maxWidth);
        EXPECT_EQ(l.GetMaxHeight(), c.maxHeight);
        EXPECT_EQ(l.GetBitrateRangeMinKbps(), c.minKbps);
        EXPECT_EQ(l.GetBitrateRangeMaxKbps(), c.maxKbps);
        EXPECT_EQ(l.IsInterlaceAllowed(), c.interlace);
    }
    EXPECT_EQ(H264LevelConstraint::GetProfileCount(), 4);
    EXPECT_EQ(H264LevelConstraint::GetLevelCount(), 20);
}

// Every level row of both TV standards, read through every profile value: nominal frame and
// rate, size bounds, the profile's bitrate range, interlacing and the macroblock limits.
TEST(H264LevelConstraint, EveryRowOfEveryProfile) {
    struct Nominal {
        int32_t width, height;
        double fps;
    };
    // The nominal frame depends on the TV standard because the same size may fit at one rate only.
    // At level 60, 8192x4320 is 512 * 270 = 138240 macroblocks: 3456000 a second at 25 fps, below
    // the limit of 4177920, but about 8.29 million at 59.94005, so NTSC has 4096x2304 there.
    struct Row {
        int32_t level;
        Nominal ntsc, pal;
        int32_t maxWidth, maxHeight;
        int32_t minKbps, mainKbps, highKbps;  // the lower bound, the Baseline/Main and High/High10 upper bounds
        bool interlace;                      // for Main, High and High10; never for Baseline
        int64_t maxFrameMacroblocks, maxMacroblockRate;
    };
    const Row rows[] = {
        {10, {176, 120, 10}, {176, 144, 10}, 576, 576, 32, 64, 80, false, 99, 1485},
        {11, {176, 120, 15}, {176, 144, 12.5}, 1600, 1600, 64, 192, 240, false, 396, 3000},
        {12, {352, 240, 15}, {352, 288, 12.5}, 1600, 1600, 64, 384, 480, false, 396, 6000},
        {13, {352, 240, 29.97}, {352, 288, 25}, 1600, 1600, 64, 768, 960, false, 396, 11880},
        {20, {352, 240, 29.97}, {352, 288, 25}, 1600, 1600, 128, 2000, 2500, false, 396, 11880},
        {21, {352, 240, 29.97}, {352, 288, 25}, 2100, 2100, 192, 4000, 5000, true, 792, 19800},
        {22, {352, 240, 29.97}, {352, 288, 25}, 4096, 2304, 192, 4000, 5000, true, 1620, 20250},
        {30, {720, 480, 29.97}, {720, 576, 25}, 4096, 2304, 192, 10000, 12500, true, 1620, 40500},
        {31, {720, 480, 29.97}, {720, 576, 25}, 4096, 2304, 192, 14000, 17500, true, 3600, 108000},
        {32, {720, 480, 29.97}, {720, 576, 25}, 4096, 2304, 192, 20000, 25000, true, 5120, 216000},
        {40, {1280, 720, 59.94}, {1280, 720, 50}, 4096, 2304, 192, 20000, 25000, true, 8192, 245760},
        {41, {1280, 720, 59.94}, {1280, 720, 50}, 4096, 2304, 192, 50000, 62500, true, 8192, 245760},
        {42, {1920, 1080, 59.94}, {1920, 1080, 50}, 4096, 2304, 192, 50000, 62500, false, 8704, 522240},
        {50, {1920, 1080, 59.94}, {1920, 1080, 50}, 4096, 2304, 192, 135000, 168750, false, 22080, 589824},
        {51, {1920, 1080, 59.94}, {1920, 1080, 50}, 4096, 2304, 192, 240000, 300000, false, 36864, 983040},
        {52, {3840, 2160, 59.94}, {3840, 2160, 50}, 4096, 2304, 192, 240000, 300000, false, 36864, 2073600},
        {60, {4096, 2304, 59.94005}, {8192, 4320, 25}, 8192, 8192, 192, 240000, 300000, false, 139264, 4177920},
        {61, {8192, 4320, 59.94005}, {8192, 4320, 50}, 8192, 8192, 192, 480000, 600000, false, 139264, 8355840},
        {62, {8192, 4320, 59.94005}, {8192, 4320, 50}, 8192, 8192, 192, 800000, 1000000, false, 139264, 16711680},
        {100, {15360, 8640, 59.94005}, {15360, 8640, 50}, 16384, 16384, 192, 2000000, 2000000, false, 589824,
         35389440},
    };
    // Must hold before the loop, which uses the index of a row here as the index into
    // kLevelValues. A row added to one table only stops the test at this line.
    ASSERT_EQ(std::size(rows), size_t(H264LevelConstraint::GetLevelCount()));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(H264LevelConstraint::kLevelValues[i], r.level);
        for (const bool ntsc : {true, false}) {
            const Nominal& n = ntsc ? r.ntsc : r.pal;
            for (const int32_t profile : {0, 1, 2, 3, 4}) {  // 2, not listed, reads as High
                SCOPED_TRACE(testing::Message() << "level " << r.level << (ntsc ? " NTSC" : " PAL") << " profile "
                                                << profile);
                const H264LevelConstraint l(profile, r.level, ntsc);
                EXPECT_EQ(l.LevelIndex(), int32_t(i));
                EXPECT_EQ(l.GetNominalWidth(), n.width);
                EXPECT_EQ(l.GetNominalHeight(), n.height);
                EXPECT_EQ(l.GetNominalFrameRate(), n.fps);
                EXPECT_EQ(l.GetMinWidth(), 16);
                EXPECT_EQ(l.GetMinHeight(), 16);
                EXPECT_EQ(l.GetMaxWidth(), r.maxWidth);
                EXPECT_EQ(l.GetMaxHeight(), r.maxHeight);
                EXPECT_EQ(l.GetBitrateRangeMinKbps(), r.minKbps);
                // Values 0 and 1 share the lower bound of the two maxima; 2, 3 and 4 take the
                // higher one. At level 10 that is 64 against 80 kbps, while level 100 has 2000000
                // for both.
                EXPECT_EQ(l.GetBitrateRangeMaxKbps(), profile <= 1 ? r.mainKbps : r.highKbps);
                EXPECT_EQ(l.IsInterlaceAllowed(), r.interlace && profile != 0);
                // A requested field type comes back unchanged where interlacing is allowed and
                // becomes 0, progressive, elsewhere.
                EXPECT_EQ(l.GetAllowedFieldType(1), r.interlace && profile != 0 ? 1 : 0);
                // A column of 16-pixel macroblocks as tall as the level's frame limit, at one
                // frame a second; one macroblock at the level's rate limit. Exactly at a limit passes.
                const int32_t rowsOfLimit = int32_t(r.maxFrameMacroblocks);
                // Only the macroblock count matters here, not the bounds on the sides: at level 10
                // the column is 16 * 99 = 1584 lines high, far above the maximum height of 576,
                // and still passes.
                EXPECT_FALSE(l.ExceedsMacroblockLimits(16, 16 * rowsOfLimit, 1.0));
                // One line more starts another macroblock, since partly covered ones count in
                // full: 1585 lines make 100 macroblocks at level 10, where 99 are allowed.
                EXPECT_TRUE(l.ExceedsMacroblockLimits(16, 16 * rowsOfLimit + 1, 1.0));
                // A 16x16 frame is one macroblock, so the frame rate equals the macroblock rate
                // and the frame limit cannot interfere. The extra 0.5 in the next check shows that
                // the rate is not cut to a whole number before it is compared: 1485.5 exceeds
                // 1485.
                EXPECT_FALSE(l.ExceedsMacroblockLimits(16, 16, double(r.maxMacroblockRate)));
                EXPECT_TRUE(l.ExceedsMacroblockLimits(16, 16, double(r.maxMacroblockRate) + 0.5));
            }
        }
    }
}

TEST(H264LevelConstraint, MacroblockLimitsAndFieldTypes) {
    struct Exceeds {
        int32_t level, width, height;
        double fps;
        bool exceeds;
    };
    // Sides are rounded up to whole macroblocks: 1080 / 16 is 67.5, so 1920x1080 counts 120 * 68 =
    // 8160, the same as 1920x1088. The pair at level 62 sits on both limits at once: 8192x4352 is
    // 512 * 272 = 139264 macroblocks, and 120 frames of it are exactly 16711680 a second.
    const Exceeds cases[] = {
        {40, 1920, 1080, 30, false},   // 8160 MBs, 244800 a second
        {40, 1920, 1080, 30.2, true},  // 246432
        {40, 1920, 1088, 30, false},   // the same macroblocks
        {40, 1921, 1080, 30, true},    // one column more: 8228 > 8192
        {10, 176, 144, 15, false},     // 99 MBs, 1485 a second: at the limit passes
        {10, 176, 144, 15.01, true},
        {10, 192, 144, 1, true},       // 108 MBs > 99
        {100, 15360, 8640, 59.94, false},
        {9, 15360, 8640, 59.94, false},  // not listed: Unrestricted
        {62, 8192, 4352, 120, false},
        {62, 8192, 4352, 121, true},
    };
    for (const Exceeds& c : cases)
        EXPECT_EQ(H264LevelConstraint(1, c.level, true).ExceedsMacroblockLimits(c.width, c.height, c.fps), c.exceeds)
            << c.level << " " << c.width << "x" << c.height << " at " << c.fps;

    struct Field {
        int32_t profile, level, fieldType, allowed;
    };
    // Both interlaced types, 1 and 2, survive where the level and profile allow them. Level 9 is
    // not listed, so it follows the Unrestricted row, which has no interlacing, and a progressive
    // 0 stays 0 even at level 30, where interlacing would be allowed.
    const Field fields[] = {
        {1, 41, 1, 1}, {3, 21, 2, 2}, {1, 42, 1, 0}, {0, 41, 1, 0}, {1, 20, 2, 0}, {1, 9, 2, 0}, {4, 30, 0, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(H264LevelConstraint(f.profile, f.level, true).GetAllowedFieldType(f.fieldType), f.allowed)
            << f.profile << " " << f.level << " " << f.fieldType;
}

TEST(FitFrameSizeToRange, ScalesIntoTheBoundsAndAlwaysEnds) {
    struct Case {
        const char* label;
        int32_t a, aMin, aMax, b, bMin, bMax;
        bool area;
        int32_t aOut, bOut;
    };
    // Both sides are scaled by one factor to keep the shape: 3000 down to 2304 is a factor of
    // 0.768, which takes 5000 to 3840. With area set, a product within the products of the bounds
    // is enough: 8 * 5000 = 40000 lies between 16 * 16 and 2304 * 4096, so nothing changes
    // although both sides are out of range.
    const Case cases[] = {
        {"within", 1080, 16, 2304, 1920, 16, 4096, false, 1080, 1920},
        {"both too large", 3000, 16, 2304, 5000, 16, 4096, false, 2304, 3840},
        {"too small", 8, 16, 2304, 10, 16, 4096, false, 16, 20},
        {"area within the bounds' products", 8, 16, 2304, 5000, 16, 4096, true, 8, 5000},
        {"area above", 3000, 16, 2304, 5000, 16, 4096, true, 2304, 3840},
        {"a zero side", 0, 16, 2304, 5000, 16, 4096, false, 0, 5000},
        // The bounds cannot hold the aspect ratio: the passes swing between them and end.
        {"unsatisfiable", 8, 16, 2304, 4000, 16, 4096, false, 8, 4096},
        // A pass that would make a side smaller than 1 ends the fitting before it.
        {"below 1", 2, 1, 10, 1000, 16, 100, false, 2, 1000},
    };
    for (const Case& c : cases) {
        // The function writes its results into its first and fourth arguments, so each case works
        // on copies of the constant table.
        int32_t a = c.a, b = c.b;
        // In the unsatisfiable case, raising 8 to 16 takes 4000 to 8000, and lowering that to 4096
        // takes 16 back to 8.192, cut to 8. In the last case, lowering 1000 to 100 would make the
        // other side 0.2, so both sides stay.
        FitFrameSizeToRange(a, c.aMin, c.aMax, b, c.bMin, c.bMax, c.area);
        EXPECT_EQ(a, c.aOut) << c.label;
        EXPECT_EQ(b, c.bOut) << c.label;
    }
}

// A value for a parameter of any type: whole numbers for integers and times.
struct Value {
    const char* id;
    // A double holds whole numbers exactly up to 2^53, far above the tick counts and codec codes
    // used here, so one type can serve every table without rounding.
    double value;
};

// One change of the user's: the values stored, then selector 5 for `changed`.
struct Step {
    std::vector<Value> stored;
    const char* changed;
};

// An exporter instance with H.264 chosen in the dialog, with colour management.
class H26xDialog : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // A new instance on a new host.
    void Fresh() {
        // The old instance and its host are destroyed before the new ones are built. Assigning the
        // new pointer directly would construct the second dialog while the first was still alive.
        holder.reset();
        holder = std::make_unique<Dialog>();
        // A static flag that outlives the instance. Some tests below turn it off, so it is set
        // again for every new instance; otherwise a test's result would depend on which one ran
        // before it.
        Wrenfield::sColorManagementSupported = true;
        d().AddStandardParams();
        ASSERT_EQ(d().DefaultParams(), 0);
        ASSERT_EQ(d().PostProcess(), 0);
        // The common starting point: a case that stores no size or rate of its own works on
        // 1920x1080 at 29.97. The values go in before the switch to H.264, because that change
        // already runs the rules on them.
        Store({{"CRVNVideoWidth", 1920}, {"CRVNVideoHeight", 1080}, {"CRVNVideoFPS", double(k2997)}});
        d().SetInt("CRVNVideoCodec", int32_t(FourCC("avc1")));
        ASSERT_EQ(d().Changed("CRVNVideoCodec"), 0);
    }

    // Writes straight to the simulated host without telling the exporter, so no rule runs until
    // Changed or PostProcess is called. That lets a case set up a combination the rules would not
    // leave standing. The stored type of the parameter decides how the number is written.
    void Store(const std::vector<Value>& values) {
        for (const Value& v : values) {
            const hostsim::StoredParam p = d().Get(v.id);
            if (p.type == kParamTypeFloat)
                d().Params().SetDouble(v.id, v.value);
            else if (p.type == kParamTypeInt64 || p.type == kParamTypeTime)
                d().Params().SetInt64(v.id, int64_t(v.value));
            else
                d().Params().SetInt(v.id, int32_t(v.value));
        }
    }
    // The counterpart of Store: the value is read in the stored type and widened to double, so a
    // table can compare bitrates, durations and choices alike.
    double Read(const char* id) {
        const hostsim::StoredParam p = d().Get(id);
        if (p.type == kParamTypeFloat) return dialogtest::FieldAs<double>(p.record.value);
        if (p.type == kParamTypeInt64 || p.type == kParamTypeTime) return double(dialogtest::FieldAs<int64_t>(p.record.value));
        return dialogtest::FieldAs<int32_t>(p.record.value);
    }
    void ExpectValues(const std::vector<Value>& expected) {
        // The tolerance absorbs rounding in computed bitrates such as 50 / 4.2 * 0.8. For integers
        // and durations, which differ by at least 1, it still amounts to an exact comparison.
        for (const Value& v : expected) EXPECT_NEAR(Read(v.id), v.value, 1e-4) << v.id;
    }
    void SetMatchSource(uint32_t flags) {
        // The flags are four bytes, lowest first, and only the lower 16 bits are written: 0x160
        // becomes 0x60, 0x01, 0, 0. The largest value in these tests fits.
        d().Params().SetArbData("CRVNVideoMatchSource", {uint8_t(flags), uint8_t(flags >> 8), 0, 0});
    }
    uint32_t MatchSource() {
        const std::vector<uint8_t> bytes = d().Get("CRVNVideoMatchSource").arbData;
        // A blob of another length reads as no flags set, which also keeps the indexing within the
        // data.
        return bytes.size() == 4 ? bytes[0] | uint32_t(bytes[1]) << 8 : 0;
    }
    // Returns the messages of the current instance since it was created, so a test interested in
    // one step has to remember how many there were before it.
    std::vector<hostsim::ShownMessage> Messages() { return d().host.Export().Messages(); }
    std::string Text(const std::u16string& s) { return qelcore::string::UTF16ToStd8String(s); }

    // Looks up the holder at every call. A reference kept from before Fresh would point to a
    // destroyed dialog.
    Dialog& d() { return *holder; }
    std::unique_ptr<Dialog> holder;
};

TEST_F(H26xDialog, ChoosingH264ShowsItsSettingsAtUnrestricted) {
    // Level 100 has the widest limits in the table, so merely choosing H.264 does not shrink the
    // stored frame or bring up a warning.
    EXPECT_EQ(d().Int("CRVNVideoMPEGProfileLevel"), 100);
    EXPECT_EQ(d().Int("CRVNRenderDeepColor"), 0);
    EXPECT_EQ(d().List("CRVNVideoMPEGProfile"), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(d().List("CRVNVideoMPEGProfileLevel").size(), 20u);
    // Only 0, constant, and 2, variable, are offered. Other tests use the gap at 1 as an unlisted
    // value.
    EXPECT_EQ(d().List("CRVNVideoBitrateEncoding"), (std::vector<int32_t>{0, 2}));
    for (const char* id : {"CRVNMPEGTVStandard", "CRVNVideoMPEGProfile", "CRVNVideoMPEGProfileLevel",
                           "CRVNVideoTargetBitrate", "CRVNVideoBitrateEncoding"})
        EXPECT_EQ(d().Get(id).record.hidden, 0) << id;
    EXPECT_EQ(d().Get("CRVNVideoMaxBitrate").record.hidden, 1) << "constant bitrate";
    EXPECT_EQ(d().Get("CRVNVideoMPEGProfile").parent, "CRVNBasicVideoGroup");
    EXPECT_EQ(d().Get("CRVN_VIDEO_HDR10").parent, "CRVNBasicVideoGroup");
    EXPECT_EQ(d().Get("CRVNMPEGVideoEncodingPerformanceParam").record.hidden, 1);
    EXPECT_TRUE(Messages().empty());

    // Another codec hides them again.
    d().SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    ASSERT_EQ(d().Changed("CRVNVideoCodec"), 0);
    for (const char* id : {"CRVNMPEGTVStandard", "CRVNVideoMPEGProfile", "CRVNVideoTargetBitrate"})
        EXPECT_EQ(d().Get(id).record.hidden, 1) << id;
}

// Each case gets a fresh instance and runs its steps in order; values, warnings and their order
// are then checked together. A case with two steps uses the first to settle the level or codec,
// since that change overwrites other values, and the second for the change under test.
TEST_F(H26xDialog, EachChangeRunsTheLevelRules) {
    struct Case {
        const char* label;
        uint32_t matchSource;
        std::vector<Step> steps;
        // Bitrates are in Mbps here and in kbps in the level table: High at level 41 allows 62500
        // kbps, so 80 becomes 62.5. Without a frame rate, the maximum is 50 / 4.2, about 11.9, and
        // the target 80 percent of it, about 9.52.
        std::vector<Value> expected;
        // Empty means that the rules must correct the values silently. Refusals warn: at level 40,
        // widening 1280x720 to 1920 gives 120 * 45 = 5400 macroblocks, about 323676 a second at
        // 59.94, above 245760.
        std::vector<std::string> warnings;  // texts shown, in order
    };
    // The limit of level 30 is met exactly by 720x480 at 30 fps: 45 * 30 = 1350 macroblocks, times
    // 30 is 40500. At 50 fps it would be 67500, so that rate is refused and the earlier 29.97
    // returns. A refusal undoes a raised value only: the width lowered to 1024 stays, and so does
    // the bitrate of 30 that caused the warning.
    const Case cases[] = {
        {"constant bitrate: the maximum is the target", 0,
         {{{{"CRVNVideoBitrateEncoding", 0}, {"CRVNVideoTargetBitrate", 8}}, "CRVNVideoTargetBitrate"}},
         {{"CRVNVideoMaxBitrate", 8}}, {}},
        {"variable bitrate: a target above the maximum raises it", 0,
         {{{{"CRVNVideoBitrateEncoding", 2}, {"CRVNVideoTargetBitrate", 15}, {"CRVNVideoMaxBitrate", 12}},
           "CRVNVideoTargetBitrate"}},
         {{"CRVNVideoMaxBitrate", 15}}, {}},
        {"variable bitrate: a target below the maximum keeps it", 0,
         {{{{"CRVNVideoBitrateEncoding", 2}, {"CRVNVideoTargetBitrate", 8}, {"CRVNVideoMaxBitrate", 12}},
           "CRVNVideoTargetBitrate"}},
         {{"CRVNVideoMaxBitrate", 12}}, {}},
        {"the profile's bitrate range at the level clamps", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 41}, {"CRVNVideoMPEGProfile", 3}, {"CRVNVideoTargetBitrate", 80},
            {"CRVNVideoMaxBitrate", 80}},
           "CRVNVideoMPEGProfile"}},
         {{"CRVNVideoTargetBitrate", 62.5}, {"CRVNVideoMaxBitrate", 62.5}}, {}},
        {"no frame rate: a quarter-second limit", 0,
         {{{{"CRVNVideoFPS", 0}, {"CRVNVideoMPEGProfileLevel", 41}, {"CRVNVideoTargetBitrate", 20},
            {"CRVNVideoMaxBitrate", 20}},
           "CRVNVideoMPEGProfile"}},
         {{"CRVNVideoTargetBitrate", 50.0 / 4.2 * 0.8}, {"CRVNVideoMaxBitrate", 50.0 / 4.2}}, {}},
        {"a frame larger than the level is fitted", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 40}, {"CRVNVideoWidth", 5000}, {"CRVNVideoHeight", 3000}},
           "CRVNVideoMPEGProfile"}},
         {{"CRVNVideoWidth", 3840}, {"CRVNVideoHeight", 2304}}, {}},
        {"a level gives its nominal frame", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 40}, {"CRVNVideoFieldType", 1}}, "CRVNVideoMPEGProfileLevel"}},
         {{"CRVNVideoWidth", 1280}, {"CRVNVideoHeight", 720}, {"CRVNVideoFPS", double(k5994)}, {"CRVNVideoFieldType", 0}},
         {}},
        {"so does a TV standard", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 30}, {"CRVNMPEGTVStandard", 1}}, "CRVNMPEGTVStandard"}},
         {{"CRVNVideoWidth", 720}, {"CRVNVideoHeight", 576}, {"CRVNVideoFPS", double(k25)}}, {}},
        {"a frame size following the source stays", 0x1,
         {{{{"CRVNVideoMPEGProfileLevel", 40}}, "CRVNVideoMPEGProfileLevel"}},
         {{"CRVNVideoWidth", 1920}, {"CRVNVideoHeight", 1080}, {"CRVNVideoFPS", double(k5994)}}, {}},
        {"a raised width the level cannot take is refused", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 40}}, "CRVNVideoMPEGProfileLevel"},
          {{{"CRVNVideoWidth", 1920}}, "CRVNVideoWidth"}},
         {{"CRVNVideoWidth", 1280}, {"CRVNVideoHeight", 720}, {"CRVNVideoMPEGProfileLevel", 40}}, {kExceedsText}},
        {"so is a raised rate", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 30}}, "CRVNVideoMPEGProfileLevel"},
          {{{"CRVNVideoFPS", double(k50)}}, "CRVNVideoFPS"}},
         {{"CRVNVideoFPS", double(k2997)}, {"CRVNVideoWidth", 720}}, {kExceedsText}},
        {"a rate at the level's limit passes", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 30}}, "CRVNVideoMPEGProfileLevel"},
          {{{"CRVNVideoFPS", double(kTicks / 30)}}, "CRVNVideoFPS"}},
         {{"CRVNVideoFPS", double(kTicks / 30)}}, {}},
        {"a bitrate above the level is refused, a lowered width not undone", 0,
         {{{{"CRVNVideoMPEGProfileLevel", 40}}, "CRVNVideoMPEGProfileLevel"},
          {{{"CRVNVideoBitrateEncoding", 2}, {"CRVNVideoMaxBitrate", 30}, {"CRVNVideoWidth", 1024}}, "CRVNVideoWidth"}},
         {{"CRVNVideoWidth", 1024}, {"CRVNVideoMaxBitrate", 30}}, {kExceedsText}},
        {"a level following the source is raised instead", 0x40,
         {{{{"CRVNVideoMPEGProfileLevel", 31}, {"CRVNVideoWidth", 1920}, {"CRVNVideoHeight", 1080}}, "CRVNVideoWidth"}},
         {{"CRVNVideoMPEGProfileLevel", 41}, {"CRVNVideoWidth", 1920}}, {}},
        {"odd sizes become even", 0,
         {{{{"CRVNVideoWidth", 1921}}, "CRVNVideoWidth"}, {{{"CRVNVideoHeight", 1081}}, "CRVNVideoHeight"}},
         {{"CRVNVideoWidth", 1920}, {"CRVNVideoHeight", 1080}}, {}},
        {"switching the codec to H.264 makes a stored odd size even", 0,
         {{{{"CRVNVideoCodec", double(FourCC("apch"))}}, "CRVNVideoCodec"},
          {{{"CRVNVideoWidth", 1281}, {"CRVNVideoHeight", 721}, {"CRVNVideoCodec", double(FourCC("avc1"))}},
           "CRVNVideoCodec"}},
         {{"CRVNVideoWidth", 1280}, {"CRVNVideoHeight", 720}}, {}},
        {"interlaced heights are a multiple of 4", 0,
         {{{{"CRVNVideoFieldType", 1}, {"CRVNVideoHeight", 1082}}, "CRVNVideoFieldType"}},
         {{"CRVNVideoHeight", 1080}}, {}},
        {"MaxFALL above MaxCLL becomes MaxCLL", 0,
         {{{{"CRVNMPEGVideoHDR10MaxContentLightLevel", 300}, {"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 400}},
           "CRVNMPEGVideoHDR10MaxFrameAvgLightLevel"}},
         {{"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 300}},
         {"MaxFALL value should always be less than/ equal to MaxCLL value, setting MaxFALL = MaxCLL"}},
        {"MaxFALL equal to MaxCLL passes", 0,
         {{{{"CRVNMPEGVideoHDR10MaxContentLightLevel", 300}, {"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 300}},
           "CRVNMPEGVideoHDR10MaxContentLightLevel"}},
         {{"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 300}}, {}},
        // The stream-compatibility flags at bytes 16 and 20 changed: the performance is
        // corrected before its own rule could warn.
        {"hardware encoding asked for becomes software", 0,
         {{{{"CRVNMPEGVideoEncodingPerformanceParam", 0}}, "CRVNMPEGVideoEncodingPerformanceParam"}},
         {{"CRVNMPEGVideoEncodingPerformanceParam", 1}, {"CRVNMPEGVideoEncodingPerformanceParamUserSelected", 1}}, {}},
        {"the old Rec. 2020 and HDR switches become the export colour space", 0,
         {{{{"CRVNVideoMPEGProfile", 4}, {"CRVNH26xColorPrimariesParam", 1}, {"CRVNH26xHDRParam", 1}},
           "CRVNVideoMPEGProfile"}},
         {{"CRVNExportColorSpace", 3}, {"CRVNH26xColorPrimariesParam", 0}, {"CRVNH26xHDRParam", 0}}, {}},
        {"the old Rec. 2020 switch alone", 0,
         {{{{"CRVNVideoMPEGProfile", 4}, {"CRVNH26xColorPrimariesParam", 1}}, "CRVNVideoMPEGProfile"}},
         {{"CRVNExportColorSpace", 1}}, {}},
        {"below High10 the colour space is BT.709 and HDR10 off", 0,
         {{{{"CRVNVideoMPEGProfile", 3}, {"CRVNExportColorSpace", 3}, {"CRVN_VIDEO_HDR10", 1}}, "CRVNVideoMPEGProfile"}},
         {{"CRVNExportColorSpace", 0}, {"CRVN_VIDEO_HDR10", 0}}, {}},
        {"PQ at High10 keeps HDR10", 0,
         {{{{"CRVNVideoMPEGProfile", 4}, {"CRVNExportColorSpace", 3}, {"CRVN_VIDEO_HDR10", 1}}, "CRVN_VIDEO_HDR10"}},
         {{"CRVNExportColorSpace", 3}, {"CRVN_VIDEO_HDR10", 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        SetMatchSource(c.matchSource);
        // Messages from setting up the instance are not part of the case, so the comparison starts
        // after them.
        const size_t shown = Messages().size();
        for (const Step& s : c.steps) {
            // The values must be stored before the selector runs, because the rules read the state
            // of all parameters and not only the changed one.
            Store(s.stored);
            ASSERT_EQ(d().Changed(s.changed), 0);
        }
        ExpectValues(c.expected);
        std::vector<std::string> warnings;
        const std::vector<hostsim::ShownMessage> messages = Messages();
        for (size_t i = shown; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].kind, 2);
            warnings.push_back(Text(messages[i].text));
            // The level's refusal has one text for caption and message.
            if (Text(messages[i].text) == kExceedsText) {
                EXPECT_EQ(Text(messages[i].title), kExceedsText);
            }
        }
        // Comparing the whole list catches a missing warning, an extra one and a wrong order
        // alike.
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(H26xDialog, HardwareEncodingAskedForIsRefusedWithAWarning) {
    // Both stream-compatibility flags set, as the helper starts: only the performance rule runs.
    const int32_t on = 1;
    // This flag makes the difference to the hardware case in EachChangeRunsTheLevelRules. There
    // the same stored 0 also ends as 1, but silently, because the correction comes first; here the
    // rule itself finds the 0 and warns.
    std::memcpy(d().record.data() + 16, &on, 4);
    d().SetInt("CRVNMPEGVideoEncodingPerformanceParam", 0);
    ASSERT_EQ(d().Changed("CRVNMPEGVideoEncodingPerformanceParam"), 0);
    EXPECT_EQ(d().Int("CRVNMPEGVideoEncodingPerformanceParam"), 1);
    // Fatal on purpose, as the next line reads the first message.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Text(Messages()[0].text),
              "Your system's hardware does not support hardware acceleration for the current settings.");
}

TEST_F(H26xDialog, MatchingTheSourceSetsLevelProfileTVStandardAndBitrate) {
    struct Case {
        const char* label;
        uint32_t matchSource;
        std::vector<Value> stored;
        // The data rate the host reports for the source; without a value the bitrate comes from
        // the picture alone. With 8000 kbps the maximum becomes 8.0 Mbps and the target 80 percent
        // of it, 6.4.
        std::optional<int64_t> sourceKbps;
        std::vector<Value> expected;
        // Differs from the flags set in one case: 0x20 without 0x40 is cleared, since a profile
        // can follow the source only together with the level.
        uint32_t matchSourceAfter;
    };
    // The climb for 2160p60 follows the macroblock limits: 240 * 135 = 32400 fit the frame limit
    // of level 51, but at 59.94 fps they make 1942056 a second, above its 983040. Level 52 allows
    // 2073600, so the search ends there and the frame keeps its size.
    const Case cases[] = {
        {"1080p: Main at 4.1, four times the source's picture rate", 0x20 | 0x40 | 0x100, {}, std::nullopt,
         {{"CRVNVideoMPEGProfile", 1}, {"CRVNVideoMPEGProfileLevel", 41}, {"CRVNVideoTargetBitrate", double(19.0f)},
          {"CRVNVideoMaxBitrate", double(23.8f)}},
         0x160},
        {"the source's own data rate is lower", 0x40 | 0x100, {}, 8000,
         {{"CRVNVideoTargetBitrate", double(6.4f)}, {"CRVNVideoMaxBitrate", 8.0}}, 0x140},
        {"interlaced: High", 0x20 | 0x40, {{"CRVNVideoFieldType", 1}}, std::nullopt,
         {{"CRVNVideoMPEGProfile", 3}, {"CRVNVideoMPEGProfileLevel", 41}, {"CRVNVideoFieldType", 1}}, 0x60},
        {"576 lines start at 3.1", 0x40, {{"CRVNVideoWidth", 720}, {"CRVNVideoHeight", 576}}, std::nullopt,
         {{"CRVNVideoMPEGProfileLevel", 31}}, 0x40},
        {"2160p60 climbs to a level that takes it", 0x40,
         {{"CRVNVideoWidth", 3840}, {"CRVNVideoHeight", 2160}, {"CRVNVideoFPS", double(k5994)}}, std::nullopt,
         {{"CRVNVideoMPEGProfileLevel", 52}, {"CRVNVideoWidth", 3840}, {"CRVNVideoHeight", 2160}}, 0x40},
        {"a profile without the level no longer follows the source", 0x20, {{"CRVNVideoMPEGProfile", 4}},
         std::nullopt, {{"CRVNVideoMPEGProfile", 1}}, 0},
        {"720x576 at 29.97 is PAL", 0x2, {{"CRVNVideoWidth", 720}, {"CRVNVideoHeight", 576}}, std::nullopt,
         {{"CRVNMPEGTVStandard", 1}}, 0x2},
        {"50 fps is PAL", 0x2, {{"CRVNVideoWidth", 1280}, {"CRVNVideoHeight", 720}, {"CRVNVideoFPS", double(k50)}},
         std::nullopt, {{"CRVNMPEGTVStandard", 1}}, 0x2},
        // Post-processing snaps the rate to the list's 25 before the source is matched.
        {"25.000001 fps is 25", 0x2, {{"CRVNVideoFPS", double(int64_t(double(kTicks) / 25.000001))}}, std::nullopt,
         {{"CRVNMPEGTVStandard", 1}, {"CRVNVideoFPS", double(k25)}}, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        // The stored values replace the 1920x1080 at 29.97 of the new instance, and flags and data
        // rate follow before post-processing, which does the matching and reads all of them.
        Store(c.stored);
        d().host.Export().sourceDataRate = c.sourceKbps;
        SetMatchSource(c.matchSource);
        ASSERT_EQ(d().PostProcess(1, 1), 0);
        ExpectValues(c.expected);
        EXPECT_EQ(MatchSource(), c.matchSourceAfter);
        // Matching adjusts level and profile to the source, so nothing is refused and the user
        // sees no warning.
        EXPECT_TRUE(Messages().empty());
    }
    // Matching alone takes PAL for exactly 25 or 50 fps only.
    Fresh();
    SetMatchSource(0x2);
    // Calling the helper directly skips the snapping of the rate. The duration is cut to
    // 10160639593 ticks, 407 short of k25, so the comparison with 25 fps fails and the standard
    // stays 0 instead of becoming 1, PAL.
    d().Params().SetInt64("CRVNVideoFPS", int64_t(double(kTicks) / 25.000001));
    d().object->MakeH26xParamHelper(d().ID())->MatchSourceVideoParams(true);
    EXPECT_EQ(d().Int("CRVNMPEGTVStandard"), 0);
}

TEST_F(H26xDialog, PostProcessingCorrectsStoredValues) {
    const Value stored[] = {
        {"CRVNVideoMPEGProfile", 2},  // not listed: the first entry, Baseline
        {"CRVNVideoMPEGProfileLevel", 9},
        {"CRVNMPEGVideoEncodingPerformanceParam", 0},
        {"CRVNMPEGVideoHDR10MasterDisplayLuminanceMax", 50},
        {"CRVNMPEGVideoHDR10MasterDisplayLuminanceMin", 0.5},
        {"CRVNMPEGVideoHDR10MaxContentLightLevel", 5000},
        {"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 10},
        {"CRVNVideoBitrateEncoding", 1},
    };
    Store({std::begin(stored), std::end(stored)});
    ASSERT_EQ(d().PostProcess(), 0);
    // Two kinds of correction: a choice missing from its list becomes the first entry, as level 9
    // becomes 10, while a number out of range moves to the nearest bound, as 5000 becomes 4000 and
    // 10 becomes 20.
    ExpectValues({{"CRVNVideoMPEGProfile", 0},
                  {"CRVNVideoMPEGProfileLevel", 10},
                  {"CRVNMPEGVideoEncodingPerformanceParam", 1},
                  {"CRVNMPEGVideoHDR10MasterDisplayLuminanceMax", 100},
                  {"CRVNMPEGVideoHDR10MasterDisplayLuminanceMin", 0.05},
                  {"CRVNMPEGVideoHDR10MaxContentLightLevel", 4000},
                  {"CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 20},
                  {"CRVNVideoBitrateEncoding", 0}});
    // A preset's odd size: the encoder takes only even ones.
    Store({{"CRVNVideoMPEGProfileLevel", 100}, {"CRVNVideoWidth", 1281}, {"CRVNVideoHeight", 721}});
    // The level had to go back to 100 first: the previous correction left it at 10, whose sides
    // end at 576, and its bounds could have changed the frame as well. Now only the rounding down
    // to even sizes shows.
    ASSERT_EQ(d().PostProcess(), 0);
    ExpectValues({{"CRVNVideoWidth", 1280}, {"CRVNVideoHeight", 720}});
    const hostsim::StoredParam performance = d().Get("CRVNMPEGVideoEncodingPerformanceParam");
    EXPECT_EQ(performance.record.hidden, 1);
    // Hidden and disabled together, so the corrected software setting cannot be changed in the
    // dialog.
    EXPECT_EQ(performance.record.disabled, 1);
    // The host knows BT.709 and BT.2020 only: no PQ, so no colour-space choice.
    d().host.ColorSpaceNames().erase("BT.2100 HLG");
    d().host.ColorSpaceNames().erase("BT.2100 PQ");
    // At a lower profile the colour space would be put back to 0 anyway. High10 makes sure that
    // the missing names at the host are the reason for the short list and the hidden parameter.
    d().SetInt("CRVNVideoMPEGProfile", 4);
    ASSERT_EQ(d().PostProcess(), 0);
    EXPECT_EQ(d().List("CRVNExportColorSpace"), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(d().Get("CRVNExportColorSpace").record.hidden, 1);
}

TEST_F(H26xDialog, WithoutColourManagementTheSwitchesChooseHDR) {
    // Turned off after SetUp has built the instance with colour management, so post-processing has
    // to run again to bring the old switches into the dialog.
    Wrenfield::sColorManagementSupported = false;
    ASSERT_EQ(d().PostProcess(), 0);
    EXPECT_EQ(d().Get("CRVNH26xColorPrimariesParam").parent, "CRVNBasicVideoGroup");
    struct Case {
        int32_t profile, rec2020;
        const char* changed;
        int32_t hdr, hdrDisabled;
    };
    const Case cases[] = {
        {4, 1, "CRVNH26xColorPrimariesParam", 1, 0},  // HDR follows Rec. 2020 on
        {4, 0, "CRVNH26xColorPrimariesParam", 0, 1},  // and off
        {3, 1, "CRVNVideoMPEGProfile", 0, 1},         // below High10 both are off
    };
    // The cases share one instance and build on each other: the first turns HDR on, which gives
    // the second something to turn off.
    for (const Case& c : cases) {
        d().SetInt("CRVNVideoMPEGProfile", c.profile);
        d().SetInt("CRVNH26xColorPrimariesParam", c.rec2020);
        ASSERT_EQ(d().Changed(c.changed), 0);
        EXPECT_EQ(d().Int("CRVNH26xHDRParam"), c.hdr) << c.profile << " " << c.rec2020;
        EXPECT_EQ(d().Get("CRVNH26xHDRParam").record.disabled, c.hdrDisabled) << c.profile << " " << c.rec2020;
    }
    // The switches choose the colour codes, whatever export colour space is stored.
    struct Codes {
        int32_t rec2020, hdr;
        uint32_t primaries, transfer, matrix;
    };
    // Rec. 2020 moves primaries and matrix from 1 to 9. HDR moves the transfer from 1 to 16, but
    // only together with Rec. 2020: the last row has HDR alone and gives the same codes as the
    // first.
    const Codes codes[] = {{0, 0, 1, 1, 1}, {1, 0, 9, 1, 9}, {1, 1, 9, 16, 9}, {0, 1, 1, 1, 1}};
    d().SetInt("CRVNVideoMPEGProfile", 4);
    // A stored colour space that would mean Rec. 2020 and HDR with colour management on. The first
    // row expects neither, which proves that it is ignored here.
    d().SetInt("CRVNExportColorSpace", 2);
    for (const Codes& c : codes) {
        // Stored without the changed selector, whose rule makes HDR follow Rec. 2020 and would
        // undo the rows where the two differ.
        d().SetInt("CRVNH26xColorPrimariesParam", c.rec2020);
        d().SetInt("CRVNH26xHDRParam", c.hdr);
        zpSEIColorCodesRec r{1, 1, 1, 8, 0, 0, 0};
        d().object->MakeH26xParamHelper(d().ID())->GetExportColorimetry(r);
        EXPECT_EQ(std::vector<uint32_t>({r.colorPrimaries, r.transferCharacteristics, r.matrixCoefficients, r.bitDepth}),
                  std::vector<uint32_t>({c.primaries, c.transfer, c.matrix, 10}))
            << c.rec2020 << " " << c.hdr;
    }
}

TEST_F(H26xDialog, BitrateSummaryInTheUsersNumberFormat) {
    struct Case {
        int32_t encoding;
        double target;
        bool includeMax;
        const char16_t* text;
    };
    // Amounts have two decimals, so 12.346 reads 12.35. Constant bitrate leaves out the maximum
    // even when asked for it, and an encoding without a name leaves the text starting with its
    // comma.
    const Case cases[] = {
        {2, 10, true, u"VBR, 1 pass, Target 10.00 Mbps, Max 12.00 Mbps"},
        {2, 10, false, u"VBR, 1 pass, Target 10.00 Mbps"},
        {0, 10, true, u"CBR, Target 10.00 Mbps"},
        {1, 12.346, true, u", Target 12.35 Mbps, Max 12.00 Mbps"},  // an unlisted encoding has no name
    };
    d().Params().SetDouble("CRVNVideoMaxBitrate", 12);
    for (const Case& c : cases) {
        d().SetInt("CRVNVideoBitrateEncoding", c.encoding);
        d().Params().SetDouble("CRVNVideoTargetBitrate", c.target);
        std::u16string text;
        d().object->H26xGetBitrateSummary(d().ID(), text, c.includeMax);
        EXPECT_EQ(text, c.text);
    }
    // Switches the decimal sign to a comma for the summary below, which still uses the last case
    // of the table: encoding 1, target 12.346 and maximum 12.
    qelcore::Locale::SetNative(',', '.', "\3");
    std::u16string text;
    d().object->H26xGetBitrateSummary(d().ID(), text, true);
    // The locale is shared by the whole process. Left in place, it would change the numbers that
    // later tests format.
    qelcore::Locale::ResetNative();
    EXPECT_EQ(text, u", Target 12,35 Mbps, Max 12,00 Mbps");
}

TEST_F(H26xDialog, EncoderQueriesAnswerFromTheParameters) {
    // One helper serves nearly the whole test while the parameters change underneath it, so its
    // answers have to come from the current values and not from those at its creation.
    const std::unique_ptr<H26xParamHelper> helper = d().object->MakeH26xParamHelper(d().ID());
    struct Primaries {
        int32_t value;
        int32_t x[3], y[3];  // green, blue, red
    };
    // Chromaticities are in steps of 0.00002: the white point 15635, 16450 checked below is
    // 0.3127, 0.3290. The unlisted choice 9 repeats the numbers of row 1.
    const Primaries primaries[] = {
        {0, {15000, 7500, 32000}, {30000, 3000, 16500}},
        {1, {13250, 7500, 34000}, {34500, 3000, 16000}},
        {2, {8500, 6550, 35400}, {39850, 2300, 14600}},
        {9, {13250, 7500, 34000}, {34500, 3000, 16000}},  // not listed: P3D65
    };
    for (const Primaries& p : primaries) {
        d().SetInt("CRVNMPEGVideoHDR10MasterDisplayPrimaries", p.value);
        // Starts zeroed, so the values checked below, including the mark that metadata is present,
        // must have been written by the call.
        colorimetry_t r{};
        helper->GetHDR10Metadata(r);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.primaryX[i], p.x[i]) << p.value << " " << i;
            EXPECT_EQ(r.primaryY[i], p.y[i]) << p.value << " " << i;
        }
        EXPECT_EQ(r.whiteX, 15635);
        EXPECT_EQ(r.whiteY, 16450);
        // Luminances are in steps of 0.0001 cd/m2, so this is 1000 and the minimum of 50 is 0.005.
        // The two light levels that follow are whole cd/m2 and not scaled.
        EXPECT_EQ(r.maxLuminance, 10000000);
        EXPECT_EQ(r.minLuminance, 50);
        EXPECT_EQ(r.maxContentLightLevel, 1000);
        EXPECT_EQ(r.maxFrameAverageLightLevel, 200);
        EXPECT_EQ(r.present, 1);
    }

    struct Colour {
        int32_t space, profile;
        bool colourManagement;
        bool rec2020, hdr;  // the answers, with false as the answer without colour management
    };
    // Space 1 is Rec. 2020 without HDR, 2 and 3 are both, and the unlisted 7 is neither. The row
    // with profile 3 still answers true twice: these queries look at the colour space and leave
    // the profile to the rules of the dialog.
    const Colour colours[] = {
        {0, 4, true, false, false}, {1, 4, true, true, false}, {2, 4, true, true, true},
        {3, 3, true, true, true},   {7, 4, true, false, false}, {3, 4, false, false, false},
    };
    for (const Colour& c : colours) {
        Wrenfield::sColorManagementSupported = c.colourManagement;
        // Created after the flag is set, so the case does not depend on when a helper reads it.
        const std::unique_ptr<H26xParamHelper> h = d().object->MakeH26xParamHelper(d().ID());
        // Stored without running the rules, which would reset the colour space to 0 for a profile
        // below High10 and spoil the row with space 3 and profile 3.
        d().SetInt("CRVNExportColorSpace", c.space);
        d().SetInt("CRVNVideoMPEGProfile", c.profile);
        EXPECT_EQ(h->IsRec2020Primaries(false), c.rec2020) << c.space;
        EXPECT_EQ(h->IsHDRTransfer(false), c.hdr) << c.space;
        if (!c.colourManagement) {
            // Without colour management the argument itself comes back: false gave false above,
            // and true gives true here, whatever colour space is stored.
            EXPECT_TRUE(h->IsHDRTransfer(true));
            EXPECT_TRUE(h->IsRec2020Primaries(true));
        }
    }

    // Set directly, because the changed selector would turn this 0 back into 1 before it could be
    // asked for.
    d().SetInt("CRVNMPEGVideoEncodingPerformanceParam", 0);
    EXPECT_TRUE(helper->IsHardwareEncodingSelected());
    d().SetInt("CRVNMPEGVideoEncodingPerformanceParam", 1);
    EXPECT_FALSE(helper->IsHardwareEncodingSelected());

    // The source's start, from a record the host allocates for the question and the helper frees.
    struct Start {
        std::optional<zpExportTimecodeSourceRec> source;
        int64_t frame;
    };
    // The answer counts frames of this output rate, not of the source. A start 90 frames into a 50
    // fps source is 90 * 5080320000 ticks, or 1.8 seconds, which makes 45 frames at 25 fps.
    d().Params().SetInt64("CRVNVideoFPS", k25);
    const Start starts[] = {
        {std::nullopt, 0},
        {zpExportTimecodeSourceRec{0, k25, 0}, 0},
        {zpExportTimecodeSourceRec{90 * k25, k25, 0}, 90},
        {zpExportTimecodeSourceRec{90 * k50, k50, 0}, 45},
    };
    for (const Start& s : starts) {
        d().host.Export().timecodeSource = s.source;
        EXPECT_EQ(helper->GetSourceStartFrame(), s.frame);
    }
    // One query for each of the four starts, so the answer is not cached, and a source without a
    // timecode is asked about as well.
    EXPECT_EQ(d().host.Export().TimecodeSourceQueries(), 4);
    EXPECT_EQ(d().host.Export().LiveBlocks(), 0u) << "every record freed";
    // Counts wrong releases, which the number of live blocks alone would not reveal.
    EXPECT_EQ(d().host.Export().BadDisposals(), 0);
}

}  // namespace
