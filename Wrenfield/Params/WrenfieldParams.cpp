// The exporter's access to single host parameters.
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Module/Wrenfield.h"

#include <algorithm>
#include <cmath>

namespace Wrenfield {

namespace {

// Used by GetFrameDurationTicks when a stored frame duration is out of range.
constexpr double kFallbackFrameRate = 29.97;

int32_t IntValue(const ParamValueRecord& record) { return ParamFieldValue<int32_t>(record.value); }

// A disabled or hidden parameter still holds a value, so getters whose setting must not apply in
// that state test this as well as the value.
bool Available(const ParamValueRecord& record) { return record.disabled == 0 && record.hidden == 0; }

}  // namespace

int32_t Wrenfield::GetFieldTypeParam(uint32_t exporterID) const {
    const int32_t v = IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoFieldTypeParam));
    // Only 0, 1 and 2 are accepted; anything else reads as 0.
    return v >= 0 && v <= 2 ? v : 0;
}

uint32_t Wrenfield::GetVideoCodecParam(uint32_t exporterID) const {
    // The host stores the four-character code as a signed integer. The cast restores the unsigned
    // form that is compared with FourCC values and catalogue codes.
    return uint32_t(IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoCodecParam)));
}

uint32_t Wrenfield::GetVideoCodecForExport() const { return GetVideoCodecParam(GetExporterID()); }

int32_t Wrenfield::GetVideoWidthParam(uint32_t exporterID) const {
    return IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoWidthParam));
}

int32_t Wrenfield::GetVideoHeightParam(uint32_t exporterID) const {
    return IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoHeightParam));
}

int32_t Wrenfield::GetVideoBitDepth(uint32_t exporterID) const {
    return IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoBitDepthParam));
}

// Looks up the stored codec in the catalogue and copies the entry out. On false, `item` is left as
// the caller passed it.
bool Wrenfield::GetCurrentVideoCodecItem(uint32_t exporterID, VideoCodecItem& item) const {
    const uint32_t code = GetVideoCodecParam(exporterID);
    const auto it = std::find_if(mVideoCodecCatalogue.begin(), mVideoCodecCatalogue.end(),
                                 [code](const VideoCodecItem& i) { return i.code == code; });
    if (it == mVideoCodecCatalogue.end()) return false;
    item = *it;
    return true;
}

qelmediatypes::PixelAspectRatio Wrenfield::GetPixelAspectRatio() const {
    zpResult result = kZpResultSuccess;
    const ParamValueRecord record =
        ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kVideoAspectParam, &result);
    qelmediatypes::PixelAspectRatio ratio;
    // The value field holds two integers back to back, numerator first and denominator four bytes
    // on. Copying the bytes avoids any alignment demand on the field.
    std::memcpy(&ratio.numerator, record.value, sizeof ratio.numerator);
    std::memcpy(&ratio.denominator, record.value + 4, sizeof ratio.denominator);
    // A failed read or a zero in either part gives square pixels, so callers can divide by both
    // parts.
    if (result != kZpResultSuccess || ratio.numerator == 0 || ratio.denominator == 0) return {1, 1};
    return ratio;
}

uint32_t Wrenfield::GetAudioCodec(uint32_t exporterID) const {
    return uint32_t(IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kAudioCodecParam)));
}

uint32_t Wrenfield::GetAudioCodecForExport() const { return GetAudioCodec(GetExporterID()); }

int32_t Wrenfield::GetAudioSampleRate(uint32_t exporterID) const {
    return IntValue(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kAudioRatePerSecondParam));
}

int32_t Wrenfield::GetAudioSampleRateForExport() const { return GetAudioSampleRate(GetExporterID()); }

double Wrenfield::GetVideoBitrate() const {
    return ParamFieldValue<double>(
        ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kVideoBitrateParam).value);
}

// GetVideoBitrate returns the stored number whatever its state. This says whether it applies: the
// parameter must be neither disabled nor hidden, and its optional checkbox must be on.
bool Wrenfield::IsVideoBitrateEnabled() const {
    const ParamValueRecord r = ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kVideoBitrateParam);
    return Available(r) && r.optionalEnabled != 0;
}

int32_t Wrenfield::GetKeyframeEvery() const {
    return IntValue(ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kKeyframeEveryParam));
}

bool Wrenfield::IsKeyframeEveryEnabled() const {
    const ParamValueRecord r = ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kKeyframeEveryParam);
    return Available(r) && r.optionalEnabled != 0;
}

