// The exporter's own parameters and groups, and their display names.
#include "Params/DialogParams.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"

#include <iterator>

namespace Wrenfield {

namespace {

// A cell has one slot per kind of number, and AddParamFromDefinition reads the slot that matches
// the row's type. An Int cell in a float row would therefore be read as 0.0, without any error.
constexpr ParamCell Int(int32_t v) { return {v, 0, 0}; }
constexpr ParamCell Float(double v) { return {0, v, 0}; }
constexpr ParamCell kNone{};

// The compiler joins this prefix to the literal after it, so K1 "Loop=Loop" becomes one key with
// the path in front and the display text after the equals sign.
#define K1 "$$$/Tavrel/Exporters/Velquin/"

// The order of the rows matters: SetParamNamesAndGroups pairs row i with entry i of
// kVideoNameKeys. A new or moved row needs the same change there. The boolean rows carry a default
// but no range.
const ParamDefinition kVideoDefinitions[] = {
    {"CRVNVideoBitDepth", kParamTypeInt, 0, Int(0), Int(0), Int(0), 0, 0, "CRVNBasicVideoGroup"},
    {"CRVNKeyframeEvery", kParamTypeInt, kParamFlagOptional, Int(1), Int(999), Int(1), 0, 0, "CRVNAdvancedVideoGroup"},
    {"CRVNExpandStills", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAdvancedVideoGroup"},
    {"CRVNVideoBitrate", kParamTypeFloat, kParamFlagOptional, Float(5.0), Float(144000.0), Float(1000.0), 0, 0,
     "CRVNVideoBitrateGroup"},
    {"CRVNReorderFrames", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAdvancedVideoGroup"},
    {"CRVNForceTCTimebase", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAdvancedVideoGroup"},
    {"CRVNVideoHinterBool", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNVideoHinterGroup"},
    {"CRVNVideoPayloadEncoding", kParamTypeInt, 0, Int(0), Int(2), Int(0), 0, 0, "CRVNVideoHinterGroup"},
    {"CRVNVideoHinterPacketSize", kParamTypeInt, 0, Int(4), Int(1466), Int(1440), 0, 0, "CRVNVideoHinterGroup"},
    {"CRVNVideoHinterPacketDurationLimit", kParamTypeInt, 0, Int(4), Int(9999999), Int(100), 0, 0,
     "CRVNVideoHinterGroup"},
    {"CRVNVideoHinterInterval", kParamTypeInt, 0, Int(0), Int(9999999), Int(1000), 0, 0, "CRVNVideoHinterGroup"},
};

// Single definitions are kept as arrays of one so that they can go through AddParamFromDefinition
// with index 0. This parameter holds the legacy track choice, which
// UpdateAudioChannelConfiguration later overwrites with its marker once the tracks have been
// moved.
const ParamDefinition kTrackLayoutDefinition[] = {
    {"CRVNAudioTrackLayout", kParamTypeInt, 0, Int(0), Int(0), Int(0), 0, 0, "CRVNAudioTrackLayoutGroup"}};

// Paired by position with kAlternatesNameKeys, as the video rows are with their names. The last
// row is text, so it has no range and no default.
const ParamDefinition kAlternatesDefinitions[] = {
    {"CRVNAlternatesLoop", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAlternatesBasicGroup"},
    {"CRVNAlternatesCompressHeader", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAlternatesBasicGroup"},
    {"CRVNAlternatesAutoplay", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAlternatesBasicGroup"},
    {"CRVNAlternatesStreamingBool", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAlternatesBasicGroup"},
    {"CRVNAlternatesHintedMovieType", kParamTypeInt, 0, Int(0), Int(2), Int(0), 0, 0, "CRVNAlternatesBasicGroup"},
    {"CRVNAlternatesAlternateBool", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNAlternatesSettingsGroup"},
    {"CRVNAlternatesConnection", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesLanguage", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesPlatform", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesQuality", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesComputerPower", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesQTVersion", kParamTypeInt, kParamFlagOptional, Int(0), Int(0), Int(0), 0, 0,
     "CRVNAlternatesTargetDetailsGroup"},
    {"CRVNAlternatesServerPath", kParamTypeText, 0, kNone, kNone, kNone, 0, 0, "CRVNAlternatesTargetDetailsGroup"},
};

// This definition and the three alpha ones after it are added only for application type 1.
const ParamDefinition kGrayDefinition[] = {
    {"CRVNVideoBitDepth8BitGray", kParamTypeBool, 0, kNone, kNone, Int(0), 1, 0, "CRVNBasicVideoGroup"}};
const ParamDefinition kAlphaTypeDefinition[] = {
    {"CRVNVideoAlphaType", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNBasicVideoGroup"}};
// The maximum 16777215 is 0xFFFFFF, the largest value that fits in 24 bits.
const ParamDefinition kMatteColorDefinition[] = {
    {"CRVNVideoAlphaMatteColor", kParamTypeInt, 0, Int(0), Int(16777215), Int(0), 0, 0, "CRVNBasicVideoGroup"}};
const ParamDefinition kAlphaInvertDefinition[] = {
    {"CRVNVideoAlphaInvert", kParamTypeBool, 0, kNone, kNone, Int(0), 0, 0, "CRVNBasicVideoGroup"}};
// Added for every application type except 1, which gets the gray and alpha parameters instead.
const ParamDefinition kMonoDiscreteDefinition[] = {
    {"CRVNAudioStreamMonoDiscrete", kParamTypeInt, 0, Int(0), Int(4), Int(0), 0, 0,
     "CRVNAudioChannelConfigurationGroup"}};
// MakeChannelLayout interprets the value together with the channel count: 4 gives the SMPTE layout
// for eight channels but the legacy 5.1 layout for six.
const ParamDefinition kChannelLayoutDefinition[] = {
    {"CRVNChannelLayout", kParamTypeInt, 0, Int(0), Int(4), Int(0), 0, 0, "CRVNChannelLayoutGroup"}};
const ParamDefinition kAudioBitrateDefinition[] = {
    {"CRVNAudioBitrate", kParamTypeInt, 0, Int(0), Int(3), Int(0), 0, 0, "CRVNAudioBitrateGroup"}};

// A parent has to stand above its children, since the rows are added from top to bottom; the
// Alternates tab comes before its three groups for this reason. The video and audio tab groups are
// not rows here and are expected from another step.
struct GroupRow {
    const char* group;
    const char* parent;  // null: the top level
    const char* nameKey;
};

// The exporter's groups in the order they are added and named.
const GroupRow kGroups[] = {
    {"CRVNAdvancedVideoGroup", "CRVNVideoTabGroup", K1 "AdvancedSettings=Advanced Settings"},
    {"CRVNVideoBitrateGroup", "CRVNVideoTabGroup", K1 "BitrateSettings=Bitrate Settings"},
    {"CRVNVideoHinterGroup", "CRVNVideoTabGroup", K1 "VideoHinter=Video Hinter Track Settings"},
    {"CRVNAlternatesTabGroup", nullptr, K1 "AlternatesTab=Alternates"},
    {"CRVNAlternatesBasicGroup", "CRVNAlternatesTabGroup", K1 "BasicSettings=Basic Parameters"},
    {"CRVNAlternatesSettingsGroup", "CRVNAlternatesTabGroup", K1 "AlternateSettings=Alternate Settings"},
    {"CRVNAlternatesTargetDetailsGroup", "CRVNAlternatesTabGroup", K1 "AlternateDetails=Alternate Details"},
    {"CRVNAudioTrackLayoutGroup", "CRVNAudioTabGroup", K1 "AudioTrackLayout=Audio Track Layout"},
    {"CRVNChannelLayoutGroup", "CRVNAudioTabGroup", K1 "AudioTrackChannelLayout=Channel Layout"},
    {"CRVNAudioBitrateGroup", "CRVNAudioTabGroup", K1 "BitrateSettings=Bitrate Settings"},
};
// Covers the indexes 0 to 7. The two rows after them have their own add functions, because an
// existing set may lack them.
constexpr size_t kLegacyGroupCount = 8;    // up to the track-layout group
// These two are positions in kGroups, so inserting or moving a row means changing them as well.
constexpr size_t kChannelLayoutGroup = 8;
constexpr size_t kAudioBitrateGroup = 9;

// Names in the order of the two definition arrays.
const char* const kVideoNameKeys[] = {
    K1 "BitDepth=Depth",
    K1 "KeyframeIntervalNew=Key frame every (frames):",
    K1 "OptimizeStills=Optimize Stills",
    K1 "BitrateNew=Limit data rate to (kbps):",
    K1 "FrameReordering=Frame Reordering",
    K1 "ForceTimecode=Force Timecode track to 25/29.97 fps",
    K1 "VideoHinterBool=Video Hinter Track",
    K1 "VideoPayloadEncoding=Payload Encoding:",
    K1 "VideoHinterPacketSize=Packet Size Limit (bytes):",
    K1 "VideoHinterPacketDurationLimit=Packet Duration Limit (bytes):",
    K1 "VideoHinterInterval=Interval (ms):",
};
const char* const kAlternatesNameKeys[] = {
    K1 "Loop=Loop",
    K1 "CompressMovieHeader=Compress Movie Header",
    K1 "Autoplay=Autoplay",
    K1 "ForStreamingServer=For Streaming Server",
    K1 "HintMovieType=Hint Movie",
    K1 "AlternateMovie=Alternate Movie",
    K1 "OptionalConnection=Connection:",
    K1 "OptionalLanguage=Language:",
    K1 "OptionalPlatform=Platform:",
    K1 "OptionalQuality=Quality:",
    K1 "OptionalComputerPower=Computer Power:",
    K1 "OptionalQuickTimeVersion=QuickTime Version:",
    K1 "OptionalServerPath=Server Path:",
};
// The asserts catch a missing or extra name at compile time, but not two names in the wrong order.
static_assert(std::size(kVideoNameKeys) == std::size(kVideoDefinitions));
static_assert(std::size(kAlternatesNameKeys) == std::size(kAlternatesDefinitions));

constexpr char kChannelLayoutKey[] = "$$$/Tavrel/MediaLayer/ExporterHost/Exporter/ChannelLayout=Channel Layout";
constexpr char kBitDepthDescriptionKey[] =
    K1 "VideoBitDepth=Precision of each color and alpha channel in the video, in bits per channel (bpc). For some "
       "codecs, also specifies whether to include alpha channel.";
// One description text for all five levels, one per line. The numbers must agree with the range 1
// to 5 that SetParamNamesAndGroups sets for this codec.
constexpr char kCineFormQualityKey[] =
    K1 "VideoQualityCineformCodec=1 - Low\n2 - Medium\n3 - High\n4 - Film Scan\n5 - Film Scan 2";

#undef K1

// The localised name is held in a local so that the pointer from c_str() stays valid during the
// host call. Without a suite or its function the group is left out without an error.
void AddGroup(const zpExportParamSuite* suite, uint32_t exporterID, const GroupRow& row) {
    if (!suite || !suite->AddParamGroup) return;
    const std::u16string name = LocalizedText(row.nameKey);
    suite->AddParamGroup(exporterID, 0, row.parent, row.group, name.c_str(), 0, 0, 0);
}

}  // namespace

// Turns one table row into a host record and adds it under the row's parent group. The index is
// not checked against the table, so callers must stay within its size.
void Wrenfield::AddParamFromDefinition(const zpExportParamSuite* paramSuite, uint32_t exporterID, int32_t index,
                                       const ParamDefinition* definitions) {
    const ParamDefinition& d = definitions[index];
    NewParamRecord record = MakeNewParamRecord(d.identifier, d.type, 0);
    record.flags = d.flags;
    record.value.disabled = d.disabled;
    record.value.hidden = d.hidden;
    ParamValueRecord& v = record.value;
    // The type decides which slot of the cells is read and how wide the stored value is. Booleans
    // get only a value, because a range has no meaning for them.
    switch (d.type) {
    case kParamTypeBool:
        SetParamFieldValue(v.value, d.defaultValue.i);
        break;
    case kParamTypeInt:
        SetParamFieldValue(v.minimum, d.minimum.i);
        SetParamFieldValue(v.maximum, d.maximum.i);
        SetParamFieldValue(v.value, d.defaultValue.i);
        break;
    case kParamTypeFloat:
        SetParamFieldValue(v.minimum, d.minimum.d);
        SetParamFieldValue(v.maximum, d.maximum.d);
        SetParamFieldValue(v.value, d.defaultValue.d);
        break;
    case kParamTypeInt64:
    case kParamTypeTime:
        SetParamFieldValue(v.minimum, d.minimum.l);
        SetParamFieldValue(v.maximum, d.maximum.l);
        SetParamFieldValue(v.value, d.defaultValue.l);
        break;
    default:  // text: no range and no default
        break;
    }
    if (paramSuite && paramSuite->AddParam) paramSuite->AddParam(exporterID, 0, d.parentGroup, &record);
}

// Groups are added before parameters, because each definition names the group it belongs to. The
// channel layout and bitrate groups bring their own parameter with them, so neither appears in the
// loops below.
void Wrenfield::AddLegacyParamGroups(uint32_t exporterID) {
    for (size_t g = 0; g < kLegacyGroupCount; ++g) AddGroup(mExportParamSuite, exporterID, kGroups[g]);
    AddChannelLayoutGroup(mExportParamSuite, exporterID);
    AddAudioBitrateGroup(exporterID);
    for (int32_t i = 0; i < int32_t(std::size(kVideoDefinitions)); ++i)
        AddParamFromDefinition(mExportParamSuite, exporterID, i, kVideoDefinitions);
    AddParamFromDefinition(mExportParamSuite, exporterID, 0, kTrackLayoutDefinition);
    for (int32_t i = 0; i < int32_t(std::size(kAlternatesDefinitions)); ++i)
        AddParamFromDefinition(mExportParamSuite, exporterID, i, kAlternatesDefinitions);
    // The two branches exclude each other, and SetParamNamesAndGroups relies on that: it names the
    // mono-discrete parameter only outside application type 1.
    if (KMX::GetApplicationType() == 1) {
        for (const ParamDefinition* d :
             {kGrayDefinition, kAlphaTypeDefinition, kMatteColorDefinition, kAlphaInvertDefinition})
            AddParamFromDefinition(mExportParamSuite, exporterID, 0, d);
    } else {
        AddParamFromDefinition(mExportParamSuite, exporterID, 0, kMonoDiscreteDefinition);
    }
}

// Adds the group and its parameter only if the parameter can't be read yet. Both the default and
// the post-processing selector can therefore call it, and an existing choice is kept.
void Wrenfield::AddChannelLayoutGroup(const zpExportParamSuite* paramSuite, uint32_t exporterID) {
    zpResult r = kZpResultSuccess;
    ReadParamRecord(paramSuite, exporterID, 0, "CRVNChannelLayout", &r);
    if (r == kZpResultSuccess) return;
    AddGroup(paramSuite, exporterID, kGroups[kChannelLayoutGroup]);
    AddParamFromDefinition(paramSuite, exporterID, 0, kChannelLayoutDefinition);
}

void Wrenfield::AddAudioBitrateGroup(uint32_t exporterID) {
    zpResult r = kZpResultSuccess;
    ReadParamRecord(mExportParamSuite, exporterID, 0, "CRVNAudioBitrateGroup", &r);
    if (r != kZpResultSuccess) {
        AddGroup(mExportParamSuite, exporterID, kGroups[kAudioBitrateGroup]);
        AddParamFromDefinition(mExportParamSuite, exporterID, 0, kAudioBitrateDefinition);
    }
    // The list is refilled on every call, whether or not the group had to be added just now.
    UpdateAudioBitrateList(exporterID, nullptr);
}

// Refreshes texts, codec lists and a few states on a set whose parameters have been added. It runs
// for new and for stored sets alike, so texts saved with an old set are replaced by those of the
// current language tables.
int32_t Wrenfield::SetParamNamesAndGroups(uint32_t exporterID) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    for (const char* button : {"CRVNCodecPrefs", "CRVNAudioCodecPrefsButton", "CRVNVideoCodecPrefsButton"})
        SetParamHidden(exporterID, button, true);

    // The source's channel type for the host's standard parameters; with an audio codec at most stereo.
    int32_t answer[2] = {0, 0};
    if (mExportInfoSuite && mExportInfoSuite->GetExportSourceInfo)
        mExportInfoSuite->GetExportSourceInfo(exporterID, 8, answer);
    int32_t channelType = answer[1];
    if (GetAudioCodec(exporterID) != 0 && channelType > 2) channelType = 2;
    if (mExportStdParamSuite && mExportStdParamSuite->SetSourceChannelType)
        mExportStdParamSuite->SetSourceChannelType(exporterID, channelType);

    // The CineForm range applies only if the codec is both available and chosen. The record is
    // read, changed and written back, so the stored quality and the other fields are kept while
    // the limits become 1 and 5.
    if (Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 5) &&
        GetVideoCodecParam(exporterID) == FourCC("CFHD")) {
        ParamValueRecord quality = params.Read("CRVNVideoQuality", 0);
        SetParamFieldValue(quality.minimum, int32_t(1));
        SetParamFieldValue(quality.maximum, int32_t(5));
        params.Write("CRVNVideoQuality", quality, 0);
        std::u16string text = LocalizedText(kCineFormQualityKey);
        params.SetParamDescription("CRVNVideoQuality", text, 0);
    }

    // This loop depends on the definitions and their names being in the same order.
    for (size_t i = 0; i < std::size(kVideoDefinitions); ++i)
        params.SetParamName(kVideoDefinitions[i].identifier, kVideoNameKeys[i], 0);
    // The key is written out in full because K1 is no longer defined at this point.
    params.SetParamName("CRVNAudioTrackLayout", "$$$/Tavrel/Exporters/Velquin/Parameter/AudioTrackLayout=Audio Track Layout", 0);
    params.SetParamName("CRVNChannelLayout", kChannelLayoutKey, 0);
    // Follows the same test as AddLegacyParamGroups, since this parameter does not exist for
    // application type 1. It shares its display text with the channel layout parameter.
    if (KMX::GetApplicationType() != 1) {
        params.SetParamName("CRVNAudioStreamMonoDiscrete", kChannelLayoutKey, 0);
        UpdateMonoDiscreteEnabled(exporterID);
    }
    for (size_t i = 0; i < std::size(kAlternatesDefinitions); ++i)
        params.SetParamName(kAlternatesDefinitions[i].identifier, kAlternatesNameKeys[i], 0);
    // PostProcessParams has no list calls of its own for the codecs and depends on these two.
    FillVideoCodecList(exporterID);
    FillAudioCodecList(exporterID);
    // Runs over the indexes 0 to 8. The audio bitrate group at index 9 is not renamed here and
    // keeps the name it was given when it was added.
    for (size_t g = 0; g <= kChannelLayoutGroup; ++g) params.SetParamName(kGroups[g].group, kGroups[g].nameKey, 0);
    DNxSetParamNames(exporterID);
    std::u16string description = LocalizedText(kBitDepthDescriptionKey);
    params.SetParamDescription("CRVNVideoBitDepth", description, 0);
    const uint32_t codec = GetVideoCodecParam(exporterID);
    // The bitrate encoding list belongs to the H.26x parameters, so it is left alone for other
    // codecs.
    if (IsH26xCodec(codec)) H26xSetBitrateEncodingList(exporterID);
    return 0;
}

}  // namespace Wrenfield
