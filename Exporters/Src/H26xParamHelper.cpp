// The H.26x parameter set: adding it, post-processing it, and the lists other steps rebuild.
#include "H26xParamHelper.h"

#include "H264LevelConstraint.h"
#include "ParamIDs.h"
#include "ParamUtils.h"

#include "qelcore/DebugDatabase.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ColorManagementSuite.h"
#include "sdk/ExportStdParamSuite.h"

#include <mutex>

namespace {

constexpr char kBasicVideoGroup[] = "CRVNBasicVideoGroup";
constexpr char kVideoTabGroup[] = "CRVNVideoTabGroup";
constexpr char kEncodingSettingsGroup[] = "CRVNMPEGVideoEncodingSettingsGroup";
constexpr char kMasteringDisplayGroup[] = "CRVNMPEGGroupMasteringDisplayGroup";
constexpr char kContentLightLevelsGroup[] = "CRVNBMPEGVideoContentLightLevelsGroup";

// Adjacent string literals join at compile time, so the prefix and the text after it form one
// display key. The macro is undefined again at the end, which keeps it local.
#define H26X "$$$/Tavrel/Exporters/H26xParamHelper/"
constexpr char kEncodingSettingsName[] = H26X "CRVNMPEGVideoEncodingSettingsName=Encoding Settings";
constexpr char kMasteringDisplayName[] = H26X "CRVNMPEGVideoMasteringDisplayName=Mastering Display Color Volume";
constexpr char kContentLightLevelsName[] = H26X "CRVNBMPEGVideoContentLightLevelsName=Content Light Levels";

constexpr int32_t kTVStandardValues[] = {0, 1};
const char* const kTVStandardNames[] = {H26X "MPEGTVStandardNTSC=NTSC", H26X "MPEGTVStandardPAL=PAL"};
constexpr int32_t kPrimariesValues[] = {0, 1, 2};
const char* const kPrimariesNames[] = {H26X "HDR10/MasterDisplayRec709=Rec709", H26X "HDR10/MasterDisplaykP3D65=P3D65",
                                       H26X "HDR10/MasterDisplayRec2020=Rec2020"};
// The values skip 1, so a stored value is not a list position: VBR is value 2 at position 1.
constexpr int32_t kBitrateEncodingValues[] = {0, 2};
const char* const kBitrateEncodingNames[] = {
    "$$$/Tavrel/MediaLayer/ExporterHost/Exporter/VideoBitrateEncoding/CBR=CBR",
    "$$$/Tavrel/MediaLayer/ExporterHost/Exporter/VideoBitrateEncoding/VBR1Pass=VBR, 1 pass"};
// 0 is hardware and 1 is software, in the order of the keys below. Other code here writes 1
// directly to force software.
constexpr int32_t kPerformanceValues[] = {0, 1};
// The performance list's keys, copied when the library is loaded.
const char* const kPerformanceKeys[] = {H26X "CRVNMPEGVideoEncodingHardware=Hardware Encoding",
                                        H26X "CRVNMPEGVideoEncodingSoftware=Software Encoding"};

constexpr int64_t kDefaultFrameDuration = qelmediatypes::kFrameDuration2997;
constexpr uint32_t kMP4 = 0x4D503420;                   // 'MP4 '
constexpr uint32_t kSTD = 0x53544420;                   // 'STD '
constexpr uint32_t kAVC1 = 0x61766331;                  // 'avc1'

// An entry counts as true only when its text is exactly "true"; other spellings, such as "1",
// count as false. The default applies when the database has no entry.
bool DebugTrue(const char* key, bool defaultValue) {
    return qelcore::debug::DebugDatabase::Get().GetEntry(key, defaultValue ? "true" : "false") == "true";
}

}  // namespace

H26xParamHelper::H26xParamHelper(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                                 const zpExportInfoSuite* exportInfoSuite, const zpExporterUtilitySuite* utilitySuite,
                                 const zpExportStdParamSuite* stdParamSuite, const zpColorManagementSuite* colorSuite,
                                 const zpMemoryManagerSuite* memorySuite, uint32_t kind, bool colorManagementSupported,
                                 bool hwEncodingAllowed)
    : ParamSuiteHelper(exporterID, paramSuite),
      mExportInfoSuite(exportInfoSuite),
      mStdParamSuite(stdParamSuite),
      mColorSuite(colorSuite),
      mUtilitySuite(utilitySuite),
      mMemorySuite(memorySuite),
      mMultiGroupIndex(multiGroupIndex),
      mKind(kind),
      mColorManagementSupported(colorManagementSupported),
      mHWEncodingAllowed(hwEncodingAllowed) {}

