/*
 * Answers what a given profile, level and TV standard permit by indexing constant tables, so an
 * object is just three small numbers fixed at construction. The constructor turns parameter values
 * into list positions, and the private index methods map positions outside the lists to a fallback
 * row before a table is read. The size, rate and bitrate getters then pick one field of one row.
 * The macroblock check uses a second table with one row per level for both TV standards. Nothing
 * is modified after construction, so the order of calls does not matter.
 */
#include "H264LevelConstraint.h"

#include <cstddef>

namespace {

// The last level row, 19, is the one for value 100, Unrestricted. It still has finite numbers in
// both tables, so "unrestricted" output is bounded too.
constexpr int32_t kUnrestrictedIndex = H264LevelConstraint::kLevelCount - 1;
constexpr int32_t kMainIndex = 1;

struct Range {
    int32_t minimum;
    int32_t maximum;
};

// One level under one TV standard. Width and height bounds are checked per dimension and are
// looser than the macroblock limits: level 1.0 admits 576 x 576 here, yet that is 36 x 36 = 1296
// macroblocks against a limit of 99. A size has to pass both tests.
struct Row {
    int32_t nominalWidth;
    int32_t nominalHeight;
    double nominalFrameRate;
    int32_t minWidth;
    int32_t maxWidth;
    int32_t minHeight;
    int32_t maxHeight;
    Range bitrate[H264LevelConstraint::kProfileCount];  // kbps, by profile index
    uint8_t interlace[H264LevelConstraint::kProfileCount];
};

// The first bitrate pair fills profile indexes 0 and 1 and the second fills 2 and 3, so the
// argument order must follow kProfileValues. The last four arguments are the interlace flags in
// the same order.
#define ROW(w, h, fps, wmin, wmax, hmin, hmax, lo, bm, hi, bh, i0, i1, i2, i3)                       \
    Row {                                                                                            \
        w, h, fps, wmin, wmax, hmin, hmax, {{lo, bm}, {lo, bm}, {hi, bh}, {hi, bh}}, { i0, i1, i2, i3 } \
    }

// Per level: nominal size and rate, width and height bounds, bitrate ranges (Baseline/Main low,
// high; High/High10 low, high) and interlace permission by profile index. NTSC rows first,
// then PAL rows; the halves differ only in the nominal size and rate.
const Row kRows[40] = {
    ROW(176, 120, 10, 16, 576, 16, 576, 32, 64, 32, 80, 0, 0, 0, 0),
    ROW(176, 120, 15, 16, 1600, 16, 1600, 64, 192, 64, 240, 0, 0, 0, 0),
    ROW(352, 240, 15, 16, 1600, 16, 1600, 64, 384, 64, 480, 0, 0, 0, 0),
    ROW(352, 240, 29.97, 16, 1600, 16, 1600, 64, 768, 64, 960, 0, 0, 0, 0),
    ROW(352, 240, 29.97, 16, 1600, 16, 1600, 128, 2000, 128, 2500, 0, 0, 0, 0),
    ROW(352, 240, 29.97, 16, 2100, 16, 2100, 192, 4000, 192, 5000, 0, 1, 1, 1),
    ROW(352, 240, 29.97, 16, 4096, 16, 2304, 192, 4000, 192, 5000, 0, 1, 1, 1),
    ROW(720, 480, 29.97, 16, 4096, 16, 2304, 192, 10000, 192, 12500, 0, 1, 1, 1),
    ROW(720, 480, 29.97, 16, 4096, 16, 2304, 192, 14000, 192, 17500, 0, 1, 1, 1),
    ROW(720, 480, 29.97, 16, 4096, 16, 2304, 192, 20000, 192, 25000, 0, 1, 1, 1),
    ROW(1280, 720, 59.94, 16, 4096, 16, 2304, 192, 20000, 192, 25000, 0, 1, 1, 1),
    ROW(1280, 720, 59.94, 16, 4096, 16, 2304, 192, 50000, 192, 62500, 0, 1, 1, 1),
    ROW(1920, 1080, 59.94, 16, 4096, 16, 2304, 192, 50000, 192, 62500, 0, 0, 0, 0),
    ROW(1920, 1080, 59.94, 16, 4096, 16, 2304, 192, 135000, 192, 168750, 0, 0, 0, 0),
    ROW(1920, 1080, 59.94, 16, 4096, 16, 2304, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(3840, 2160, 59.94, 16, 4096, 16, 2304, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(4096, 2304, 59.94005, 16, 8192, 16, 8192, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(8192, 4320, 59.94005, 16, 8192, 16, 8192, 192, 480000, 192, 600000, 0, 0, 0, 0),
    ROW(8192, 4320, 59.94005, 16, 8192, 16, 8192, 192, 800000, 192, 1000000, 0, 0, 0, 0),
    ROW(15360, 8640, 59.94005, 16, 16384, 16, 16384, 192, 2000000, 192, 2000000, 0, 0, 0, 0),

    ROW(176, 144, 10, 16, 576, 16, 576, 32, 64, 32, 80, 0, 0, 0, 0),
    ROW(176, 144, 12.5, 16, 1600, 16, 1600, 64, 192, 64, 240, 0, 0, 0, 0),
    ROW(352, 288, 12.5, 16, 1600, 16, 1600, 64, 384, 64, 480, 0, 0, 0, 0),
    ROW(352, 288, 25, 16, 1600, 16, 1600, 64, 768, 64, 960, 0, 0, 0, 0),
    ROW(352, 288, 25, 16, 1600, 16, 1600, 128, 2000, 128, 2500, 0, 0, 0, 0),
    ROW(352, 288, 25, 16, 2100, 16, 2100, 192, 4000, 192, 5000, 0, 1, 1, 1),
    ROW(352, 288, 25, 16, 4096, 16, 2304, 192, 4000, 192, 5000, 0, 1, 1, 1),
    ROW(720, 576, 25, 16, 4096, 16, 2304, 192, 10000, 192, 12500, 0, 1, 1, 1),
    ROW(720, 576, 25, 16, 4096, 16, 2304, 192, 14000, 192, 17500, 0, 1, 1, 1),
    ROW(720, 576, 25, 16, 4096, 16, 2304, 192, 20000, 192, 25000, 0, 1, 1, 1),
    ROW(1280, 720, 50, 16, 4096, 16, 2304, 192, 20000, 192, 25000, 0, 1, 1, 1),
    ROW(1280, 720, 50, 16, 4096, 16, 2304, 192, 50000, 192, 62500, 0, 1, 1, 1),
    ROW(1920, 1080, 50, 16, 4096, 16, 2304, 192, 50000, 192, 62500, 0, 0, 0, 0),
    ROW(1920, 1080, 50, 16, 4096, 16, 2304, 192, 135000, 192, 168750, 0, 0, 0, 0),
    ROW(1920, 1080, 50, 16, 4096, 16, 2304, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(3840, 2160, 50, 16, 4096, 16, 2304, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(8192, 4320, 25, 16, 8192, 16, 8192, 192, 240000, 192, 300000, 0, 0, 0, 0),
    ROW(8192, 4320, 50, 16, 8192, 16, 8192, 192, 480000, 192, 600000, 0, 0, 0, 0),
    ROW(8192, 4320, 50, 16, 8192, 16, 8192, 192, 800000, 192, 1000000, 0, 0, 0, 0),
    ROW(15360, 8640, 50, 16, 16384, 16, 16384, 192, 2000000, 192, 2000000, 0, 0, 0, 0),
};

#undef ROW

// MaxFS (macroblocks) and MaxMBPS (macroblocks a second) by level index.
struct MacroblockLimit {
    int64_t maxFrameSize;
    int64_t maxRate;
};
// Rows follow kLevelValues, so a level inserted there needs a row here and one in each half of
// kRows. The last row works out to 16384 x 9216 at 60 frames a second: 1024 x 576 = 589824
// macroblocks, times 60 = 35389440.
const MacroblockLimit kMacroblockLimits[H264LevelConstraint::kLevelCount] = {
    {99, 1485},       {396, 3000},      {396, 6000},       {396, 11880},      {396, 11880},
    {792, 19800},     {1620, 20250},    {1620, 40500},     {3600, 108000},    {5120, 216000},
    {8192, 245760},   {8192, 245760},   {8704, 522240},    {22080, 589824},   {36864, 983040},
    {36864, 2073600}, {139264, 4177920}, {139264, 8355840}, {139264, 16711680}, {589824, 35389440},
};

}  // namespace

// A value is not its position: 3 sits at index 2 and 4 at index 3. The constructor repeats this
// mapping by hand, so both must change together.
const int32_t H264LevelConstraint::kProfileValues[kProfileCount] = {0, 1, 3, 4};
const char* const H264LevelConstraint::kProfileNames[kProfileCount] = {
    "$$$/Tavrel/Exporters/H264ProfileBaseline=Baseline",
    "$$$/Tavrel/Exporters/H264ProfileMain=Main",
    "$$$/Tavrel/Exporters/H264ProfileHigh=High",
    "$$$/Tavrel/Exporters/H264ProfileHigh10=High10",
};
const int32_t H264LevelConstraint::kLevelValues[kLevelCount] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32,
                                                                40, 41, 42, 50, 51, 52, 60, 61, 62, 100};
const char* const H264LevelConstraint::kLevelNames[kLevelCount] = {
    "$$$/VQE/Codec/Common/MCVideo_Level_10=1.0", "$$$/VQE/Codec/Common/MCVideo_Level_11=1.1",
    "$$$/VQE/Codec/Common/MCVideo_Level_12=1.2", "$$$/VQE/Codec/Common/MCVideo_Level_13=1.3",
    "$$$/VQE/Codec/Common/MCVideo_Level_20=2.0", "$$$/VQE/Codec/Common/MCVideo_Level_21=2.1",
    "$$$/VQE/Codec/Common/MCVideo_Level_22=2.2", "$$$/VQE/Codec/Common/MCVideo_Level_30=3.0",
    "$$$/VQE/Codec/Common/MCVideo_Level_31=3.1", "$$$/VQE/Codec/Common/MCVideo_Level_32=3.2",
    "$$$/VQE/Codec/Common/MCVideo_Level_40=4.0", "$$$/VQE/Codec/Common/MCVideo_Level_41=4.1",
    "$$$/VQE/Codec/Common/MCVideo_Level_42=4.2", "$$$/VQE/Codec/Common/MCVideo_Level_50=5.0",
    "$$$/VQE/Codec/Common/MCVideo_Level_51=5.1", "$$$/VQE/Codec/Common/MCVideo_Level_52=5.2",
    "$$$/VQE/Codec/Common/MCVideo_Level_60=6.0", "$$$/VQE/Codec/Common/MCVideo_Level_61=6.1",
    "$$$/VQE/Codec/Common/MCVideo_Level_62=6.2", "$$$/VQE/Codec/Common/MCVideo_Level_Unrestricted=Unrestricted",
};

// Profile values 3 and 4 become indexes 2 and 3, and other values are kept as they come, even
// outside the list. The level starts as kNoLevel (255), past the last index 19, and stays so when
// the search finds no match; LevelIndex() reports that to callers.
H264LevelConstraint::H264LevelConstraint(int32_t profile, int32_t level, bool ntsc)
    : mProfileIndex(profile == 3 ? 2 : profile == 4 ? 3 : profile), mLevelIndex(kNoLevel), mNtsc(ntsc ? 1 : 0) {
    for (int32_t i = 0; i < kLevelCount; ++i)
        if (kLevelValues[i] == level) {
            mLevelIndex = i;
            break;
        }
}

// Stored settings can carry a level or profile no list holds before post-processing corrects
// them: no table is read outside its rows.
int32_t H264LevelConstraint::TableLevel() const {
    return mLevelIndex >= 0 && mLevelIndex < kLevelCount ? mLevelIndex : kUnrestrictedIndex;
}

int32_t H264LevelConstraint::TableProfile() const {
    return mProfileIndex >= 0 && mProfileIndex < kProfileCount ? mProfileIndex : kMainIndex;
}

// NTSC uses rows 0 to 19 and PAL rows 20 to 39. PAL with level value 31 has level index 8, hence
// row 28: 720 x 576 at 25.
int32_t H264LevelConstraint::RowIndex() const { return (mNtsc ? 0 : kLevelCount) + TableLevel(); }

int32_t H264LevelConstraint::GetNominalWidth() const { return kRows[RowIndex()].nominalWidth; }
int32_t H264LevelConstraint::GetNominalHeight() const { return kRows[RowIndex()].nominalHeight; }
double H264LevelConstraint::GetNominalFrameRate() const { return kRows[RowIndex()].nominalFrameRate; }
int32_t H264LevelConstraint::GetMinWidth() const { return kRows[RowIndex()].minWidth; }
int32_t H264LevelConstraint::GetMaxWidth() const { return kRows[RowIndex()].maxWidth; }
int32_t H264LevelConstraint::GetMinHeight() const { return kRows[RowIndex()].minHeight; }
int32_t H264LevelConstraint::GetMaxHeight() const { return kRows[RowIndex()].maxHeight; }
int32_t H264LevelConstraint::GetBitrateRangeMinKbps() const { return kRows[RowIndex()].bitrate[TableProfile()].minimum; }
// For level value 41 (index 11) this gives 50000 with Main and 62500 with High, under either TV
// standard.
int32_t H264LevelConstraint::GetBitrateRangeMaxKbps() const { return kRows[RowIndex()].bitrate[TableProfile()].maximum; }
bool H264LevelConstraint::IsInterlaceAllowed() const { return kRows[RowIndex()].interlace[TableProfile()] != 0; }

// Main with level value 31 returns the field type unchanged, while level value 42 turns it into 0.
int32_t H264LevelConstraint::GetAllowedFieldType(int32_t fieldType) const {
    if (mProfileIndex == 0) return 0;
    // The raw index is used here, not TableLevel(): an unlisted level reads entry 0, value 10,
    // which lies below the interlaced range.
    const int32_t level = kLevelValues[mLevelIndex >= 0 && mLevelIndex < kLevelCount ? mLevelIndex : 0];
    // Values 21 to 41 are level indexes 5 to 11, the rows whose interlace flags are set in kRows.
    // The two must be kept in step, or this method and IsInterlaceAllowed() would disagree.
    return level >= 21 && level <= 41 ? fieldType : 0;
}

bool H264LevelConstraint::ExceedsMacroblockLimits(int32_t width, int32_t height, double frameRate) const {
    // Partly covered macroblocks count whole, so 1920 x 1080 is 120 x 68 = 8160. The 64-bit
    // arithmetic keeps the rounding and the product from overflowing for large sizes.
    const int64_t columns = (int64_t(width) + 15) / 16;
    const int64_t rows = (int64_t(height) + 15) / 16;
    const int64_t macroblocks = columns * rows;
    const MacroblockLimit& limit = kMacroblockLimits[TableLevel()];
    if (macroblocks > limit.maxFrameSize) return true;
    // A value equal to the limit is still allowed. At level 4.0, 8160 macroblocks pass the frame
    // limit of 8192; at 30 frames a second they need 244800 of 245760 and pass, at 59.94 about
    // 489110 and fail.
    return double(macroblocks) * frameRate > double(limit.maxRate);
}
