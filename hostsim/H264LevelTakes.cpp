/*
 * Asks the codec's own settings test whether an export's level takes its frame size, rate and
 * field order, and words the refusal when it does not. An empty string means there is no
 * objection, or that nothing was checked. Otherwise the text says what the level does take and,
 * where one exists, names a higher level that fits.
 */
#include "H264LevelTakes.h"

#include "Pallant/H264Codec.h"
#include "qelmediatypes/TickTime.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace hostsim {

namespace {

// Ascending order matters: the search for a replacement stops at the first fit, which is therefore
// the lowest.
constexpr int32_t kLevels[] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60, 61, 62};

std::string LevelText(int32_t level) { return std::to_string(level / 10) + "." + std::to_string(level % 10); }

std::string RateText(int64_t duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(qelmediatypes::kTicksPerSecond) / double(duration));
    // Three decimals guarantee a point, which stops the zero trimming: 30.000 becomes "30." and
    // then "30", while 29.970 becomes "29.97".
    std::string t = text;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

// Interlaced pictures: Main, High and High 10 at levels 2.1 to 4.1.
bool TakesFields(int32_t profile, int32_t level) { return profile != 0 && level >= 21 && level <= 41; }

}  // namespace

std::string H264LevelTakes(const ParamStore& params, int64_t width, int64_t height, int64_t frameDuration,
                           int32_t fieldType) {
    const int32_t profile = params.Value<int32_t>("CRVNVideoMPEGProfile");
    const int32_t level = params.Value<int32_t>("CRVNVideoMPEGProfileLevel");
    // Level 100 is left unchecked. The bounds keep the int32_t casts below lossless and the
    // duration a valid divisor in RateText.
    if (level == 100 || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || frameDuration <= 0)
        return {};
    const auto takes = [&](int32_t l, int64_t duration) {
        // Stays zeroed without the parameter, so the test sees keyframes disabled and an interval
        // of 0.
        ParamValueRecord keyframes{};
        if (const auto p = params.Find("CRVNKeyframeEvery")) keyframes = p->record;
        int32_t interval = 0;
        std::memcpy(&interval, keyframes.value, sizeof interval);
        // A true result from the codec counts as a refusal, hence the negation.
        return !Pallant::H264Codec::TestVideoSettingsChange(
            qelmediatypes::FrameRate(duration), int32_t(width), int32_t(height), {1, 1}, 0,
            params.Value<int32_t>("CRVNMPEGTVStandard"), profile, l, false, false, false, colorimetry_t{},
            params.Value<int32_t>("CRVNVideoBitrateEncoding"), params.Value<double>("CRVNVideoTargetBitrate"),
            params.Value<double>("CRVNVideoMaxBitrate"), keyframes.optionalEnabled != 0, interval,
            zpSEIColorCodesRec{1, 1, 1, 8, 0, 0, 0}, false);
    };
    const bool interlaced = fieldType == 1 || fieldType == 2;
    if ((!interlaced || TakesFields(profile, level)) && takes(level, frameDuration)) return {};

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string text = "level " + LevelText(level);
    if (interlaced && !TakesFields(profile, level)) {
        text += profile == 0 ? " takes no interlaced pictures in Baseline"
                             : " takes no interlaced pictures (levels 2.1 to 4.1 do, but not in Baseline)";
    } else {
        // The dialog's rates, the highest the level takes at the asked size.
        int64_t best = 0;
        if (const auto fps = params.Find("CRVNVideoFPS"))
            for (const auto& [field, name] : fps->list) {
                int64_t d = 0;
                std::memcpy(&d, field.bytes, sizeof d);
                // The shortest duration is the highest rate; the codec is asked last, only about
                // rates that would beat the best so far.
                if (d > 0 && (best == 0 || d < best) && takes(level, d)) best = d;
            }
        text += best != 0 ? " takes " + size + " at up to " + RateText(best) + " frames a second"
                          : " takes no " + size + " picture at any rate";
    }
    // In Baseline no level passes for interlaced pictures, so the text then ends without a
    // suggestion.
    for (const int32_t l : kLevels)
        if (l > level && (!interlaced || TakesFields(profile, l)) && takes(l, frameDuration))
            return text + "; level " + LevelText(l) + " takes " + size + " at " + RateText(frameDuration) +
                   (interlaced ? " interlaced" : "") + " (--param CRVNVideoMPEGProfileLevel=" + std::to_string(l) + ")";
    return text;
}

}  // namespace hostsim