H26xParamHelper::~H26xParamHelper() = default;

// The value field is read as an int32_t without a type check here, so the identifier must name an
// integer parameter. Four-character codes come back signed and are cast to uint32_t before they
// are compared.
int32_t H26xParamHelper::GetInt(const char* identifier) const {
    return ParamFieldValue<int32_t>(Read(identifier, 0).value);
}

double H26xParamHelper::GetDouble(const char* identifier) const {
    return ParamFieldValue<double>(Read(identifier, 0).value);
}

int64_t H26xParamHelper::GetInt64(const char* identifier) const {
    return ParamFieldValue<int64_t>(Read(identifier, 0).value);
}

// The record is read first and written back whole, so that its other fields stay as the host holds
// them.
void H26xParamHelper::SetDouble(const char* identifier, double value) {
    ParamValueRecord record = Read(identifier, 0);
    SetParamFieldValue(record.value, value);
    Write(identifier, record, 0);
}

void H26xParamHelper::SetHidden(const char* identifier, bool hidden) {
    SetParamFlag(mParamSuite, mExporterID, 0, 0, identifier, ParamFlag::Hidden, hidden);
}

// Serves parameters that AddEncodingSettingsParams() created in the encoding settings group. When
// the suite or its entry is absent, the parameter stays in that group.
void H26xParamHelper::MoveToBasicGroup(const char* identifier) {
    if (mParamSuite && mParamSuite->MoveParamToGroup)
        mParamSuite->MoveParamToGroup(mExporterID, 0, identifier, kBasicVideoGroup, kEncodingSettingsGroup);
}

// Creates the parameters with their defaults; names, lists and most ranges follow in
// PostProcessParams(). The result is 0 whatever the host calls return, so it tells a caller
// nothing about a failed add.
int32_t H26xParamHelper::AddParams() {
    AddIntParam(kH26xTVStandardParam, 0, kBasicVideoGroup, 0);
    // 0 is NTSC, which fits the 29.97 default frame duration stored next.
    SetIntParamValue(kH26xTVStandardParam, 0, 0);
    SetInt64ParamValue(kVideoFPSParam, kDefaultFrameDuration, 0);
    // This creates the encoding settings group, so it has to run before the multiplexer parameters
    // below are added to it.
    AddEncodingSettingsParams();
    if (mStdParamSuite && mStdParamSuite->AddStandardParams) mStdParamSuite->AddStandardParams(mExporterID, 4);
    SetDouble(kTargetBitrateParam, 10.0);
    SetDouble(kMaxBitrateParam, 12.0);
    SetHidden(kBitrateLevelParam, true);
    // The codes are stored in signed parameters. Their first byte is below 0x80, so the cast keeps
    // them positive and casting back yields the same code.
    AddIntParam(kH26xMultiplexerParam, int32_t(kMP4), kEncodingSettingsGroup, 0);
    AddIntParam(kH26xMuxStreamCompatibilityParam, int32_t(kSTD), kEncodingSettingsGroup, 0);
    SetHidden(kH26xMultiplexerParam, true);
    SetHidden(kH26xMuxStreamCompatibilityParam, true);
    SetH26xParamsHidden(true);
    FilterFrameRateList(10.0f);
    SetHidden(kMinBitrateParam, true);
    return 0;
}

