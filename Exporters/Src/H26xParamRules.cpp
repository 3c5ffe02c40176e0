// The rules that keep the H.26x parameters consistent: the reaction to a changed parameter,
// the level limits on bitrate, frame size and rate, the data-rate check with its restore,
// even frame sizes, source matching, the enable and hide states and the frame-rate list.
#include "H264LevelConstraint.h"
#include "H26xParamHelper.h"
#include "ParamIDs.h"
#include "ParamUtils.h"

#include "Gravis/BinaryData.h"
#include "Pallant/H264Codec.h"
#include "qelcore/Config.h"
#include "qelcore/String.h"
#include "qelcore/Trace.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/ExporterUtilitySuite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace {

// A macro and not a constant, because the compiler joins only adjacent string literals: the prefix
// merges with the key that follows it. It is undefined again once the tables below are built.
#define H26X "$$$/Tavrel/Exporters/H26xParamHelper/"
constexpr char kExceedsDataLimitKey[] =
    "$$$/Tavrel/Exporters/H264LevelConstraint/ShowExceedsDataLimitDialogCaption=Corvane Ferrant";
constexpr char kMaxFALLKey[] =
    "$$$/Tavrel/Exporters/ExporterH26x/MaxFALLGreaterThanMaxCLL=MaxFALL value should always be less than/ equal to "
    "MaxCLL value, setting MaxFALL = MaxCLL";
constexpr char kHWNotSupportedKey[] =
    H26X "HWEncodingCurrentParamsNotSupported=Your system's hardware does not support hardware acceleration for the "
         "current settings.";
// Entry i here belongs to entry i of kMuxNames. OnValidateParamChanged passes the counts 3 and 2
// by hand, so a new entry means changing the names, the shorter tables and those counts together.
constexpr int32_t kMuxValues[] = {0x53544420, 0x50535020, 0x49504F44};  // 'STD ', 'PSP ', 'IPOD'
const char* const kMuxNames[] = {H26X "MPEGMuxStreamCompatibility/Standard=Standard",
                                 H26X "MPEGMuxStreamCompatibility/PSP=PSP",
                                 H26X "MPEGMuxStreamCompatibility/iPod=iPod"};
// Taken from the full table by index (0 and 2), so a reordering of kMuxValues must be followed
// here and in kMuxNamesNoPSP.
constexpr int32_t kMuxValuesNoPSP[] = {kMuxValues[0], kMuxValues[2]};
const char* const kMuxNamesNoPSP[] = {kMuxNames[0], kMuxNames[2]};
#undef H26X

constexpr int32_t kMP4 = 0x4D503420;  // 'MP4 '
constexpr int kFitPasses = 32;

// The identifiers each of the match-source bits 0 to 6 governs.
const std::vector<const char*> kMatchedParams[7] = {
    {kVideoWidthParam, kVideoHeightParam}, {kH26xTVStandardParam}, {kVideoFPSParam}, {kVideoAspectParam},
    {kVideoFieldTypeParam},                {kH26xProfileParam},    {kH26xLevelParam},
};

// Switched as a block by SetH26xParamsHidden; the list affects visibility only, never values or
// enable states.
const char* const kHiddenWithCodec[] = {
    kH26xTVStandardParam,        kH26xProfileParam,           kH26xLevelParam,  kH26xHDR10Param,
    kH26xMasterPrimariesParam,   kH26xMasterLuminanceMinParam, kH26xMasterLuminanceMaxParam, kH26xMaxCLLParam,
    kH26xMaxFALLParam,           kTargetBitrateParam,         kMaxBitrateParam, kBitrateEncodingParam,
};

// Open for editing only while HDR10 is on; UpdateParamEnableStates locks them otherwise but leaves
// their values alone.
const char* const kMasteringParams[] = {kH26xMasterPrimariesParam, kH26xMasterLuminanceMinParam,
                                        kH26xMasterLuminanceMaxParam, kH26xMaxCLLParam, kH26xMaxFALLParam};

// A change to one of these makes OnEncodingRelevantParamChanged check the performance choice
// again. Each parameter that CanHardwareEncodeCurrentSettings reads has to be listed here, or a
// change to it would leave a stale choice.
const char* const kEncodingRelevantParams[] = {
    kH26xPerformanceParam, kVideoWidthParam,      kVideoHeightParam,      kVideoFPSParam,
    kH26xProfileParam,     kH26xLevelParam,       kH26xRec2020Param,      kH26xHDRParam,
    kExportColorSpaceParam, kH26xMultiplexerParam, kVideoFieldTypeParam,  kVideoAspectParam,
    kBitrateEncodingParam, kH26xHDR10Param,
};

// A null name equals nothing. Functions that give a null `changed` a meaning of its own, such as
// EnforceEvenFrameSize, therefore test for it before calling this.
bool Same(const char* a, const char* b) { return a && b && ParamSuiteHelper::IsSameParamId(a, b); }

// The classic locale keeps trace numbers free of digit grouping, so 1920 does not turn into
// "1,920" under a user's global locale.
template <class T>
std::string Text(T value) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

// Expects the normalised value of FieldType(), where 0 means progressive and 1 and 2 are the two
// field orders.
bool Interlaced(int32_t fieldType) { return fieldType == 1 || fieldType == 2; }

}  // namespace

