// The parameter summary (selector 6) and the video-bitrate query (selector 13).
#include "Module/DebugSettings.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Wrenfield {

namespace {

constexpr char kSeparatorKey[] = "$$$/Tavrel/MediaLayer/Separator=, ";
constexpr char kTargetBitrateKey[] = "$$$/Tavrel/Exporters/Velquin/BitrateSummary1=Target @0 Mbps";
constexpr char kMaxBitrateKey[] = "$$$/Tavrel/Exporters/Velquin/BitrateSummary2=Max @0 Mbps";
constexpr size_t kSummaryUnits = 256;

// A summary field's text up to its terminator (at most the field).
std::u16string ReadSummaryText(const unsigned char* field) {
    // Stops at the field's 256 units even when no terminator is found, so a full field cannot lead
    // the read into the next one.
    std::u16string text;
    for (size_t i = 0; i < kSummaryUnits; ++i) {
        char16_t unit;
        std::memcpy(&unit, field + 2 * i, 2);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// Written with its terminator only when it is shorter than 255 units; else the field is kept.
void WriteSummaryText(unsigned char* field, const std::u16string& text) {
    if (text.size() >= kSummaryUnits - 1) return;
    std::memcpy(field, text.data(), text.size() * 2);
    const char16_t end = 0;
    std::memcpy(field + 2 * text.size(), &end, 2);
}

}  // namespace

// Builds the summary in layers: the host's suite writes the video and audio texts, the codec name
// is appended to the video text, and the bitrate text is written last. Without a basic suite the
// record stays untouched and the call still succeeds.
zpResult Wrenfield::GetParamSummary(zpStdParams* stdParams, void* record) {
    const zpGetBasicSuiteFunc getBasicSuite = stdParams ? ZpGetBasicSuiteFunc(stdParams) : nullptr;
    zpBasicSuite* basic = getBasicSuite ? getBasicSuite() : nullptr;
    if (!basic) return kZpResultSuccess;
    auto* bytes = static_cast<unsigned char*>(record);
    uint32_t id = 0;
    int32_t doAudio = 0, doVideo = 0;
    std::memcpy(&id, bytes + offsetof(zpParamSummaryRecord, exporterID), 4);
    std::memcpy(&doAudio, bytes + offsetof(zpParamSummaryRecord, doAudio), 4);
    std::memcpy(&doVideo, bytes + offsetof(zpParamSummaryRecord, doVideo), 4);
    unsigned char* videoText = bytes + offsetof(zpParamSummaryRecord, videoSummary);
    unsigned char* audioText = bytes + offsetof(zpParamSummaryRecord, audioSummary);
    unsigned char* bitrateText = bytes + offsetof(zpParamSummaryRecord, bitrateSummary);

    // Asked of the host directly, not through the suite cache; never released.
    const void* suite = nullptr;
    basic->AcquireSuite(kExportStdParamSuiteName, kExportStdParamSuiteVersion, &suite);
    const auto* standard = static_cast<const zpExportStdParamSuite*>(suite);
    // When the suite or its function is missing, the codec and bitrate steps below still run on
    // whatever the fields already hold.
    if (standard && standard->MakeParamSummary)
        standard->MakeParamSummary(id, doVideo, doAudio, 0, reinterpret_cast<char16_t*>(videoText),
                                   reinterpret_cast<char16_t*>(audioText));
    // The bitrate helpers used below take no exporter id, so the member is set before they are
    // called.
    mExporterID = id;

    const qelcore::config::Localizer& localizer = qelcore::config::Localizer::Get();
    const uint32_t codec = GetVideoCodecParam(id);
    const auto item = std::find_if(mVideoCodecCatalogue.begin(), mVideoCodecCatalogue.end(),
                                   [codec](const VideoCodecItem& i) { return i.code == codec; });
    // A codec absent from the catalogue leaves the video text as it was.
    if (item != mVideoCodecCatalogue.end()) {
        std::u16string text = ReadSummaryText(videoText);
        // Without this test an empty host text would make the summary begin with a separator.
        if (!text.empty()) text += localizer.Localize(kSeparatorKey);
        // The catalogue's display name is itself the lookup key, narrowed because Localize takes
        // narrow text.
        text += localizer.Localize(qelcore::string::UTF16ToStd8String(item->displayName));
        WriteSummaryText(videoText, text);
    }

    std::u16string bitrate;
    // Both conditions are needed here: an H.26x codec with video switched off goes on to the
    // general bitrate test instead.
    if (doVideo != 0 && IsH26xCodec(codec)) {
        H26xGetBitrateSummary(id, bitrate, true);
    } else if (IsVideoBitrateEnabled()) {
        // Divided by 1000 for the Mbps texts, so a bitrate of 12500 is shown as 12.5. The same
        // figure serves as target and maximum.
        const std::u16string mbps = qelcore::string::NumberToString(GetVideoBitrate() / 1000.0, 1, 3, 4, 31);
        // Two strings, because LocalizeWithArg returns a reference to its output and the order of
        // the two calls is not fixed; with one shared string, a call could overwrite the other's
        // text before it is copied.
        std::u16string target, max;
        bitrate = LocalizeWithArg(target, kTargetBitrateKey, mbps) + localizer.Localize(kSeparatorKey) +
                  LocalizeWithArg(max, kMaxBitrateKey, mbps);
    }
    // When neither branch applied, the empty text still writes a terminator and so clears the
    // field.
    WriteSummaryText(bitrateText, bitrate);
    return kZpResultSuccess;
}

// The suite's answer goes into the record first, and the bitrate field is then replaced with the
// exporter's own figure.
zpResult Wrenfield::QueryVideoBitrate(zpStdParams*, void* record) {
    auto* bytes = static_cast<unsigned char*>(record);
    uint32_t id = 0;
    std::memcpy(&id, bytes + offsetof(zpQueryVideoBitrateRecord, exporterID), 4);
    mExporterID = id;
    // A host without the standard-parameter suite fills nothing of its own.
    if (mExportStdParamSuite && mExportStdParamSuite->QueryOutputSettings)
        mExportStdParamSuite->QueryOutputSettings(id, record);
    int32_t bitrate = 0;
    if (IsVideoBitrateEnabled()) {
        // Truncated toward zero; a value outside 32 bits (or not a number) saturates or gives 0.
        const double b = std::trunc(GetVideoBitrate());
        // Converting a double outside the 32-bit range is undefined, hence the clamp: 3000000000
        // becomes 2147483647. NaN is tested first because the clamp would let it through.
        bitrate = std::isnan(b) ? 0 : int32_t(std::clamp(b, double(INT32_MIN), double(INT32_MAX)));
    }
    // Written even when the bitrate is disabled, so the field then holds 0 whatever the suite put
    // there.
    std::memcpy(bytes + offsetof(zpQueryVideoBitrateRecord, videoBitrate), &bitrate, 4);
    return kZpResultSuccess;
}

}  // namespace Wrenfield