// Each group is added before the parameters that name it as their parent. The defaults are chosen
// to be valid in the lists and ranges that post-processing sets later, for instance 1000 within
// 100 to 4000.
void H26xParamHelper::AddEncodingSettingsParams() {
    AddParamGroup(kEncodingSettingsGroup, kVideoTabGroup, kEncodingSettingsName, 0, 0, 0, 0);
    AddIntParam(kH26xPerformanceParam, 1, kEncodingSettingsGroup, 0);
    // -1 is neither of the performance values 0 and 1, so it cannot be mistaken for one of them.
    AddIntParam(kH26xPerformanceUserSelectedParam, -1, kBasicVideoGroup, 0);
    // Profile value 1 is Main, and the level value 100 below is Unrestricted.
    AddIntParam(kH26xProfileParam, 1, kEncodingSettingsGroup, 0);
    AddIntParam(kH26xLevelParam, 100, kEncodingSettingsGroup, 0);
    AddIntParam(kH26xEncoderNameParam, 0, kEncodingSettingsGroup, 0);
    SetHidden(kH26xEncoderNameParam, true);
    AddIntParam(kH26xTierParam, 0, kEncodingSettingsGroup, 0);
    SetHidden(kH26xTierParam, true);
    AddBoolParam(kH26xRec2020Param, false, kEncodingSettingsGroup, 0);
    AddBoolParam(kH26xHDRParam, false, kEncodingSettingsGroup, 0);
    // With colour management the two switches are still added, only hidden, because
    // PostProcessParams() names and describes them in both cases. The export colour space
    // parameter is shown there in their place.
    if (mColorManagementSupported) {
        SetHidden(kH26xRec2020Param, true);
        SetHidden(kH26xHDRParam, true);
    }
    AddBoolParam(kH26xHDR10Param, false, kEncodingSettingsGroup, 0);

    AddParamGroup(kMasteringDisplayGroup, kVideoTabGroup, kMasteringDisplayName, 0, 0, 0, 0);
    AddIntParam(kH26xMasterPrimariesParam, 1, kMasteringDisplayGroup, 0);
    // This record is built by hand so that the floating-point range goes in together with the
    // default: 0.005 within 0.0005 to 0.05.
    NewParamRecord luminanceMin = MakeNewParamRecord(kH26xMasterLuminanceMinParam, kParamTypeFloat, 0);
    SetParamFieldValue(luminanceMin.value.minimum, 0.0005);
    SetParamFieldValue(luminanceMin.value.maximum, 0.05);
    SetParamFieldValue(luminanceMin.value.value, 0.005);
    if (mParamSuite && mParamSuite->AddParam) mParamSuite->AddParam(mExporterID, 0, kMasteringDisplayGroup, &luminanceMin);
    AddIntParam(kH26xMasterLuminanceMaxParam, 1000, kMasteringDisplayGroup, 0);

    AddParamGroup(kContentLightLevelsGroup, kVideoTabGroup, kContentLightLevelsName, 0, 0, 0, 0);
    AddIntParam(kH26xMaxCLLParam, 1000, kContentLightLevelsGroup, 0);
    AddIntParam(kH26xMaxFALLParam, 200, kContentLightLevelsGroup, 0);
}

