/*
 * Fills a parameter store with the host's own groups and parameters, one set per numeric id, and
 * composes the summary texts from the values kept there. AddStandardParams picks the set, and the
 * set builders make each entry by packing a typed value into raw field bytes. WriteSummaryTexts
 * later reads some of the same identifiers back with the types they are expected to hold. An
 * identifier or value width changed in one place therefore has to change in the other.
 */
#include "StandardParams.h"

#include "CodecFormats.h"
#include "Host.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostsim {

namespace {

// Packs a value into the raw bytes of a parameter field. The argument's type decides how many
// bytes carry data: Field(1920) fills four as an int, Field(10.0) eight as a double, and the rest
// stay zero. T has to be trivially copyable and fit into the bytes, and a reader has to use the
// same width.
template <class T>
ParamValueField Field(T value) {
    ParamValueField f{};
    std::memcpy(f.bytes, &value, sizeof value);
    return f;
}

// The copy takes as many bytes as the record's value has, so a ParamValueField must be at least
// that large. The range stays unset here; SetRange adds one where it is wanted.
StoredParam Param(const std::string& parent, int32_t type, const std::u16string& name, const ParamValueField& value) {
    StoredParam p;
    p.parent = parent;
    p.type = type;
    p.name = name;
    p.record.version = 1;
    std::memcpy(p.record.value, value.bytes, sizeof p.record.value);
    return p;
}

// A group is an entry with a name but neither type nor value. An empty parent, as for "Video" and
// "Audio", puts it at the top level.
StoredParam Group(const std::string& parent, const std::u16string& name) {
    StoredParam p;
    p.isGroup = true;
    p.parent = parent;
    p.name = name;
    p.record.version = 1;
    return p;
}

// Both bounds are written as 32-bit integers at the start of their fields, so this suits integer
// parameters only. A float or time parameter would need bounds of its own width.
void SetRange(StoredParam& p, int32_t minimum, int32_t maximum) {
    std::memcpy(p.record.minimum, &minimum, sizeof minimum);
    std::memcpy(p.record.maximum, &maximum, sizeof maximum);
}

void AddVideoSet(ParamStore& store) {
    store.Define("CRVNVideoTabGroup", Group("", u"Video"));
    store.Define("CRVNVideoCodecGroup", Group("CRVNVideoTabGroup", u"Video Codec"));
    store.Define("CRVNBasicVideoGroup", Group("CRVNVideoTabGroup", u"Basic Video Settings"));
    store.Define("CRVNCodecPrefs", Param("CRVNVideoCodecGroup", kParamTypeBool, u"Codec Settings", Field(0)));
    store.Define("CRVNVideoCodecPrefsButton",
                 Param("CRVNVideoCodecGroup", kParamTypeBool, u"Codec Settings...", Field(0)));
    store.Define("CRVNVideoCodec", Param("CRVNVideoCodecGroup", kParamTypeInt, u"Video Codec", Field(0)));
    StoredParam quality = Param("CRVNBasicVideoGroup", kParamTypeInt, u"Quality", Field(100));
    SetRange(quality, 0, 100);
    store.Define("CRVNVideoQuality", quality);
    store.Define("CRVNVideoWidth", Param("CRVNBasicVideoGroup", kParamTypeInt, u"Width", Field(1920)));
    store.Define("CRVNVideoHeight", Param("CRVNBasicVideoGroup", kParamTypeInt, u"Height", Field(1080)));
    // The value of the frame rate is the length of one frame in ticks, not frames per second, so
    // the default stands for 25 fps through its duration. The list pairs such durations with the
    // rates shown to the user.
    StoredParam fps = Param("CRVNBasicVideoGroup", kParamTypeTime, u"Frame Rate", Field(qelmediatypes::kFrameDuration25));
    for (const auto& [ticks, name] : HostFrameRates()) fps.list.emplace_back(Field(ticks), name);
    store.Define("CRVNVideoFPS", fps);
    // A pixel aspect ratio is two 32-bit integers side by side in one field, numerator first:
    // 10:11 puts 10 in the first four bytes and 11 in the next four. The parameter's type is still
    // the integer one, so reading it as a single int32_t gives just the numerator.
    const int32_t square[2] = {1, 1};
    ParamValueField squareField{};
    std::memcpy(squareField.bytes, square, sizeof square);
    StoredParam aspect = Param("CRVNBasicVideoGroup", kParamTypeInt, u"Pixel Aspect Ratio", squareField);
    for (const auto& [ratio, name] : HostPixelAspectRatios()) {
        const int32_t pair[2] = {ratio.first, ratio.second};
        ParamValueField f{};
        std::memcpy(f.bytes, pair, sizeof pair);
        aspect.list.emplace_back(f, name);
    }
    store.Define("CRVNVideoAspect", aspect);
    StoredParam field = Param("CRVNBasicVideoGroup", kParamTypeInt, u"Field Order", Field(0));
    // These values are also the indexes into kFieldOrders in WriteSummaryTexts, so the numbering
    // and the names have to stay in step.
    field.list = {{Field(0), u"Progressive"}, {Field(1), u"Upper First"}, {Field(2), u"Lower First"}};
    store.Define("CRVNVideoFieldType", field);
    store.Define("CRVNRenderDeepColor", Param("CRVNBasicVideoGroup", kParamTypeBool, u"Render at Maximum Depth", Field(0)));
    store.Define("CRVNVideoBitrateBool", Param("CRVNBasicVideoGroup", kParamTypeBool, u"Bitrate Settings", Field(0)));
    store.Define("CRVNExportColorSpace", Param("CRVNBasicVideoGroup", kParamTypeInt, u"Export Color Space", Field(0)));
    store.Define("CRVNVideoExportLUT", Param("CRVNBasicVideoGroup", kParamTypeBool, u"Export LUT", Field(0)));
    store.Define("CRVNVideoMatchSource", Param("CRVNVideoTabGroup", kParamTypeBool, u"Match Source", Field(0)));
}

void AddAudioSet(ParamStore& store, bool batch) {
    store.Define("CRVNAudioTabGroup", Group("", u"Audio"));
    store.Define("CRVNAudioCodecGroup", Group("CRVNAudioTabGroup", u"Audio Format"));
    store.Define("CRVNAudioChannelConfigurationGroup", Group("CRVNAudioTabGroup", u"Audio Channel Configuration"));
    StoredParam codec = Param("CRVNAudioCodecGroup", kParamTypeInt, u"Audio Codec", Field(0));
    // The one difference between the two audio sets: the batch set hides the codec but still
    // defines it, so its value can be looked up as usual.
    codec.record.hidden = batch ? 1 : 0;
    store.Define("CRVNAudioCodec", codec);
    store.Define("CRVNAudioCodecPrefsButton",
                 Param("CRVNAudioCodecGroup", kParamTypeBool, u"Codec Settings...", Field(0)));
    store.Define("CRVNAudioRatePerSecond", Param("CRVNAudioCodecGroup", kParamTypeInt, u"Sample Rate", Field(48000)));
    store.Define("CRVNAudioNumChannels", Param("CRVNAudioCodecGroup", kParamTypeInt, u"Channels", Field(2)));
    // The stored value is a code from the list below, not a number of bits: the default 1 means 16
    // bit.
    StoredParam sampleType = Param("CRVNAudioCodecGroup", kParamTypeInt, u"Sample Size", Field(1));
    sampleType.list = {{Field(0), u"8 bit"}, {Field(1), u"16 bit"}, {Field(2), u"24 bit"}, {Field(3), u"32 bit"},
                       {Field(4), u"32 bit float"}};
    store.Define("CRVNAudioSampleType", sampleType);
    store.Define("CRVNAudioChannelConfiguration",
                 Param("CRVNAudioChannelConfigurationGroup", kParamTypeInt, u"Output Channels", Field(0)));
}

// Defines no group of its own. Its entries name the video tab group as parent, and that group
// comes from AddVideoSet.
void AddH26xBitrateSet(ParamStore& store) {
    store.Define("CRVNVideoBitrateEncoding", Param("CRVNVideoTabGroup", kParamTypeInt, u"Bitrate Encoding", Field(0)));
    // Target, maximum and minimum share one label and one starting value, 10.0 kept as a double,
    // so the identifier is what tells them apart.
    for (const char* id : {"CRVNVideoTargetBitrate", "CRVNVideoMaxBitrate", "CRVNVideoMinBitrate"})
        store.Define(id, Param("CRVNVideoTabGroup", kParamTypeFloat, u"Bitrate [Mbps]", Field(10.0)));
    store.Define("CRVNVideoBitrateLevel", Param("CRVNVideoTabGroup", kParamTypeInt, u"Bitrate Level", Field(0)));
    store.Define("CRVNVideoGraphicsWhiteLuminance",
                 Param("CRVNVideoTabGroup", kParamTypeInt, u"Graphics White Luminance", Field(203)));
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<int64_t, std::u16string>>& HostFrameRates() {
    static const std::vector<std::pair<int64_t, std::u16string>> kRates = {
        {qelmediatypes::kFrameDuration23976, u"23.976"}, {qelmediatypes::kFrameDuration24, u"24"},
        {qelmediatypes::kFrameDuration25, u"25"},        {qelmediatypes::kFrameDuration2997, u"29.97"},
        {qelmediatypes::kFrameDuration30, u"30"},        {qelmediatypes::kFrameDuration50, u"50"},
        {qelmediatypes::kFrameDuration5994, u"59.94"},   {qelmediatypes::kFrameDuration60, u"60"},
    };
    return kRates;
}

// The number in each label is the quotient of its pair: 768 / 702 gives 1.0940 and 40 / 33 gives
// 1.2121.
const std::vector<std::pair<std::pair<int32_t, int32_t>, std::u16string>>& HostPixelAspectRatios() {
    static const std::vector<std::pair<std::pair<int32_t, int32_t>, std::u16string>> kRatios = {
        {{1, 1}, u"Square Pixels (1.0)"},
        {{10, 11}, u"D1/DV NTSC (0.9091)"},
        {{40, 33}, u"D1/DV NTSC Widescreen 16:9 (1.2121)"},
        {{768, 702}, u"D1/DV PAL (1.0940)"},
        {{1024, 702}, u"D1/DV PAL Widescreen 16:9 (1.4587)"},
        {{2, 1}, u"Anamorphic 2:1 (2.0)"},
        {{4, 3}, u"HD Anamorphic 1080 (1.333)"},
        {{3, 2}, u"DVCPRO HD (1.5)"},
    };
    return kRatios;
}

// An unknown set leaves the store untouched, and the suite slot turns the false into an error.
bool AddStandardParams(ParamStore& store, int32_t set) {
    switch (set) {
    case kStandardVideoSet: AddVideoSet(store); return true;
    case kStandardAudioSetBatch: AddAudioSet(store, true); return true;
    case kStandardAudioSet: AddAudioSet(store, false); return true;
    case kStandardH26xBitrateSet: AddH26xBitrateSet(store); return true;
    default: return false;
    }
}

}  // namespace hostsim

namespace hostsim {

namespace {

// Copies at most 255 units so that the terminator still fits a 256-unit buffer: a text of 300
// units ends with the zero at index 255. A null buffer is skipped, which lets a caller ask for one
// of the two texts.
void WriteText(char16_t* field, const std::u16string& text) {
    if (!field) return;
    const size_t n = std::min<size_t>(text.size(), 255);
    std::copy(text.begin(), text.begin() + ptrdiff_t(n), field);
    field[n] = 0;
}

}  // namespace

// Each text is chosen on its own: a host text for the video part does not stop the audio part from
// being built from the parameters.
void WriteSummaryTexts(Host& host, char16_t* videoText, char16_t* audioText) {
    const ParamStore& store = host.Params();
    std::u16string video;
    if (host.Export().summaryVideoText) {
        video = *host.Export().summaryVideoText;
    } else {
        std::string text = std::to_string(store.Value<int32_t>("CRVNVideoWidth")) + "x" +
                           std::to_string(store.Value<int32_t>("CRVNVideoHeight"));
        const int64_t ticks = store.Value<int64_t>("CRVNVideoFPS");
        // A duration of zero or less has no rate to show, so that part is left out of the text.
        if (ticks > 0) text += ", " + FrameRateText(ticks, host.TicksPerSecond()) + " fps";
        static const char* const kFieldOrders[] = {"Progressive", "Upper First", "Lower First"};
        const int32_t field = store.Value<int32_t>("CRVNVideoFieldType");
        // A value outside the three known orders is dropped instead of indexing past the names.
        if (field >= 0 && field <= 2) text += std::string(", ") + kFieldOrders[field];
        video = qelcore::string::Std8ToUTF16String(text);
    }
    const std::u16string audio =
        host.Export().summaryAudioText
            ? *host.Export().summaryAudioText
            : qelcore::string::Std8ToUTF16String(std::to_string(store.Value<int32_t>("CRVNAudioRatePerSecond")) +
                                                 " Hz");
    WriteText(videoText, video);
    WriteText(audioText, audio);
}

}  // namespace hostsim