void FitFrameSizeToRange(int32_t& a, int32_t aMin, int32_t aMax, int32_t& b, int32_t bMin, int32_t bMax, bool area) {
    // A zero side has no ratio to keep and would be a divisor in scaleOf.
    if (a == 0 || b == 0) return;
    if (area) {
        // The products are formed in 64 bits, since two large 32-bit sides would overflow.
        const int64_t size = int64_t(a) * b;
        if (int64_t(aMin) * bMin <= size && size <= int64_t(aMax) * bMax) return;
    }
    // A side already inside its bounds answers 0.0, so that it never wins the maximum below and
    // the side that is outside decides the factor.
    auto scaleOf = [](int32_t v, int32_t lo, int32_t hi) {
        return v >= lo && v <= hi ? 0.0 : double(v > hi ? hi : lo) / double(v);
    };
    auto outside = [](int32_t v, int32_t lo, int32_t hi) { return v < lo || v > hi; };
    // A frame whose aspect ratio the bounds cannot hold would swing between them for ever:
    // the fitting keeps the last size after a bounded number of passes, and never makes a
    // side smaller than 1 or larger than 32 bits hold.
    for (int pass = 0; pass < kFitPasses && (outside(a, aMin, aMax) || outside(b, bMin, bMax)); ++pass) {
        // The larger factor changes the frame least, so a second pass may be needed for the other
        // side. Example: 2880 with maximum 1080 and 2560 with maximum 1920 give 0.375 and 0.75;
        // 0.75 makes them 2160 and 1920, then 0.5 makes them 1080 and 960.
        const double s = std::max(scaleOf(a, aMin, aMax), scaleOf(b, bMin, bMax));
        const double na = std::trunc(double(a) * s), nb = std::trunc(double(b) * s);
        const double top = double(std::numeric_limits<int32_t>::max());
        // Tested while still doubles, because converting a double outside the int32_t range is
        // undefined. Leaving before the assignments keeps the pair from the previous pass.
        if (na < 1.0 || nb < 1.0 || na > top || nb > top) break;
        a = int32_t(na);
        b = int32_t(nb);
    }
}

// Read afresh by each method that needs it, because MatchSourceProfileAndLevel can clear a bit
// during the same host call. Data of any size other than 4 bytes counts as no flags, so nothing
// follows the source.
uint32_t H26xParamHelper::MatchSourceFlags() const {
    GV::BinaryData bytes;
    GetArbData(bytes, mParamSuite, mExporterID, 0, kMatchSourceParam);
    uint32_t word = 0;
    if (bytes.GetSize() == 4) std::memcpy(&word, bytes.GetData(), 4);
    return word;
}

// Writes to group 0, the same one MatchSourceFlags reads. A caller holding its own copy of the
// word has to update that copy too.
void H26xParamHelper::StoreMatchSourceFlags(uint32_t flags) {
    if (mParamSuite && mParamSuite->SetParamArbData)
        mParamSuite->SetParamArbData(mExporterID, 0, kMatchSourceParam, 4, &flags);
}

// Unknown stored values are read as 0, progressive, so callers only have to handle 0, 1 and 2.
int32_t H26xParamHelper::FieldType() const {
    const int32_t f = GetInt(kVideoFieldTypeParam);
    return f == 1 || f == 2 ? f : 0;
}

// The duration is ticks per frame, so a longer duration is a lower rate. Zero, negative and
// maximum durations give 0.0 instead of a division; that 0.0 then falls under the "less than 2
// fps" rule of ApplyLevelConstraints and is dropped by FilterFrameRateList.
double H26xParamHelper::FrameRate(int64_t duration) const {
    if (duration <= 0 || duration == std::numeric_limits<int64_t>::max()) return 0.0;
    return double(qelmediatypes::kTicksPerSecond) / double(duration);
}

void H26xParamHelper::ShowWarning(const std::u16string& caption, const std::u16string& text) {
    if (mUtilitySuite && mUtilitySuite->ShowMessage)
        mUtilitySuite->ShowMessage(mExporterID, 2, caption.c_str(), text.c_str());
}

void H26xParamHelper::Trace(const std::string& text) {
    static qelcore::debug::TraceSwitch sSwitch("H26xParamHelper", 6);
    if (sSwitch.Enabled()) qelcore::debug::Trace(sSwitch.Category(), sSwitch.Level(), text + "\r\n");
}