// Gives the parameters from AddParams() their texts, lists and ranges, then sets visibility and
// grouping from what this helper supports. It must run after the parameters exist. Stored values
// are mostly kept, but the frame rate may be snapped, the colour space reset and the performance
// forced to software.
void H26xParamHelper::PostProcessParams() {
    // Profile, level and HDR10.
    SetParamName(kH26xProfileParam, "$$$/Tavrel/Exporters/CRVNVideoMPEGProfile=Profile", 0);
    SetParamName(kH26xLevelParam, "$$$/Tavrel/Exporters/CRVNVideoMPEGProfileLevel=Level", 0);
    std::u16string text = LocalizedText(
        "$$$/Tavrel/Exporters/CRVNVideoMPEGProfileDesc=Constrains the bitrate range and controls other properties "
        "such as compression algorithm and chroma format.");
    SetParamDescription(kH26xProfileParam, text, 0);
    text = LocalizedText(
        "$$$/Tavrel/Exporters/CRVNVideoMPEGProfileLevelDesc=Constrains encoding parameters such as bit rate range "
        "and maximum frame size.");
    SetParamDescription(kH26xLevelParam, text, 0);
    // Values and names come from the tables H264LevelConstraint itself searches, so a choice from
    // either list has a row there.
    SetIntParamValueList(kH26xProfileParam, H264LevelConstraint::kProfileCount, H264LevelConstraint::kProfileValues,
                         H264LevelConstraint::kProfileNames);
    SetIntParamValueList(kH26xLevelParam, H264LevelConstraint::kLevelCount, H264LevelConstraint::kLevelValues,
                         H264LevelConstraint::kLevelNames);
    SetParamName(kH26xHDR10Param, "$$$/Tavrel/Exporters/ExporterMPEG4/CRVNMPEGVideoHDR10=Include HDR10 Metadata", 0);
    text = LocalizedText(
        "$$$/Tavrel/MediaLayer/ExporterHost/ExporterMPEG4/kHDR10ParamDescription=Select to add HDR10 metadata");
    SetParamDescription(kH26xHDR10Param, text, 0);
    SetParamName(kH26xMasterPrimariesParam,
                 "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MasterDisplayPrimaries=Color Primaries", 0);
    SetParamName(kH26xMasterLuminanceMinParam,
                 "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MasterDisplayLuminanceMin=Luminance Min(cd/m^2)", 0);
    SetParamName(kH26xMasterLuminanceMaxParam,
                 "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MasterDisplayLuminanceMax=Luminance Max(cd/m^2)", 0);
    SetParamName(kH26xMaxCLLParam, "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MaxContentLightLevelName=Maximum(cd/m^2)",
                 0);
    SetParamName(kH26xMaxFALLParam,
                 "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MaxFrameAvgLightLevelName=Average(cd/m^2)", 0);
    text = LocalizedText(
        "$$$/Tavrel/Exporters/CRVNMPEGVideoHDR10MasterDisplayPrimariesDesc=The Color Gamut of the display used "
        "while mastering");
    SetParamDescription(kH26xMasterPrimariesParam, text, 0);
    SetIntParamValueList(kH26xMasterPrimariesParam, 3, kPrimariesValues, kPrimariesNames);
    SetIntParamRange(kH26xMasterLuminanceMaxParam, 100, 4000, 0);
    SetFloatParamRange(kH26xMasterLuminanceMinParam, 0.0005, 0.05, 0);
    SetIntParamRange(kH26xMaxCLLParam, 100, 4000, 0);
    SetIntParamRange(kH26xMaxFALLParam, 20, 4000, 0);
    // These five are disabled whatever kH26xHDR10Param holds, since its value is not read here.
    // Code that enables them for a project with HDR10 on has to run after this method.
    for (const char* id : {kH26xMasterPrimariesParam, kH26xMasterLuminanceMinParam, kH26xMasterLuminanceMaxParam,
                           kH26xMaxCLLParam, kH26xMaxFALLParam})
        SetParamDisabled(id, true, 0);

    // TV standard and the colour switches.
    SetParamName(kH26xTVStandardParam, H26X "MPEGTVStandard=TV Standard", 0);
    text = LocalizedText(H26X
                         "MPEGTVStandardDescription=The video format. USA and Japan use NTSC, Europe and Asia use PAL.");
    SetParamDescription(kH26xTVStandardParam, text, 0);
    SetIntParamValueList(kH26xTVStandardParam, 2, kTVStandardValues, kTVStandardNames);
    // The parameter holds a frame duration, as AddParams() stores it, so it is converted to a rate
    // before it is compared with the list.
    SnapFrameRateToList(FrameRate(GetInt64(kVideoFPSParam)));
    SetParamName(kH26xRec2020Param, H26X "H26xColorPrimaries=Rec. 2020 Color Primaries", 0);
    text = LocalizedText(
        "$$$/Tavrel/MediaLayer/ExporterHost/H26xParamHelper/H26x/kRec2020ParamDescription=Select the High 10 "
        "Profile to make the Rec. 2020 export option available");
    SetParamDescription(kH26xRec2020Param, text, 0);
    SetParamName(kH26xHDRParam, H26X "H26xHDR=High Dynamic Range", 0);
    text = LocalizedText(
        "$$$/Tavrel/MediaLayer/ExporterHost/H26xParamHelper/H26x/kHDRParamDescription=Select the High 10 Profile "
        "and Rec. 2020 to make the HDR export option available");
    SetParamDescription(kH26xHDRParam, text, 0);

    // Encoding performance and grouping.
    SetHidden(kH26xPerformanceUserSelectedParam, true);
    SetParamName(kEncodingSettingsGroup, kEncodingSettingsName, 0);
    SetParamName(kH26xPerformanceParam, H26X "CRVNMPEGVideoEncodingPerformanceName=Performance", 0);
    SetIntParamValueList(kH26xPerformanceParam, 2, kPerformanceValues, kPerformanceKeys);
    MoveToBasicGroup(kH26xProfileParam);
    MoveToBasicGroup(kH26xLevelParam);
    MoveToBasicGroup(kH26xTierParam);
    // Without colour management the two switches are moved next to the profile. With it they stay
    // behind, hidden, and the colour space parameters are shown.
    if (!mColorManagementSupported) {
        MoveToBasicGroup(kH26xRec2020Param);
        MoveToBasicGroup(kH26xHDRParam);
    } else {
        SetHidden(kExportColorSpaceParam, false);
        SetHidden(kGraphicsWhiteLuminanceParam, false);
        // This comes after the parameter is made visible because it may hide it again. In the
        // opposite order a colour space list without its last entry would be shown.
        SetExportColorSpaceList();
    }
    MoveToBasicGroup(kH26xHDR10Param);
    // A stored hardware choice is replaced by 1, software, and the control is disabled and hidden.
    // This happens before UpdateEncodingPerformance(), so that step finds the forced value already
    // in place.
    if (!IsHWEncodingAvailable()) {
        text = LocalizedText(H26X
                             "CRVNMPEGVideoEncodingHWNotAvailableDescription=Hardware Encoding is unavailable. Please "
                             "make sure this system meets hardware and minimum OS requirements for this functionality.");
        SetParamDescription(kH26xPerformanceParam, text, 0);
        SetParamDisabled(kH26xPerformanceParam, true, 0);
        SetIntParamValue(kH26xPerformanceParam, 1, 0);
        SetHidden(kH26xPerformanceParam, true);
    }
    UpdateEncodingPerformance();
}

