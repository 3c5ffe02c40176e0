// The parameters of H.264/HEVC output: TV standard, profile and level, encoding performance,
// the Rec. 2020 and HDR switches, HDR10 mastering values and the host's standard bitrate
// parameters, the rules that keep them consistent with the H.264 level limits, and the answers
// the summary, the colour-information query and the encoder set-up ask of them.
//
// A short-lived helper built on the stack for one host call, used on that call's thread only.
// Everything it changes is written to the host at once; the only state of its own is the colour
// codes and the last frame size and duration that passed the level check, which the caller can
// keep for the exporter instance (UseSavedSettings).
#pragma once

#include "H26xSavedSettings.h"
#include "ParamSuiteHelper.h"

#include "sdk/ColorRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct zpExportInfoSuite;
struct zpExporterUtilitySuite;
struct zpExportStdParamSuite;
struct zpColorManagementSuite;
struct zpMemoryManagerSuite;
struct zpStringSuite;

// Parameters of the helper and the host parameters it constrains.
inline constexpr char kH26xTVStandardParam[] = "CRVNMPEGTVStandard";
inline constexpr char kH26xPerformanceParam[] = "CRVNMPEGVideoEncodingPerformanceParam";
inline constexpr char kH26xPerformanceUserSelectedParam[] = "CRVNMPEGVideoEncodingPerformanceParamUserSelected";
inline constexpr char kH26xProfileParam[] = "CRVNVideoMPEGProfile";
inline constexpr char kH26xLevelParam[] = "CRVNVideoMPEGProfileLevel";
inline constexpr char kH26xEncoderNameParam[] = "CRVNMPEGVideoEncoderNameParam";
inline constexpr char kH26xTierParam[] = "CRVN_H26x_Tier";
inline constexpr char kH26xRec2020Param[] = "CRVNH26xColorPrimariesParam";
inline constexpr char kH26xHDRParam[] = "CRVNH26xHDRParam";
inline constexpr char kH26xHDR10Param[] = "CRVN_VIDEO_HDR10";
inline constexpr char kH26xMasterPrimariesParam[] = "CRVNMPEGVideoHDR10MasterDisplayPrimaries";
inline constexpr char kH26xMasterLuminanceMinParam[] = "CRVNMPEGVideoHDR10MasterDisplayLuminanceMin";
inline constexpr char kH26xMasterLuminanceMaxParam[] = "CRVNMPEGVideoHDR10MasterDisplayLuminanceMax";
inline constexpr char kH26xMaxCLLParam[] = "CRVNMPEGVideoHDR10MaxContentLightLevel";
inline constexpr char kH26xMaxFALLParam[] = "CRVNMPEGVideoHDR10MaxFrameAvgLightLevel";
inline constexpr char kH26xMultiplexerParam[] = "CRVNMPEGMultiplexer";
inline constexpr char kH26xMuxStreamCompatibilityParam[] = "CRVNMPEGMuxStreamCompatibility";
inline constexpr char kBitrateEncodingParam[] = "CRVNVideoBitrateEncoding";
inline constexpr char kTargetBitrateParam[] = "CRVNVideoTargetBitrate";
inline constexpr char kMaxBitrateParam[] = "CRVNVideoMaxBitrate";
inline constexpr char kMinBitrateParam[] = "CRVNVideoMinBitrate";
inline constexpr char kBitrateLevelParam[] = "CRVNVideoBitrateLevel";
inline constexpr char kExportColorSpaceParam[] = "CRVNExportColorSpace";
inline constexpr char kGraphicsWhiteLuminanceParam[] = "CRVNVideoGraphicsWhiteLuminance";
inline constexpr char kMatchSourceParam[] = "CRVNVideoMatchSource";

// Bits of the 4-byte "CRVNVideoMatchSource" word: what follows the source.
enum H26xMatchSourceBits : uint32_t {
    kMatchFrameSize = 0x1,
    kMatchTVStandard = 0x2,
    kMatchFrameRate = 0x4,
    kMatchAspect = 0x8,
    kMatchFieldType = 0x10,
    kMatchProfile = 0x20,
    kMatchLevel = 0x40,
    kMatchBitrateFactor4 = 0x100,
    kMatchBitrateFactor2_5 = 0x200,
    kMatchBitrateFactor1_2 = 0x400,
};

// Scales a and b together until each lies within its bounds. With `area`, a frame whose area
// already lies between the products of the bounds is left as it is. A size that cannot meet
// both bounds stops after 32 passes with the last size; a pass that would make either side
// smaller than 1 ends the fitting with the size before it.
void FitFrameSizeToRange(int32_t& a, int32_t aMin, int32_t aMax, int32_t& b, int32_t bMin, int32_t bMax, bool area);

// The number as text in the user's locale; with `fixed`, with exactly `decimals` decimals.
void FormatFixedNumber(std::u16string& out, double value, bool fixed, int decimals);