// The steps build on each other: level and profile first, then bitrate, then the size and rate
// check, then the enable states, and last the rules that may show a warning or switch the
// performance setting. A codec change is handled at the end because it rewrites several of these
// values.
int32_t H26xParamHelper::OnValidateParamChanged(const void* selectorRecord) {
    const auto* bytes = static_cast<const unsigned char*>(selectorRecord);
    // One byte longer than the 256 copied and filled with zeros, so the name is terminated even
    // when the record uses all its bytes. The record must be readable up to byte 284 (28 + 256).
    char changed[257] = {};
    int32_t field16 = 0, field20 = 0;
    if (bytes) {
        std::memcpy(changed, bytes + 28, 256);
        std::memcpy(&field16, bytes + 16, 4);
        std::memcpy(&field20, bytes + 20, 4);
    }
    auto is = [&](const char* identifier) { return Same(changed, identifier); };
    Trace(std::string("OnValidateParamChanged ") + changed);

    const bool compatibility1 = field20 != 0, compatibility2 = field16 != 0;
    // Compared with what this helper saw last; both members start as true. The multiplexer list is
    // rebuilt only on a difference.
    const bool compatibilityChanged =
        compatibility1 != mStreamCompatibility1 || compatibility2 != mStreamCompatibility2;
    mStreamCompatibility1 = compatibility1;
    mStreamCompatibility2 = compatibility2;

    if (is(kH26xLevelParam) || is(kH26xTVStandardParam)) ApplyLevelDefaults(true);
    if (is(kH26xProfileParam)) ApplyLevelConstraints(false);
    if (is(kTargetBitrateParam) || is(kMaxBitrateParam)) {
        const double target = GetDouble(kTargetBitrateParam);
        // The maximum may never be below the target, and with constant bitrate (0) the two are
        // equal. Target 12 with maximum 10 gives maximum 12; target 8 with maximum 10 changes
        // nothing unless the encoding is constant.
        if (GetInt(kBitrateEncodingParam) == 0 || target > GetDouble(kMaxBitrateParam))
            SetDouble(kMaxBitrateParam, target);
        // The matched level is chosen by the maximum bitrate, so it has to be looked up again
        // after that value is settled.
        MatchSourceProfileAndLevel();
    }
    // A refused change has already been put back and needs no rounding. For other parameters
    // ValidateDataRate answers false without testing, which is how a changed field type still
    // reaches the height rule.
    if (!ValidateDataRate(changed)) EnforceEvenFrameSize(changed);
    if (compatibilityChanged) {
        if (compatibility1 && compatibility2)
            SetIntParamValueList(kH26xMuxStreamCompatibilityParam, 3, kMuxValues, kMuxNames);
        else
            SetIntParamValueList(kH26xMuxStreamCompatibilityParam, 2, kMuxValuesNoPSP, kMuxNamesNoPSP);
        // Runs before the enable states, which hide parameters according to the performance value
        // it may change.
        UpdateEncodingPerformance();
        UpdateParamEnableStates();
    }
    UpdateParamEnableStates();
    // Rec. 2020 carries HDR along with it, on or off. This follows UpdateParamEnableStates, yet
    // HDR10 still sees the new value: the Rec. 2020 switch is in kEncodingRelevantParams, so the
    // states are updated once more below.
    if (!mColorManagementSupported && is(kH26xRec2020Param))
        SetIntParamValue(kH26xHDRParam, GetInt(kH26xRec2020Param) != 0 ? 1 : 0, 0);
    if (is(kH26xMaxCLLParam) || is(kH26xMaxFALLParam)) ValidateContentLightLevels();
    // Has to precede OnEncodingRelevantParamChanged, which makes the same correction silently and
    // would leave nothing to warn about.
    if (is(kH26xPerformanceParam)) ValidateHWEncodingForCurrentSettings();
    OnEncodingRelevantParamChanged(changed);
    // The bitrate is derived from the frame size, so it comes after the constraints that may
    // shrink that size. Setting the level to 100 replaces whatever level the matching has just
    // found.
    if (is(kVideoCodecParam)) {
        MatchSourceProfileAndLevel();
        ApplyLevelConstraints(true);
        ApplyMatchSourceBitrate();
        SetIntParamValue(kRenderDeepColorParam, 0, 0);
        SetIntParamValue(kH26xLevelParam, 100, 0);
        // A size stored for another codec may be odd: the encoder takes only even ones.
        EnforceEvenFrameSize(nullptr);
    }
    return 0;
}

int32_t H26xParamHelper::PostProcessBitrateParams() {
    ApplyLevelConstraints(false);
    FilterFrameRateList(10.0f);
    ApplyLevelConstraints(true);
    // Stored settings (a preset) may carry an odd size, which the encoder does not take.
    EnforceEvenFrameSize(nullptr);
    SetHidden(kMinBitrateParam, true);
    SetBitrateEncodingList();
    UpdateParamEnableStates();
    return 0;
}

// With `useValues` false, a profile or level that follows the source is taken as 2 or 100 instead
// of the stored value, which is only the result of an earlier match. With it true, the stored
// values count even when matched.
void H26xParamHelper::ApplyLevelConstraints(bool useValues) {
    const uint32_t flags = MatchSourceFlags();
    const int32_t profile = !useValues && (flags & kMatchProfile) ? 2 : GetInt(kH26xProfileParam);
    const int32_t level = !useValues && (flags & kMatchLevel) ? 100 : GetInt(kH26xLevelParam);
    const H264LevelConstraint c(profile, level, GetInt(kH26xTVStandardParam) == 0);
    // The table is in kbps and the host parameters are in Mbps, so 50000 becomes 50.
    double limit = c.GetBitrateRangeMaxKbps() / 1000.0;
    const double low = c.GetBitrateRangeMinKbps() / 1000.0;
    // Very low rates get a smaller limit. A limit of 50 at 1 fps becomes about 11.9; a target
    // above that drops to about 9.5 and a maximum above it to 11.9. Both values are lowered before
    // the new range is set.
    if (FrameRate(GetInt64(kVideoFPSParam)) < 2.0) {
        limit /= 4.2;
        if (GetDouble(kTargetBitrateParam) > limit) SetDouble(kTargetBitrateParam, limit * 0.8);
        if (GetDouble(kMaxBitrateParam) > limit) SetDouble(kMaxBitrateParam, limit);
    }
    SetFloatParamRange(kTargetBitrateParam, low, limit, 0);
    SetFloatParamRange(kMaxBitrateParam, low, limit, 0);

    int32_t width = GetInt(kVideoWidthParam), height = GetInt(kVideoHeightParam);
    double scale = 1.0;
    if (width != 0 && width > c.GetMaxWidth()) scale = double(c.GetMaxWidth()) / width;
    // The smaller factor wins so that both sides fit. With a maximum of 1920x1088, 4096x2160 gives
    // 0.46875 and about 0.504; the first makes it 1920x1013 after rounding, and
    // EnforceEvenFrameSize then takes the height to 1012.
    if (height != 0 && height > c.GetMaxHeight()) scale = std::min(double(c.GetMaxHeight()) / height, scale);
    if (scale < 1.0) {
        width = int32_t(std::trunc(width * scale + 0.5));
        height = int32_t(std::trunc(height * scale + 0.5));
        SetIntParamValue(kVideoWidthParam, width, 0);
        SetIntParamValue(kVideoHeightParam, height, 0);
        EnforceEvenFrameSize(nullptr);
    }
}