void H26xParamHelper::SetBitrateEncodingList() {
    // For other kinds the list is left as it is.
    if (mKind != 1) return;
    SetIntParamValueList(kBitrateEncodingParam, 2, kBitrateEncodingValues, kBitrateEncodingNames);
}

// Rebuilds the colour space list from the entries the colour suite can name, then applies the
// codec's restriction. The result is that of entry 3 alone, and 0 without colour management; a
// failure of entries 0 to 2 only leaves them out. If 2 is stored and only entry 3 fails, the list
// holds 0, 1 and 2, the value 2 is written back, the parameter is hidden and the failure is
// returned.
int32_t H26xParamHelper::SetExportColorSpaceList() {
    zpResult pqResult = 0;
    if (mColorManagementSupported) {
        // The value is read before the list is cleared, so that the choice can be restored
        // whatever clearing does to it.
        const int32_t current = GetInt(kExportColorSpaceParam);
        ClearParamList(mParamSuite, mExporterID, 0, kExportColorSpaceParam);
        bool currentOffered = false;
        for (int32_t code = 0; code < 4; ++code) {
            // The buffer is new and zeroed for each entry, so no text of the entry before can
            // remain in it.
            char16_t name[kColorSpaceTextCapacity] = {};
            const zpResult r = ColorSpaceDisplayName(mColorSuite, kH26xExportColorSpaces[code], name);
            if (r == kZpResultSuccess) {
                AddParamListEntry(mParamSuite, mExporterID, 0, kExportColorSpaceParam, MakeParamField(code), name);
                currentOffered = currentOffered || code == current;
            }
            if (code == 3) pqResult = r;
        }
        // A value whose entry could not be named is not written back, as the list no longer offers
        // it.
        if (currentOffered) SetIntParamValue(kExportColorSpaceParam, current, 0);
    }
    // For 'avc1' only profile value 4, High10, leaves the colour space free; with another profile
    // it is set to 0 and disabled. This follows the restore above so that the restored value
    // cannot win. It also applies without colour management, and nothing here enables the
    // parameter again.
    if (GetInt(kH26xProfileParam) != 4 && uint32_t(GetInt(kVideoCodecParam)) == kAVC1) {
        SetIntParamValue(kExportColorSpaceParam, 0, 0);
        SetParamDisabled(kExportColorSpaceParam, true, 0);
    }
    if (mColorManagementSupported && pqResult != kZpResultSuccess) SetHidden(kExportColorSpaceParam, true);
    return mColorManagementSupported ? pqResult : 0;
}

// With simulation on, the argument is ignored and the second setting decides, true unless set
// otherwise. With simulation off, the argument is returned unchanged.
bool H26xParamHelper::ApplySimulatedHWEncoding(bool available) {
    if (DebugTrue("QEL.UI.SimulateHWEnc", false)) return DebugTrue("QEL.UI.SimulateHWEnc.HWEnabled", true);
    return available;
}

bool H26xParamHelper::IsHWEncodingAvailable() {
    // The probe: the debug settings only. The codec library's hardware encoders are not asked,
    // since this exporter never allows hardware encoding whatever they answer.
    static std::once_flag sOnce;
    static bool sProbe = false;
    // The debug settings are read once per process, by the first helper that asks, and the answer
    // is shared by later ones. Changing a setting afterwards has no effect until a restart.
    // call_once also makes concurrent first calls wait for the one result.
    std::call_once(sOnce, [this] { sProbe = ApplySimulatedHWEncoding(DebugTrue("QEL.HWEncoding.AlwaysEnableHWEncoding", false)); });
    // The permission belongs to each helper, so it is combined outside the shared result; stored
    // inside it, the first helper's permission would decide for all others.
    return sProbe && mHWEncodingAllowed;
}

#undef H26X