// Unlike GetReorderFrames and GetForceTCTimebase, this looks at the value alone, so a disabled or
// hidden parameter still counts.
bool Wrenfield::GetExpandStills() const {
    return IntValue(ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kExpandStillsParam)) != 0;
}

bool Wrenfield::GetReorderFrames() const {
    const ParamValueRecord r = ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kReorderFramesParam);
    return Available(r) && IntValue(r) != 0;
}

bool Wrenfield::GetForceTCTimebase() const {
    const ParamValueRecord r =
        ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kForceTCTimebaseParam);
    return Available(r) && IntValue(r) != 0;
}

int32_t Wrenfield::GetVideoQuality() const {
    const int32_t v = IntValue(ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kVideoQualityParam));
    // Zero and negative values are raised to 1; there is no upper limit here.
    return std::max(v, 1);
}

// Returns the length of one frame in host ticks. The parameter's type decides how it is read: a
// float is a rate in frames per second, and an integer or time is already a duration. When nothing
// usable can be read the result is 1 and not 0, so it remains a valid divisor.
int64_t Wrenfield::GetFrameDurationTicks(uint32_t exporterID) const {
    constexpr int64_t kUnreadable = 1;
    int64_t ticksPerSecond = 0;
    if (mTimeSuite && mTimeSuite->GetTicksPerSecond) mTimeSuite->GetTicksPerSecond(&ticksPerSecond);
    const ParamValueRecord record = ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoFPSParam);
    int32_t type = 0;
    if (mExportParamSuite && mExportParamSuite->GetParamType)
        mExportParamSuite->GetParamType(exporterID, mParamGroup, kVideoFPSParam, &type);
    // Without ticks per second nothing can be divided: as for a parameter that cannot be read.
    if (ticksPerSecond <= 0) return kUnreadable;

    if (type == kParamTypeFloat) {
        // A rate of 0, a negative rate or one too small to give a 64-bit duration gives no
        // duration either.
        const double rate = ParamFieldValue<double>(record.value);
        const double duration = double(ticksPerSecond) / rate;
        // The conditions are negated so that NaN, which fails every comparison, is rejected too.
        // The limit lies just under 2^63, about 9.22e18, which keeps the conversion below in
        // range. At 600 ticks a second, a rate of 25 gives 24.
        if (!(rate > 0.0) || !(duration < 9.2e18)) return kUnreadable;
        return int64_t(duration);
    }
    if (type == kParamTypeInt64 || type == kParamTypeTime) {
        const int64_t value = ParamFieldValue<int64_t>(record.value);
        // A duration of zero, below zero or longer than one second is not believed, and one frame
        // at 29.97 is used instead. At 600 ticks a second that is 20, after the fraction is
        // dropped.
        if (value > 0 && value <= ticksPerSecond) return value;
        return int64_t(double(ticksPerSecond) / kFallbackFrameRate);
    }
    return kUnreadable;
}

void Wrenfield::SetParamDisabled(uint32_t exporterID, const char* identifier, bool disabled) {
    SetParamFlag(mExportParamSuite, exporterID, 0, mParamGroup, identifier, ParamFlag::Disabled, disabled);
}

void Wrenfield::SetParamHidden(uint32_t exporterID, const char* identifier, bool hidden) {
    SetParamFlag(mExportParamSuite, exporterID, 0, mParamGroup, identifier, ParamFlag::Hidden, hidden);
}

int32_t Wrenfield::AdjustWidthForCodec(uint32_t exporterID, uint32_t codec) {
    if (codec != FourCC("CFHD")) return 0;
    ParamValueRecord record = ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoWidthParam);
    const int32_t width = IntValue(record);
    if (width % 16 == 0) return 0;
    // Rounds up to the next multiple of 16: 1918 + 15 is 1933, and clearing the low four bits
    // gives 1920. Widths that are already multiples returned above, so nothing is written for
    // them.
    SetParamFieldValue(record.value, int32_t(uint32_t(width + 15) & ~uint32_t(15)));
    if (mExportParamSuite && mExportParamSuite->SetParamValue)
        mExportParamSuite->SetParamValue(exporterID, mParamGroup, kVideoWidthParam, &record);
    return 0;
}

// The ProRes test takes the deep-colour setting into account, while an H.26x codec counts whatever
// that setting is.
bool Wrenfield::IsDeepColorCodec(uint32_t exporterID, uint32_t codec) const {
    const bool deep = GetBoolParam(exporterID, kRenderDeepColorParam);
    return IsProResHQOr4444(codec, deep) || IsH26xCodec(codec);
}

}  // namespace Wrenfield