// With `apply` false only the limits are enforced. With it true, the nominal size, rate and field
// type of the level are written too, each unless it follows the source.
void H26xParamHelper::ApplyLevelDefaults(bool apply) {
    ApplyLevelConstraints(false);
    if (!apply) return;
    const uint32_t flags = MatchSourceFlags();
    const int32_t profile = flags & kMatchProfile ? 2 : GetInt(kH26xProfileParam);
    const int32_t level = flags & kMatchLevel ? 100 : GetInt(kH26xLevelParam);
    const H264LevelConstraint c(profile, level, GetInt(kH26xTVStandardParam) == 0);
    // Either bit is enough to keep the size: with a matched level, the level is chosen to suit the
    // frame, so the frame must not be reset to suit the level.
    if (!(flags & (kMatchFrameSize | kMatchLevel))) {
        SetIntParamValue(kVideoWidthParam, c.GetNominalWidth(), 0);
        SetIntParamValue(kVideoHeightParam, c.GetNominalHeight(), 0);
    }
    // Takes effect only if the list has an entry for the nominal rate; otherwise the current rate
    // stays.
    if (!(flags & kMatchFrameRate)) SnapFrameRateToList(c.GetNominalFrameRate());
    if (!(flags & kMatchFieldType)) SetIntParamValue(kVideoFieldTypeParam, 0, 0);
    // The defaults become the values that a later refused change returns to.
    SavePrevious();
}

// Size, duration, profile, level and TV standard come from the arguments and everything else from
// the host. This lets the matching loops try candidates without writing them. The macroblock
// limits are tested first, and the codec library is asked only if they hold.
bool H26xParamHelper::SettingsExceedLevel(int32_t width, int32_t height, int64_t duration, int32_t profile,
                                          int32_t level, int32_t tvStandard) {
    const H264LevelConstraint c(profile, level, tvStandard == 0);
    if (c.ExceedsMacroblockLimits(width, height, FrameRate(duration))) return true;
    const ParamValueRecord aspectRecord = Read(kVideoAspectParam, 0);
    qelmediatypes::PixelAspectRatio aspect;
    // The aspect value is two 32-bit integers side by side, numerator first.
    std::memcpy(&aspect.numerator, aspectRecord.value, 4);
    std::memcpy(&aspect.denominator, aspectRecord.value + 4, 4);
    bool rec2020 = GetInt(kH26xRec2020Param) != 0, hdr = GetInt(kH26xHDRParam) != 0;
    if (mColorManagementSupported) {
        GetExportColorimetry(mColorCodes);
        // Under H.273, primaries 9 are BT.2020, transfer 16 is PQ and 18 is HLG. With colour
        // management these codes replace the two switches. An export colour space outside 0..3
        // leaves mColorCodes as it was.
        rec2020 = mColorCodes.colorPrimaries == 9;
        hdr = mColorCodes.transferCharacteristics == 16 || mColorCodes.transferCharacteristics == 18;
    }
    colorimetry_t hdr10{};
    GetHDR10Metadata(hdr10);
    const ParamValueRecord keyframes = Read(kKeyframeEveryParam, 0);
    return Pallant::H264Codec::TestVideoSettingsChange(
        qelmediatypes::FrameRate(duration), width, height, aspect, FieldType(), tvStandard, profile, level, rec2020,
        hdr, GetInt(kH26xHDR10Param) != 0, hdr10, GetInt(kBitrateEncodingParam), GetDouble(kTargetBitrateParam),
        GetDouble(kMaxBitrateParam), keyframes.optionalEnabled != 0, ParamFieldValue<int32_t>(keyframes.value),
        mColorCodes, mColorManagementSupported);
}

bool H26xParamHelper::CurrentSettingsExceedLevel(int32_t width, int32_t height, int64_t duration) {
    return SettingsExceedLevel(width, height, duration, GetInt(kH26xProfileParam), GetInt(kH26xLevelParam),
                               GetInt(kH26xTVStandardParam));
}

