// The VR parameters: whether the movie is VR video, its frame layout and fields of view, and
// whether its audio is ambisonic; seeded from the source sequence, kept visible or hidden as
// they apply, and written into the finished movie as spherical-video and spatial-audio boxes.
// Built on the stack for one host call, like every parameter helper.
#pragma once

#include "ParamSuiteHelper.h"

#include <cstdint>
#include <string>

struct zpBasicSuite;
struct zpExportSourceUtilitiesSuite;

namespace Wrenfield {

inline constexpr char kVRGroupParam[] = "CRVNVideoVRGroup";
inline constexpr char kVRDoExportParam[] = "CRVNVideoVRDoExport";
inline constexpr char kVRStereoscopicParam[] = "CRVNVideoVRStereoscopic";  // 0 mono, 1 over/under, 2 side by side
inline constexpr char kVRHFOVParam[] = "CRVNVideoVRHFOV";
inline constexpr char kVRVFOVParam[] = "CRVNVideoVRVFOV";
inline constexpr char kAmbiGroupParam[] = "CRVNAudioAmbiGroup";
inline constexpr char kAmbiDoExportParam[] = "CRVNAudioAmbiDoExport";

// Results of the metadata writers besides 0.
inline constexpr int32_t kVRResultBadFrameLayout = 3;   // the frame layout is none of 0, 1, 2
inline constexpr int32_t kVRResultRewriteFailed = 14;   // the movie could not be read back or rewritten

class VRParamsHelper : public ParamSuiteHelper {
public:
    // Reads the source's VR description through the host's source utilities suite, which it
    // acquires through the basic suite (and, like every direct acquisition here, never gives
    // back). Without either suite the source counts as projection 0 with all values 0.
    VRParamsHelper(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                   const zpBasicSuite* basicSuite, bool ambisonicsAllowed, bool ambisonicSource);
    ~VRParamsHelper() override;

    // Selector 3: the two groups and five parameters, with the source's values.
    void AddParams();
    // Selectors 3 and 4: names, descriptions, the frame-layout list and the field-of-view ranges.
    void PostProcessParams();
    // Selector 5, whatever changed: the visibility rules. Always 0.
    int32_t OnParamChanged(const void* changedParamRecord);
    // Hides or shows the VR switch (written only on change), then the visibility rules.
    void SetVRParamHidden(bool hidden);
    // The VR switch is shown and on.
    bool IsVRExportOn() const;
    void UpdateParamVisibility();

    // After the export: adds what the parameters ask for to the finished movie at moviePath.
    // 0 when done or nothing was asked for, else the first failing writer's result.
    int32_t WriteVRMetadata(const std::u16string& moviePath);
    // 0, kVRResultBadFrameLayout (file untouched) or kVRResultRewriteFailed.
    int32_t WriteSphericalVideoMetadata(const std::u16string& moviePath);
    // 0 or kVRResultRewriteFailed.
    int32_t WriteAmbisonicAudioAtom(const std::u16string& moviePath);

private:
    int32_t ReadInt(const char* identifier) const;
    bool IsHidden(const char* identifier) const;
    void SetHidden(const char* identifier, bool hidden);

    uint32_t mMultiGroupIndex;
    const zpBasicSuite* mBasicSuite;
    const zpExportSourceUtilitiesSuite* mSourceUtilitiesSuite = nullptr;
    int32_t mSourceProjection = 0;
    int32_t mSourceFrameLayout = 0;
    int32_t mSourceHFOV = 0;
    int32_t mSourceVFOV = 0;
    bool mAmbisonicsAllowed;
    bool mAmbisonicSource;
};

}  // namespace Wrenfield
