// Which parameters the chosen codec lets the user change or see, and what they offer; the codec
// lists; the process-wide copies of the host's frame-rate and pixel-aspect lists.
#include "ParamIDs.h"
#include "Params/ParamStates.h"

#include "Params/DialogParams.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

namespace Wrenfield {

namespace {

using qelmediatypes::PixelAspectRatio;

constexpr int64_t kNoDuration = std::numeric_limits<int64_t>::max();  // a host duration of 0

struct AspectLess {
    bool operator()(const PixelAspectRatio& a, const PixelAspectRatio& b) const {
        return a.numerator != b.numerator ? a.numerator < b.numerator : a.denominator < b.denominator;
    }
};

struct HostListCaches {
    bool filled = false;
    std::vector<int64_t> frameRates;
    std::map<int64_t, std::u16string> frameRateNames;
    std::vector<PixelAspectRatio> aspectRatios;
    std::map<PixelAspectRatio, std::u16string, AspectLess> aspectNames;
    // The field orders the host offers: a compression of DNx output cuts that list to its own
    // order, and every other codec brings the host's list back.
    std::vector<int32_t> fieldTypes;
    std::map<int32_t, std::u16string> fieldTypeNames;
};

std::mutex sHostListCacheMutex;
HostListCaches sHostListCaches;
std::atomic<const zpExportParamSuite*> sCachedParamSuite{nullptr};
std::atomic<const zpStringSuite*> sCachedStringSuite{nullptr};

template <class Suite>
const Suite* CachedSuite(std::atomic<const Suite*>& slot, const char* name, int32_t version) {
    const Suite* suite = slot.load();
    if (!suite) {
        AcquireSuite(name, version, &suite);
        if (suite) slot.exchange(suite);
    }
    return suite;
}

int64_t DurationOf(const ParamValueField& field) {
    const int64_t d = ParamFieldValue<int64_t>(field.bytes);
    return d == 0 ? kNoDuration : d;
}

PixelAspectRatio AspectOf(const uint8_t* bytes) {
    PixelAspectRatio r;
    std::memcpy(&r.numerator, bytes, 4);
    std::memcpy(&r.denominator, bytes + 4, 4);
    return r;
}

ParamValueField AspectField(const PixelAspectRatio& r) {
    ParamValueField field{};
    std::memcpy(field.bytes, &r.numerator, 4);
    std::memcpy(field.bytes + 4, &r.denominator, 4);
    return field;
}

// Reads one host list entry by entry into the copies: each name through the string suite.
template <class Value, class Names, class Convert>
void CacheList(const zpExportParamSuite* eps, const zpStringSuite* strings, uint32_t exporterID,
               const char* identifier, std::vector<Value>& values, Names& names, Convert convert) {
    const std::vector<ParamValueField> fields = DialogParamHelper(exporterID, eps).ListFields(identifier);
    for (int32_t i = 0; i < int32_t(fields.size()); ++i) {
        const Value value = convert(fields[size_t(i)]);
        const void* sdkString = nullptr;
        std::u16string name;
        if (eps->GetConstrainedValueName &&
            eps->GetConstrainedValueName(exporterID, 0, identifier, i, &sdkString) == kZpResultSuccess) {
            SDKStringToUTF16(strings, sdkString, name);
            if (strings && strings->DisposeString) strings->DisposeString(sdkString);
        }
        names.try_emplace(value, name);
        values.push_back(value);
    }
}

// Rebuilds one of the frame-rate, pixel-aspect or field-order lists from the wanted entries (the
// codec's own, else the host's copied list) when it differs from them. The value becomes the
// first wanted entry when it is not listed, except that with `hostValueStays` a value outside
// the host's own list stays. `listFlag`, when given, is passed to the host after the clear.
// A list is never rebuilt empty: while no wanted entry has a name (the host's lists are not
// copied yet in this process) the host's list stays, and the value still fits the codec's list.
template <class Value, class Names, class ToField>
void FitList(const DialogParamHelper& params, const char* identifier, Value& value,
             const std::vector<Value>& current, const std::vector<Value>& own, const std::vector<Value>& host,
             const Names& names, bool hostValueStays, std::optional<int32_t> listFlag, ToField toField) {
    if (current == own) return;
    const bool fromHost = own.empty();
    const std::vector<Value>& wanted = fromHost ? host : own;
    if (wanted.empty() || current == wanted) return;
    std::vector<std::pair<Value, std::u16string>> entries;
    for (const Value& v : wanted) {
        const auto name = names.find(v);
        if (name != names.end() && !name->second.empty()) entries.emplace_back(v, name->second);
    }
    const bool fitValue = !hostValueStays || !fromHost;
    if (fitValue && std::find(wanted.begin(), wanted.end(), value) == wanted.end()) value = wanted.front();
    if (entries.empty()) return;
    params.ClearList(identifier);
    if (listFlag && params.Suite() && params.Suite()->SetConstrainedListFlag)
        params.Suite()->SetConstrainedListFlag(params.ExporterID(), 0, identifier, *listFlag);
    for (const auto& [v, name] : entries) params.AddEntry(identifier, toField(v), name);
}

// The frame size within the item's limits: fixed (and disabled) for an item of one size.
void FitFrameSize(const DialogParamHelper& params, const VideoCodecItem& item, bool dnxConstrains) {
    const bool fixed = item.minWidth != 0 && item.minWidth == item.maxWidth && item.minHeight != 0 &&
                       item.minHeight == item.maxHeight;
    const int32_t heightLimit = KMX::GetApplicationType() == 1 ? 30000 : 8192;
    auto fitSize = [&](const char* identifier, uint32_t minimum, uint32_t maximum, int32_t noMaximum) {
        ParamValueRecord r = params.Read(identifier, 0);
        if (!dnxConstrains) r.disabled = 0;
        if (fixed) {
            SetParamFieldValue(r.value, int32_t(minimum));
            r.disabled = 1;
        }
        const int32_t lo = minimum != 0 ? int32_t(minimum) : 8;
        const int32_t hi = maximum != 0 ? int32_t(maximum) : noMaximum;
        SetParamFieldValue(r.minimum, lo);
        SetParamFieldValue(r.maximum, hi);
        int32_t v = ParamFieldValue<int32_t>(r.value);
        v = std::min(std::max(v, lo), hi);
        SetParamFieldValue(r.value, v);
        params.Write(identifier, r, 0);
    };
    fitSize(kVideoWidthParam, item.minWidth, item.maxWidth, 30000);
    fitSize(kVideoHeightParam, item.minHeight, item.maxHeight, heightLimit);
}

// The frame-rate list: the item's own rates, else the host's; disabled for an item of one rate.
void FitFrameRates(const DialogParamHelper& params, const VideoCodecItem& item, const HostListCaches& caches) {
    ParamValueRecord r = params.Read(kVideoFPSParam, 0);
    r.disabled = item.frameDurations.size() == 1 ? 1 : 0;
    std::vector<int64_t> current;
    for (const ParamValueField& f : params.ListFields(kVideoFPSParam)) current.push_back(DurationOf(f));
    std::vector<int64_t> own;
    for (int64_t d : item.frameDurations) own.push_back(d == 0 ? kNoDuration : d);
    int64_t value = ParamFieldValue<int64_t>(r.value);
    if (value == 0) value = kNoDuration;
    FitList(params, kVideoFPSParam, value, current, own, caches.frameRates, caches.frameRateNames, false, 0,
            [](int64_t d) { return MakeParamField(d == kNoDuration ? int64_t(0) : d); });
    SetParamFieldValue(r.value, value == kNoDuration ? int64_t(0) : value);
    params.Write(kVideoFPSParam, r, 0);
}

// The pixel-aspect list: the item's own ratios, else the host's; disabled for an item of one ratio.
void FitPixelAspects(const DialogParamHelper& params, const VideoCodecItem& item, const HostListCaches& caches) {
    ParamValueRecord r = params.Read(kVideoAspectParam, 0);
    r.disabled = item.pixelAspectRatios.size() == 1 ? 1 : 0;
    std::vector<PixelAspectRatio> current;
    for (const ParamValueField& f : params.ListFields(kVideoAspectParam)) current.push_back(AspectOf(f.bytes));
    PixelAspectRatio value = AspectOf(r.value);
    FitList(params, kVideoAspectParam, value, current, item.pixelAspectRatios, caches.aspectRatios,
            caches.aspectNames, true, item.pixelAspectRatios.empty() ? 1 : 0, AspectField);
    const ParamValueField field = AspectField(value);
    std::memcpy(r.value, field.bytes, 8);
    params.Write(kVideoAspectParam, r, 0);
}

// The field order: the host's choices again once DNx output no longer constrains them, fixed
// (and disabled) for an item of one field order.
void FitFieldOrder(const DialogParamHelper& params, const VideoCodecItem& item, const HostListCaches& caches,
                   bool dnxConstrains) {
    if (!dnxConstrains) {
        int32_t stays = 0;
        FitList(params, kVideoFieldTypeParam, stays, params.IntList(kVideoFieldTypeParam), {},
                caches.fieldTypes, caches.fieldTypeNames, true, std::nullopt, MakeParamField<int32_t>);
    }
    ParamValueRecord r = params.Read(kVideoFieldTypeParam, 0);
    r.hidden = 0;
    r.disabled = 0;
    if (item.fieldOrder != 4) {
        SetParamFieldValue(r.value, item.fieldOrder);
        r.disabled = 1;
    }
    params.Write(kVideoFieldTypeParam, r, 0);
}

}  // namespace

namespace testing {

void ResetHostListCaches() {
    std::lock_guard lock(sHostListCacheMutex);
    sHostListCaches = HostListCaches{};
}

size_t CachedFrameRateCount() {
    std::lock_guard lock(sHostListCacheMutex);
    return sHostListCaches.frameRates.size();
}

size_t CachedAspectRatioCount() {
    std::lock_guard lock(sHostListCacheMutex);
    return sHostListCaches.aspectRatios.size();
}

}  // namespace testing

void Wrenfield::CacheAspectAndFrameRateLists(uint32_t exporterID) {
    std::lock_guard lock(sHostListCacheMutex);
    if (sHostListCaches.filled) return;
    const zpExportParamSuite* eps = CachedSuite(sCachedParamSuite, kExportParamSuiteName, kExportParamSuiteVersion);
    const zpStringSuite* strings = CachedSuite(sCachedStringSuite, kStringSuiteName, kStringSuiteVersion);
    if (!eps) return;
    HostListCaches& c = sHostListCaches;
    CacheList(eps, strings, exporterID, kVideoAspectParam, c.aspectRatios, c.aspectNames,
              [](const ParamValueField& f) { return AspectOf(f.bytes); });
    CacheList(eps, strings, exporterID, kVideoFPSParam, c.frameRates, c.frameRateNames, DurationOf);
    CacheList(eps, strings, exporterID, kVideoFieldTypeParam, c.fieldTypes, c.fieldTypeNames,
              [](const ParamValueField& f) { return ParamFieldValue<int32_t>(f.bytes); });
    c.filled = true;
}

void Wrenfield::FillVideoCodecList(uint32_t exporterID) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    params.ClearList(kVideoCodecParam);
    for (const VideoCodecItem& item : mVideoCodecCatalogue)
        params.AddIntEntry(kVideoCodecParam, int32_t(item.code), item.displayName);
}