// Only a changed rate, width or height is tested; for other parameters false means "not refused",
// not "passed".
bool H26xParamHelper::ValidateDataRate(const char* changed) {
    if (!Same(changed, kVideoFPSParam) && !Same(changed, kVideoWidthParam) && !Same(changed, kVideoHeightParam))
        return false;
    int64_t duration = GetInt64(kVideoFPSParam);
    int32_t height = GetInt(kVideoHeightParam), width = GetInt(kVideoWidthParam);
    bool exceeds = CurrentSettingsExceedLevel(width, height, duration);
    if (exceeds) {
        // Before refusing, a profile or level that follows the source gets the chance to adapt.
        // That can also shrink the frame, so all three values are read again before the second
        // test.
        MatchSourceProfileAndLevel();
        duration = GetInt64(kVideoFPSParam);
        height = GetInt(kVideoHeightParam);
        width = GetInt(kVideoWidthParam);
        exceeds = CurrentSettingsExceedLevel(width, height, duration);
    }
    const std::string size = "w = " + Text(width) + ", h = " + Text(height) + ", fps = " + Text(FrameRate(duration));
    if (exceeds) {
        Trace("Data rate FAILS for " + size);
        const std::u16string text = LocalizedText(kExceedsDataLimitKey);
        ShowWarning(text, text);
        RestorePreviousValue(changed);
        return true;
    }
    Trace("Data rate SUCCEEDS for " + size);
    // Saved only after a pass, so the values RestorePreviousValue uses never come from the change
    // it has to undo.
    SavePrevious();
    return false;
}

// The pointer is kept and written through by later saves, so the instance's copy has to outlive
// this helper. Passing null stops the writing and keeps the helper's own values.
void H26xParamHelper::UseSavedSettings(H26xSavedSettings* saved) {
    mInstanceSaved = saved;
    if (saved) mSaved = *saved;
}

// Reads the values back from the host, so it has to be called after they have been written.
void H26xParamHelper::SavePrevious() {
    mSaved = {GetInt(kVideoWidthParam), GetInt(kVideoHeightParam), GetInt64(kVideoFPSParam)};
    if (mInstanceSaved) *mInstanceSaved = mSaved;
    Trace("SavePrevious, w= " + Text(mSaved.width) + ", h= " + Text(mSaved.height) +
          ", fps = " + Text(FrameRate(mSaved.duration)));
}

// Puts back only the changed parameter, and only if its new value is the more demanding one. With
// 1920 saved, a refused width of 4096 returns to 1920, while 1280 would stay.
void H26xParamHelper::RestorePreviousValue(const char* changed) {
    if (Same(changed, kVideoFPSParam)) {
        // The comparison is reversed for durations: going from 25 to 50 fps halves the duration,
        // so a longer saved duration means the rate was raised.
        if (mSaved.duration != 0 && mSaved.duration > GetInt64(kVideoFPSParam)) {
            SetInt64ParamValue(kVideoFPSParam, mSaved.duration, 0);
            Trace(std::string("RestorePreviousValue ") + changed + " to " + Text(mSaved.duration));
        }
    } else if (Same(changed, kVideoWidthParam)) {
        if (mSaved.width != 0 && GetInt(kVideoWidthParam) > mSaved.width) {
            SetIntParamValue(kVideoWidthParam, mSaved.width, 0);
            Trace(std::string("RestorePreviousValue ") + changed + " to " + Text(mSaved.width));
        }
    } else if (Same(changed, kVideoHeightParam)) {
        if (mSaved.height != 0 && GetInt(kVideoHeightParam) > mSaved.height) {
            SetIntParamValue(kVideoHeightParam, mSaved.height, 0);
            Trace(std::string("RestorePreviousValue ") + changed + " to " + Text(mSaved.height));
        }
    }
}

// Sides are always rounded down, so the correction cannot make the frame larger: width 1921
// becomes 1920.
bool H26xParamHelper::EnforceEvenFrameSize(const char* changed) {
    bool sizeChanged = false;
    if (!changed || Same(changed, kVideoWidthParam)) {
        const int32_t width = GetInt(kVideoWidthParam);
        if (width % 2 != 0) {
            SetIntParamValue(kVideoWidthParam, width - 1, 0);
            sizeChanged = true;
        }
    }
    if (!changed || Same(changed, kVideoHeightParam) || Same(changed, kVideoFieldTypeParam)) {
        // In an interlaced frame each field has half the lines and must itself be even. A height
        // of 1082 would give fields of 541 lines, so it becomes 1080; in a progressive frame 1082
        // stays.
        const int32_t m = Interlaced(FieldType()) ? 4 : 2;
        const int32_t height = GetInt(kVideoHeightParam);
        if (const int32_t r = height % m; r != 0) {
            SetIntParamValue(kVideoHeightParam, height - r, 0);
            sizeChanged = true;
        }
    }
    // Without this save a later refusal could bring the odd size back.
    if (sizeChanged) SavePrevious();
    return sizeChanged;
}

