// The H.264 encoder: the level limits and the factory.
#include "H264Levels.h"
#include "Pallant/H264Codec.h"
#include "Pallant/Testing.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Pallant {

namespace {

struct Hooks {
    std::mutex lock;
    std::function<bool(int32_t, int32_t, double, int32_t, int32_t, double, double)> settingsTest;
    testing::H264CodecFactory factory;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

}  // namespace

namespace detail {

// ITU-T H.264 Table A-1 for the levels the exporter offers (ten times the level).
constexpr H264LevelLimits kLevelLimits[] = {
    {10, 1485, 99, 64},          {11, 3000, 396, 192},        {12, 6000, 396, 384},
    {13, 11880, 396, 768},       {20, 11880, 396, 2000},      {21, 19800, 792, 4000},
    {22, 20250, 1620, 4000},     {30, 40500, 1620, 10000},    {31, 108000, 3600, 14000},
    {32, 216000, 5120, 20000},   {40, 245760, 8192, 20000},   {41, 245760, 8192, 50000},
    {42, 522240, 8704, 50000},   {50, 589824, 22080, 135000}, {51, 983040, 36864, 240000},
    {52, 2073600, 36864, 240000}, {60, 4177920, 139264, 240000}, {61, 8355840, 139264, 480000},
    {62, 16711680, 139264, 800000},
};

const H264LevelLimits* FindLevelLimits(int32_t level) {
    for (const H264LevelLimits& limits : kLevelLimits)
        if (limits.level == level) return &limits;
    return nullptr;
}

double BitrateFactor(int32_t profile) {
    switch (profile) {
    case 2:
    case 3: return 1250.0;  // High
    case 4: return 3000.0;  // High 10
    default: return 1000.0;
    }
}

bool ExceedsLevel(int32_t width, int32_t height, double fps, int32_t profile, int32_t level, double targetMbps,
                  double maxMbps) {
    const H264LevelLimits* limits = FindLevelLimits(level);
    if (!limits) return false;  // unrestricted (100), or a level without limits
    const int64_t columns = (int64_t(width) + 15) / 16, rows = (int64_t(height) + 15) / 16;
    const int64_t macroblocks = columns * rows;
    const double side = std::sqrt(8.0 * double(limits->maxFrameMacroblocks));
    if (macroblocks > limits->maxFrameMacroblocks || double(columns) > side || double(rows) > side) return true;
    if (double(macroblocks) * fps > double(limits->maxMacroblocksPerSecond)) return true;
    const double peakBitsPerSecond = std::max(targetMbps, maxMbps) * 1e6;
    return peakBitsPerSecond > double(limits->maxKbps) * BitrateFactor(profile);
}

}  // namespace detail

H26xCodec::H26xCodec() = default;
H26xCodec::~H26xCodec() = default;

std::shared_ptr<H264Codec> H264Codec::Create() {
    testing::H264CodecFactory factory;
    {
        std::lock_guard<std::mutex> lock(TheHooks().lock);
        factory = TheHooks().factory;
    }
    if (factory) return factory();
    return detail::MakeX264Encoder();
}

bool H264Codec::TestVideoSettingsChange(const qelmediatypes::FrameRate& frameRate, int32_t width, int32_t height,
                                        const qelmediatypes::PixelAspectRatio&, int32_t, int32_t, int32_t profile,
                                        int32_t level, bool, bool, bool, const colorimetry_t&, int32_t bitrateEncoding,
                                        double targetMbps, double maxMbps, bool, int32_t, const zpSEIColorCodesRec&,
                                        bool) {
    const double fps = frameRate.FramesPerSecond();
    // Constant bitrate never goes above its target.
    const double peakMbps = bitrateEncoding == 0 ? targetMbps : maxMbps;
    std::function<bool(int32_t, int32_t, double, int32_t, int32_t, double, double)> test;
    {
        std::lock_guard<std::mutex> lock(TheHooks().lock);
        test = TheHooks().settingsTest;
    }
    if (test) return test(width, height, fps, profile, level, targetMbps, maxMbps);
    return detail::ExceedsLevel(width, height, fps, profile, level, targetMbps, peakMbps);
}

void testing::SetVideoSettingsChangeTest(
    std::function<bool(int32_t width, int32_t height, double fps, int32_t profile, int32_t level, double targetMbps,
                       double maxMbps)>
        test) {
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    TheHooks().settingsTest = std::move(test);
}

void testing::SetH264CodecFactory(H264CodecFactory factory) {
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    TheHooks().factory = std::move(factory);
}

}  // namespace Pallant