void Wrenfield::FillAudioCodecList(uint32_t exporterID) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    params.ClearList(kAudioCodecParam);
    params.AddIntEntry(kAudioCodecParam, 0, LocalizedText("$$$/Tavrel/Exporters/Velquin/Uncompressed=Uncompressed"));
    for (const AudioCodecItem& item : mAudioCodecCatalogue)
        params.AddIntEntry(kAudioCodecParam, int32_t(item.code), item.displayName);
    UpdateAudioBitrateList(exporterID, nullptr);
}

void Wrenfield::UpdateParamStates(uint32_t exporterID, bool rebuild) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    VideoCodecItem item;
    GetCurrentVideoCodecItem(exporterID, item);
    const bool isDNx = CodecFourCCsMatch(item.code, FourCC("AVdn"));
    // For DNx output the helper constrains frame size, rates and pixel aspect to the chosen
    // compression: its lists stay, and what it disabled stays disabled.
    const bool dnxConstrains = isDNx && Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd"));
    if (Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd"))) DNxPostProcessParams(exporterID, isDNx, true);

    ParamValueRecord audioCodec = params.Read(kAudioCodecParam, 0);
    audioCodec.disabled = 0;
    if (item.forcesUncompressedAudio && rebuild) {
        audioCodec.disabled = 1;
        SetParamFieldValue(audioCodec.value, int32_t(0));
    }
    params.Write(kAudioCodecParam, audioCodec, 0);

    FitFrameSize(params, item, dnxConstrains);
    HostListCaches caches;
    {
        std::lock_guard lock(sHostListCacheMutex);
        caches = sHostListCaches;
    }
    if (!dnxConstrains) {
        FitFrameRates(params, item, caches);
        FitPixelAspects(params, item, caches);
    }
    FitFieldOrder(params, item, caches, dnxConstrains);

    SetParamDisabled(exporterID, kKeyframeEveryParam, !item.allowsKeyFrameInterval);
    SetParamDisabled(exporterID, kReorderFramesParam, !item.allowsFrameReordering);
    const int64_t fps = ParamFieldValue<int64_t>(params.Read(kVideoFPSParam, 0).value);
    SetParamDisabled(exporterID, kForceTCTimebaseParam,
                     fps != qelmediatypes::kFrameDuration5994 && fps != qelmediatypes::kFrameDuration50 &&
                     fps != qelmediatypes::kFrameDuration60);
    SetParamDisabled(exporterID, kVideoQualityParam, !item.allowsQuality);
    SetParamHidden(exporterID, "CRVNVideoBitrateBool", true);

    // The data-rate limit: the flag first, then the range on a fresh read of the record.
    SetParamDisabled(exporterID, kVideoBitrateParam, !item.allowsDataRateLimit);
    if (item.allowsDataRateLimit) {
        ParamValueRecord r = params.Read(kVideoBitrateParam, 0);
        if (ParamFieldValue<double>(r.minimum) != 5.0 || ParamFieldValue<double>(r.maximum) != 144000.0) {
            SetParamFieldValue(r.minimum, 5.0);
            SetParamFieldValue(r.maximum, 144000.0);
            const double v = ParamFieldValue<double>(r.value);
            if (v < 5.0 || v > 144000.0) SetParamFieldValue(r.value, 1000.0);
            params.Write(kVideoBitrateParam, r, 0);
        }
    }

    const bool streaming = params.ReadInt(kAlternatesStreamingBoolParam) != 0;
    SetParamHidden(exporterID, "CRVNVideoHinterGroup", !streaming);
    SetParamHidden(exporterID, kAlternatesHintedMovieTypeParam, !streaming);
    SetParamHidden(exporterID, "CRVNAlternatesTargetDetailsGroup", params.ReadInt(kAlternatesAlternateBoolParam) == 0);
    SetParamHidden(exporterID, kAudioSampleTypeParam, params.ReadInt(kAudioCodecParam) != 0);
    SetParamHidden(exporterID, "CRVNAlternatesTabGroup", true);

    SetParamDisabled(exporterID, kAudioTrackLayoutParam, false);
    const bool channelLayoutOn = params.ReadInt(kAudioNumChannelsParam) == kChannelCount51 ||
                                 uint32_t(params.ReadInt(kAudioTrackLayoutParam)) < 2;
    SetParamDisabled(exporterID, kChannelLayoutParam, !channelLayoutOn);

    if (sColorManagementSupported) UpdateExportColorSpaceParams(exporterID, item.code);
    VRSetParamHidden(exporterID, false);
    if (IsH26xCodec(item.code)) {
        H26xUpdateParamEnableStates(exporterID);
        SetParamHidden(exporterID, kExpandStillsParam, true);
    }
}

}  // namespace Wrenfield