// Works on local copies of the size until one passes the level check, then writes it. The profile
// and level have to be matched before the limits are read, and the bitrate comes last because it
// depends on the final size.
void H26xParamHelper::MatchSourceVideoParams(bool requested) {
    if (!requested) return;
    const uint32_t flags = MatchSourceFlags();
    int32_t width = GetInt(kVideoWidthParam), height = GetInt(kVideoHeightParam);
    int64_t duration = GetInt64(kVideoFPSParam);
    const int32_t fieldType = FieldType();
    if (flags & kMatchFrameRate) {
        SnapFrameRateToList(FrameRate(duration));
        // The list entry may differ slightly from the source duration, and the later tests have to
        // use what is now stored.
        duration = GetInt64(kVideoFPSParam);
    }
    const double fps = FrameRate(duration);
    // 25 or 50 fps, or 576 lines at any rate, selects 1; everything else selects 0.
    if (flags & kMatchTVStandard) SetIntParamValue(kH26xTVStandardParam, fps == 25.0 || fps == 50.0 || height == 576 ? 1 : 0, 0);
    if (flags & kMatchAspect) {
        ParamValueRecord record = Read(kVideoAspectParam, 0);
        int32_t n = 0, d = 0;
        std::memcpy(&n, record.value, 4);
        std::memcpy(&d, record.value + 4, 4);
        // An aspect with a zero part is treated as square. The first list entry within 0.01 is
        // taken over: for a current value of 1.21, an entry of 40/33 (about 1.212) would match.
        // Without a match the stored aspect stays.
        const double current = n != 0 && d != 0 ? double(n) / d : 1.0;
        for (const ParamValueField& entry : ListFields(kVideoAspectParam)) {
            int32_t en = 0, ed = 0;
            std::memcpy(&en, entry.bytes, 4);
            std::memcpy(&ed, entry.bytes + 4, 4);
            if (ed == 0 || std::fabs(double(en) / ed - current) >= 0.01) continue;
            std::memcpy(record.value, entry.bytes, 8);
            Write(kVideoAspectParam, record, 0);
            break;
        }
    }
    MatchSourceProfileAndLevel();
    const int32_t level = GetInt(kH26xLevelParam), profile = GetInt(kH26xProfileParam);
    const int32_t tvStandard = GetInt(kH26xTVStandardParam);
    const H264LevelConstraint c(profile, level, tvStandard == 0);
    if ((flags & kMatchFieldType) && Interlaced(fieldType) && !c.IsInterlaceAllowed())
        SetIntParamValue(kVideoFieldTypeParam, c.GetAllowedFieldType(fieldType), 0);
    int32_t maxWidth = c.GetMaxWidth(), maxHeight = c.GetMaxHeight();
    // Above 50 fps, a frame larger than 4096x2304 is held to that size unless the level is 60 or
    // higher.
    if ((width > 4096 || height > 2304) && fps > 50.0 && level < 60) maxWidth = 4096, maxHeight = 2304;
    FitFrameSizeToRange(height, c.GetMinHeight(), maxHeight, width, c.GetMinWidth(), maxWidth, true);
    if (width % 2 != 0) width -= 1;
    if (height % 2 != 0) height -= 1;
    // Narrows the frame 16 pixels at a time, with the height following in proportion: 1024x768 is
    // followed by 1008x756. If the width falls below 1, no size is written and only the bitrate is
    // matched.
    while (SettingsExceedLevel(width, height, duration, profile, level, tvStandard)) {
        if (width < 1) {
            ApplyMatchSourceBitrate();
            return;
        }
        width -= 16;
        height = int32_t(std::trunc(double(width) / double(width + 16) * height));
    }
    if (width > 0) {
        SetIntParamValue(kVideoWidthParam, width, 0);
        SetIntParamValue(kVideoHeightParam, height, 0);
    }
    ApplyMatchSourceBitrate();
}

// Chooses profile and level for the size, rate and field type now stored at the host. Bits that
// are not set leave their parameter alone.
void H26xParamHelper::MatchSourceProfileAndLevel() {
    const int32_t fieldType = FieldType();
    const int32_t width = GetInt(kVideoWidthParam), height = GetInt(kVideoHeightParam);
    const int64_t duration = GetInt64(kVideoFPSParam);
    uint32_t flags = MatchSourceFlags();
    // Taken before the profile bit may be cleared below, so that the constraints are still applied
    // for the profile just written.
    const uint32_t followed = flags & (kMatchProfile | kMatchLevel);
    if (flags & kMatchProfile) {
        SetIntParamValue(kH26xProfileParam, Interlaced(fieldType) ? 3 : 1, 0);
        if (!(flags & kMatchLevel)) {
            Trace("if level isn't set to match source then profile also shouldn't be set to match source.");
            flags &= ~uint32_t(kMatchProfile);
            StoreMatchSourceFlags(flags);
            SetParamDisabled(kH26xProfileParam, false, 0);
        }
    }
    if (flags & kMatchLevel) {
        const int32_t profile = GetInt(kH26xProfileParam), tvStandard = GetInt(kH26xTVStandardParam);
        const double maxBitrate = GetDouble(kMaxBitrateParam);
        const int32_t* levels = H264LevelConstraint::kLevelValues;
        // The search starts at level 31 for heights below 720 and at 41 otherwise, so no lower
        // level is picked even if it would do. The table has to contain both and end with an entry
        // of 100 or more, because the loop has no other stop.
        int32_t i = int32_t(std::find(levels, levels + H264LevelConstraint::kLevelCount, height < 720 ? 31 : 41) - levels);
        for (; levels[i] < 100; ++i) {
            if (SettingsExceedLevel(width, height, duration, profile, levels[i], tvStandard)) continue;
            const H264LevelConstraint c(profile, levels[i], tvStandard == 0);
            // The level must also allow the maximum bitrate and the frame size. If no level
            // qualifies, the loop ends on the closing entry and that value is stored.
            if (c.GetBitrateRangeMaxKbps() / 1000.0 >= maxBitrate && c.GetMaxWidth() >= width &&
                c.GetMaxHeight() >= height)
                break;
        }
        SetIntParamValue(kH26xLevelParam, levels[i], 0);
    }
    if (followed) ApplyLevelConstraints(true);
}

