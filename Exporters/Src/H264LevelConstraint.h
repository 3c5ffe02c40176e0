// The limits of the H.264 profiles and levels H.26x output offers: bitrate ranges per profile,
// frame-size bounds, the nominal size and rate of a level, macroblock limits and whether
// interlaced output is allowed. A value object over static tables; it talks to no host.
#pragma once

#include <cstdint>

class H264LevelConstraint {
public:
    static constexpr int32_t kProfileCount = 4;
    static constexpr int32_t kLevelCount = 20;
    static constexpr int32_t kNoLevel = 255;

    // The profile parameter's values and display keys, in list order.
    static const int32_t kProfileValues[kProfileCount];
    static const char* const kProfileNames[kProfileCount];
    // The level parameter's values (level x 10; 100 Unrestricted) and display keys.
    static const int32_t kLevelValues[kLevelCount];
    static const char* const kLevelNames[kLevelCount];

    // `profile` and `level` are parameter values; `ntsc` the TV standard NTSC (0).
    H264LevelConstraint(int32_t profile, int32_t level, bool ntsc);

    static int32_t GetProfileCount() { return kProfileCount; }
    static int32_t GetLevelCount() { return kLevelCount; }
    // The level's position in the level list; kNoLevel when the value is not listed.
    int32_t LevelIndex() const { return mLevelIndex; }

    // A level that is not listed answers as Unrestricted, a profile outside the list as Main.
    int32_t GetNominalWidth() const;
    int32_t GetNominalHeight() const;
    double GetNominalFrameRate() const;
    int32_t GetMinWidth() const;
    int32_t GetMaxWidth() const;
    int32_t GetMinHeight() const;
    int32_t GetMaxHeight() const;
    int32_t GetBitrateRangeMinKbps() const;
    int32_t GetBitrateRangeMaxKbps() const;
    bool IsInterlaceAllowed() const;
    // The field type to use: interlaced orders only where the profile and level allow them (a
    // level that is not listed counts as level 1.0, which allows none).
    int32_t GetAllowedFieldType(int32_t fieldType) const;
    // Whether the frame needs more macroblocks, or macroblocks a second, than the level allows.
    bool ExceedsMacroblockLimits(int32_t width, int32_t height, double frameRate) const;

private:
    // The level row of the TV standard's half of the table.
    int32_t RowIndex() const;
    int32_t TableLevel() const;
    int32_t TableProfile() const;

    int32_t mProfileIndex;
    int32_t mLevelIndex;
    uint8_t mNtsc;
};