class H26xParamHelper : public ParamSuiteHelper {
public:
    H26xParamHelper(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                    const zpExportInfoSuite* exportInfoSuite, const zpExporterUtilitySuite* utilitySuite,
                    const zpExportStdParamSuite* stdParamSuite, const zpColorManagementSuite* colorSuite,
                    const zpMemoryManagerSuite* memorySuite, uint32_t kind, bool colorManagementSupported,
                    bool hwEncodingAllowed);
    ~H26xParamHelper() override;

    // Starts from the saved settings of `saved` and writes every later save there, so that a
    // change refused in a later host call of the instance is put back; without it they last
    // as long as the helper.
    void UseSavedSettings(H26xSavedSettings* saved);

    // The parameter set (selectors 3 and 4).
    int32_t AddParams();
    void AddEncodingSettingsParams();
    void PostProcessParams();
    // {0 CBR, 2 VBR 1 pass}; another value becomes 0.
    void SetBitrateEncodingList();
    // The export colour spaces the host names; the result of the PQ name query (0 without
    // colour management).
    int32_t SetExportColorSpaceList();
    // Always false: hardware encoding is never offered.
    bool IsHWEncodingAvailable();
    bool ApplySimulatedHWEncoding(bool available);

    // The rules (selectors 4 and 5).
    int32_t OnValidateParamChanged(const void* selectorRecord);
    int32_t PostProcessBitrateParams();
    void MatchSourceVideoParams(bool requested);
    void UpdateParamEnableStates();
    void SetH26xParamsHidden(bool hidden);
    void ApplyLevelConstraints(bool useValues);
    void ApplyLevelDefaults(bool apply);
    // True when the change was refused (the warning shown, a raised value put back to the last
    // settings of this exporter instance that passed the check).
    bool ValidateDataRate(const char* changed);
    bool CurrentSettingsExceedLevel(int32_t width, int32_t height, int64_t duration);
    bool SettingsExceedLevel(int32_t width, int32_t height, int64_t duration, int32_t profile, int32_t level,
                             int32_t tvStandard);
    // `changed` null: both sides. True when a size changed.
    bool EnforceEvenFrameSize(const char* changed);
    void SavePrevious();
    void RestorePreviousValue(const char* changed);
    void MatchSourceProfileAndLevel();
    void ApplyMatchSourceBitrate();
    void FilterFrameRateList(float minimumFps);
    void SnapFrameRateToList(double fps);
    void ValidateContentLightLevels();
    void UpdateEncodingPerformance();
    void ValidateHWEncodingForCurrentSettings();
    void OnEncodingRelevantParamChanged(const char* changed);
    bool CanHardwareEncodeCurrentSettings();

    // The queries.
    void GetBitrateSummary(std::u16string& out, const zpStringSuite* stringSuite, bool includeMax);
    void GetParamValueText(std::u16string& out, const char* identifier, const zpStringSuite* stringSuite,
                           uint32_t multiGroupIndex);
    // The H.273 codes of the export colour space; a space outside 0..3 leaves the record alone.
    void GetExportColorimetry(zpSEIColorCodesRec& codes);
    // The mastering display and light levels, whether or not HDR10 is on.
    void GetHDR10Metadata(colorimetry_t& record);
    // The source's start as a frame number at the export rate; 0 when there is none.
    int64_t GetSourceStartFrame();
    bool IsHardwareEncodingSelected();
    // Without colour management the fallback; with it, from the export colour space.
    bool IsHDRTransfer(bool fallback);
    bool IsRec2020Primaries(bool fallback);

private:
    int32_t GetInt(const char* identifier) const;
    double GetDouble(const char* identifier) const;
    int64_t GetInt64(const char* identifier) const;
    void SetDouble(const char* identifier, double value);
    void SetHidden(const char* identifier, bool hidden);
    void MoveToBasicGroup(const char* identifier);
    uint32_t MatchSourceFlags() const;
    void StoreMatchSourceFlags(uint32_t flags);
    int32_t FieldType() const;
    double FrameRate(int64_t duration) const;
    void ShowWarning(const std::u16string& caption, const std::u16string& text);
    void Trace(const std::string& text);

    const zpExportInfoSuite* mExportInfoSuite;
    const zpExportStdParamSuite* mStdParamSuite;
    const zpColorManagementSuite* mColorSuite;
    const zpExporterUtilitySuite* mUtilitySuite;
    const zpMemoryManagerSuite* mMemorySuite;
    zpSEIColorCodesRec mColorCodes{1, 1, 1, 8, 0, 0, 0};
    uint32_t mMultiGroupIndex;
    uint32_t mKind;
    bool mColorManagementSupported;
    bool mHWEncodingAllowed;
    bool mStreamCompatibility1 = true;
    bool mStreamCompatibility2 = true;
    // The last settings that passed the level check (0 = nothing saved), and the instance's
    // copy they are also written to.
    H26xSavedSettings mSaved;
    H26xSavedSettings* mInstanceSaved = nullptr;
};