void H26xParamHelper::ApplyMatchSourceBitrate() {
    const uint32_t flags = MatchSourceFlags();
    double factor;
    // If several factor bits are set, the largest factor wins. With none set the bitrates stay as
    // they are.
    if (flags & kMatchBitrateFactor4)
        factor = 4.0;
    else if (flags & kMatchBitrateFactor2_5)
        factor = 2.5;
    else if (flags & kMatchBitrateFactor1_2)
        factor = double(1.2f);
    else
        return;
    const int64_t pixels = int64_t(GetInt(kVideoWidthParam)) * GetInt(kVideoHeightParam);
    // Example: 1920x1080 at 25 fps with factor 2.5 gives 12,960,000 / 1048576, about 12.36 Mbps.
    double mbps = double(pixels) * FrameRate(GetInt64(kVideoFPSParam)) * double(0.1f) * factor / 1048576.0;
    uint8_t answer[16] = {};
    if (mExportInfoSuite && mExportInfoSuite->GetExportSourceInfo &&
        mExportInfoSuite->GetExportSourceInfo(mExporterID, kExportInfoSourceDataRate, answer) == kZpResultSuccess) {
        int64_t kbps = 0;
        std::memcpy(&kbps, answer + 4, 8);
        const float source = float(double(kbps) / 1000.0);
        // The source's own rate is an upper limit: a source of 10000 kbps caps 12.36 at 10. A
        // failed query or a rate of zero leaves the computed value.
        if (source > 0.0f) mbps = std::min(double(source), mbps);
    }
    // The target is 80 percent of the maximum, and both are rounded up to one decimal: 12.36 gives
    // a target of 9.9 and a maximum of 12.4.
    const float target = std::ceil(float(mbps * 0.8) * 10.0f) / 10.0f;
    const float maximum = std::ceil(float(mbps) * 10.0f) / 10.0f;
    SetDouble(kTargetBitrateParam, double(target));
    SetDouble(kMaxBitrateParam, double(maximum));
}

// The order decides the outcome: first unlock what does not follow the source, then let the
// profile, colour and level rules lock or clear, and finally lock what follows the source.
void H26xParamHelper::UpdateParamEnableStates() {
    const uint32_t flags = MatchSourceFlags();
    // Bit n goes with row n of kMatchedParams. The bitrate factor bits lie above these seven and
    // have no row.
    for (int bit = 0; bit < 7; ++bit)
        if (!(flags & (1u << bit)))
            for (const char* id : kMatchedParams[bit]) SetParamDisabled(id, false, 0);

    auto setOff = [&](const char* id) {
        SetIntParamValue(id, 0, 0);
        SetParamDisabled(id, true, 0);
    };
    auto exists = [&](const char* id) {
        zpResult r = kZpResultError;
        ReadParamRecord(mParamSuite, mExporterID, 0, id, &r);
        return r == kZpResultSuccess;
    };
    const int32_t profile = GetInt(kH26xProfileParam);
    // Only profile 4 keeps a choice of colour space or Rec. 2020; other profiles set these to 0
    // and lock them.
    if (profile != 4) {
        if (mColorManagementSupported) {
            setOff(kExportColorSpaceParam);
        } else {
            setOff(kH26xRec2020Param);
            setOff(kH26xHDRParam);
        }
        if (exists(kH26xHDR10Param)) setOff(kH26xHDR10Param);
    } else {
        SetParamDisabled(mColorManagementSupported ? kExportColorSpaceParam : kH26xRec2020Param, false, 0);
    }

    if (mColorManagementSupported) {
        // Carries the two older switches over to the export colour space: Rec. 2020 with HDR
        // becomes 3, without HDR 1. Both are then cleared, so the next call does not overwrite a
        // colour space chosen since.
        if (GetInt(kH26xRec2020Param) != 0) {
            SetIntParamValue(kExportColorSpaceParam, GetInt(kH26xHDRParam) != 0 ? 3 : 1, 0);
            for (const char* id : {kH26xRec2020Param, kH26xHDRParam}) {
                SetIntParamValue(id, 0, 0);
                SetHidden(id, true);
            }
        }
    } else if (GetInt(kH26xRec2020Param) == 0) {
        setOff(kH26xHDRParam);
    } else {
        SetParamDisabled(kH26xHDRParam, false, 0);
    }

    // Comes after the colour space and HDR switch are settled, because they decide whether HDR10
    // is allowed. The parameter may not exist, hence the test.
    if (exists(kH26xHDR10Param)) {
        const int32_t space = GetInt(kExportColorSpaceParam);
        const bool allowed = mColorManagementSupported ? space == 2 || space == 3 : GetInt(kH26xHDRParam) != 0;
        if (allowed)
            SetParamDisabled(kH26xHDR10Param, false, 0);
        else
            setOff(kH26xHDR10Param);
    }
    const bool hdr10 = GetInt(kH26xHDR10Param) != 0;
    for (const char* id : kMasteringParams) SetParamDisabled(id, !hdr10, 0);

    SetHidden(kMaxBitrateParam, GetInt(kBitrateEncodingParam) == 0);

    const H264LevelConstraint c(profile, GetInt(kH26xLevelParam), GetInt(kH26xTVStandardParam) == 0);
    if (c.IsInterlaceAllowed())
        SetParamDisabled(kVideoFieldTypeParam, false, 0);
    else
        setOff(kVideoFieldTypeParam);

    // Has to follow the rules above, since they can unlock parameters such as the field type that
    // a set bit must keep locked.
    for (int bit = 0; bit < 7; ++bit)
        if (flags & (1u << bit))
            for (const char* id : kMatchedParams[bit]) SetParamDisabled(id, true, 0);

    // Performance 0 means hardware encoding. This comes after the constant-bitrate rule, which
    // would otherwise show the maximum bitrate again for variable encoding.
    const bool hardware = GetInt(kH26xPerformanceParam) == 0;
    if (hardware) SetHidden(kMaxBitrateParam, true);
    SetHidden(kH26xTVStandardParam, hardware);
    SetHidden(kVideoBitDepthParam, true);
}

// Showing the block also shows the maximum bitrate and TV standard, whatever the encoding and
// performance. UpdateParamEnableStates has to run afterwards to hide them again where needed.
void H26xParamHelper::SetH26xParamsHidden(bool hidden) {
    for (const char* id : kHiddenWithCodec) SetHidden(id, hidden);
}

// The entries are collected before the list is cleared, since they are its only source. Entries
// without a valid duration count as 0 fps and are dropped for any positive minimum.
void H26xParamHelper::FilterFrameRateList(float minimumFps) {
    std::vector<int64_t> durations;
    for (const ParamValueField& entry : ListFields(kVideoFPSParam))
        durations.push_back(ParamFieldValue<int64_t>(entry.bytes));
    std::vector<int64_t> kept;
    for (const int64_t d : durations)
        if (FrameRate(d) >= double(minimumFps)) kept.push_back(d);
    // A list that keeps every entry stays as it is, with the host's names, which the dialog
    // copies for the other codecs' lists; entries added again are named by their rate.
    if (kept.size() == durations.size()) return;
    ClearParamList(mParamSuite, mExporterID, 0, kVideoFPSParam);
    for (const int64_t d : kept)
        AddParamListEntry(mParamSuite, mExporterID, 0, kVideoFPSParam, MakeParamField(d),
                          qelcore::string::NumberToString(FrameRate(d), 1, 3, 4, 31));
}

// The 0.01 tolerance lets 23.98 find an entry of 23.976 but keeps 24 apart from it. The entry's
// exact duration is stored; without a match nothing changes.
void H26xParamHelper::SnapFrameRateToList(double fps) {
    for (const ParamValueField& entry : ListFields(kVideoFPSParam)) {
        const int64_t d = ParamFieldValue<int64_t>(entry.bytes);
        if (std::fabs(FrameRate(d) - fps) < 0.01) {
            SetInt64ParamValue(kVideoFPSParam, d, 0);
            return;
        }
    }
}

// Equal values are accepted. With MaxCLL 1000, a MaxFALL of 1200 is lowered to 1000, whichever of
// the two was changed.
void H26xParamHelper::ValidateContentLightLevels() {
    const int32_t maxCLL = GetInt(kH26xMaxCLLParam);
    if (GetInt(kH26xMaxFALLParam) <= maxCLL) return;
    ShowWarning(qelcore::config::GetApplicationName(), LocalizedText(kMaxFALLKey));
    SetIntParamValue(kH26xMaxFALLParam, maxCLL, 0);
}

// Needs the MP4 multiplexer, progressive frames, a profile other than 4 and the default colour
// choice: export colour space 0, or both switches off without colour management.
bool H26xParamHelper::CanHardwareEncodeCurrentSettings() {
    if (GetInt(kH26xMultiplexerParam) != kMP4 || FieldType() != 0 || GetInt(kH26xProfileParam) == 4) return false;
    if (mColorManagementSupported ? GetInt(kExportColorSpaceParam) != 0
                                  : GetInt(kH26xRec2020Param) != 0 || GetInt(kH26xHDRParam) != 0)
        return false;
    // The codec library offers no hardware encoder this exporter may use.
    return IsHWEncodingAvailable();
}

// The silent form of the correction, for changes to other parameters;
// ValidateHWEncodingForCurrentSettings is the one that tells the user.
void H26xParamHelper::UpdateEncodingPerformance() {
    if (GetInt(kH26xPerformanceParam) == 0 && !CanHardwareEncodeCurrentSettings())
        SetIntParamValue(kH26xPerformanceParam, 1, 0);
}

void H26xParamHelper::ValidateHWEncodingForCurrentSettings() {
    const int32_t performance = GetInt(kH26xPerformanceParam);
    if (performance == 0 && !CanHardwareEncodeCurrentSettings()) {
        ShowWarning(qelcore::config::GetApplicationName(), LocalizedText(kHWNotSupportedKey));
        SetIntParamValue(kH26xPerformanceParam, 1, 0);
        return;
    }
    // Reached only when the choice stands, so a refused hardware choice is never recorded as the
    // user's selection.
    SetIntParamValue(kH26xPerformanceUserSelectedParam, performance, 0);
}

void H26xParamHelper::OnEncodingRelevantParamChanged(const char* changed) {
    for (const char* id : kEncodingRelevantParams)
        if (Same(changed, id)) {
            // The performance value is corrected first because the enable states depend on it. One
            // match is enough, so the loop ends here.
            UpdateEncodingPerformance();
            UpdateParamEnableStates();
            return;
        }
}
