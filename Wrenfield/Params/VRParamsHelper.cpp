/*
 * Creates the VR and ambisonics parameters from the source's description, keeps their visibility
 * consistent, and turns their final values into metadata boxes in the finished movie. The
 * constructor fetches the source's values, which AddParams alone uses as starting values. From
 * then on the state lives in the host's parameter records: the other methods read it back by
 * identifier, so helpers built for separate calls agree without sharing memory.
 * UpdateParamVisibility is the common last step of adding, changing and hiding, and the writers
 * rely on the values it leaves.
 */
#include "ParamIDs.h"
#include "Params/VRParamsHelper.h"

#include "ParamUtils.h"
#include "Tracks/VRMetadata.h"
#include "qelcore/Trace.h"
#include "sdk/BasicSuite.h"
#include "sdk/ExportSourceUtilitiesSuite.h"

namespace Wrenfield {

namespace {

// Parents of the two groups that AddParams makes. This helper refers to them but does not create
// them.
constexpr char kVideoTabGroup[] = "CRVNVideoTabGroup";
constexpr char kAudioTabGroup[] = "CRVNAudioTabGroup";

constexpr char kVRGroupName[] = "$$$/Tavrel/Exporters/CRVNVideoVRGroupName=VR Video";
constexpr char kVRDoExportName[] = "$$$/Tavrel/Exporters/CRVNVideoVRDoExportName=Video Is VR";
constexpr char kVRDoExportDesc[] = "$$$/Tavrel/Exporters/CRVNVideoVRDoExportDesc=Enable to add VR video metadata.";
constexpr char kVRStereoscopicName[] = "$$$/Tavrel/Exporters/CRVNVideoVRStereoscopicName=Frame Layout";
constexpr char kVRStereoscopicDesc[] =
    "$$$/Tavrel/Exporters/CRVNVideoVRStereoscopicDesc=Describes how mono/stereoscopic imagery is laid out in the frame.";
constexpr char kVRHFOVName[] = "$$$/Tavrel/Exporters/CRVNVideoVRHFOVName=Horizontal Field of View";
constexpr char kVRHFOVDesc[] =
    "$$$/Tavrel/Exporters/CRVNVideoVRHFOVDesc=Number of angular degrees of horizontal view in the video frame.";
constexpr char kVRVFOVName[] = "$$$/Tavrel/Exporters/CRVNVideoVRVFOVName=Vertical Field of View";
constexpr char kVRVFOVDesc[] =
    "$$$/Tavrel/Exporters/CRVNVideoVRVFOVDesc=Number of angular degrees of vertical view in the video frame.";
constexpr char kAmbiGroupName[] = "$$$/Tavrel/Exporters/CRVNAudioAmbiGroupName=Ambisonics";
constexpr char kAmbiDoExportName[] = "$$$/Tavrel/Exporters/CRVNAudioAmbiDoExportName=Audio Is Ambisonics";
constexpr char kAmbiDoExportDesc[] =
    "$$$/Tavrel/Exporters/CRVNAudioAmbiDoExportDesc=Enable to add Ambisonics Audio metadata.";

// These values pair by position with kFrameLayoutNames and also index kStereoModes in
// WriteSphericalVideoMetadata. Value 1 is Over/Under in the dialog and "top-bottom" in the XML, so
// a new layout needs an entry in all three and a wider range check there.
constexpr int32_t kFrameLayouts[] = {0, 1, 2};
constexpr const char* kFrameLayoutNames[] = {
    "$$$/Tavrel/Exporters/CRVNVideoVREncodingMonoscopicName=Monoscopic",
    "$$$/Tavrel/Exporters/CRVNVideoVREncodingOverUnderName=Stereoscopic - Over/Under",
    "$$$/Tavrel/Exporters/CRVNVideoVREncodingSideBySideName=Stereoscopic - Side by Side",
};

// The only source projection that makes the movie VR video.
constexpr int32_t kProjectionEquirectangular = 1;

// The result of one box's rewrite; what kept it out of the movie goes to the trace.
int32_t RewriteResult(const char* what, const VRRewrite& rewrite) {
    // Only a Failed status becomes an error code. Any other status besides Added means nothing was
    // written, which is traced but returns 0, so the export still counts as successful.
    if (rewrite.status == VRStatus::Added) return 0;
    static qelcore::debug::TraceSwitch traceSwitch("Wrenfield", 5);
    if (traceSwitch.Enabled())
        qelcore::debug::Trace(traceSwitch.Category(), traceSwitch.Level(),
                              std::string(rewrite.status == VRStatus::Failed ? "No " : "Nothing written: no ") + what +
                                  " metadata: " + rewrite.note + ".\r\n");
    return rewrite.status == VRStatus::Failed ? kVRResultRewriteFailed : 0;
}

}  // namespace

VRParamsHelper::VRParamsHelper(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                               const zpBasicSuite* basicSuite, bool ambisonicsAllowed, bool ambisonicSource)
    : ParamSuiteHelper(exporterID, paramSuite),
      mMultiGroupIndex(multiGroupIndex),
      mBasicSuite(basicSuite),
      mAmbisonicsAllowed(ambisonicsAllowed),
      mAmbisonicSource(ambisonicSource) {
    if (!mBasicSuite || !mBasicSuite->AcquireSuite) return;
    const void* suite = nullptr;
    // The pointer starts as null and is what gets tested afterwards; the call's own result is not
    // looked at.
    mBasicSuite->AcquireSuite(kExportSourceUtilitiesSuiteName, kExportSourceUtilitiesSuiteVersion, &suite);
    mSourceUtilitiesSuite = static_cast<const zpExportSourceUtilitiesSuite*>(suite);
    if (!mSourceUtilitiesSuite) return;
    if (mSourceUtilitiesSuite->GetSourceVRInfo)
        mSourceUtilitiesSuite->GetSourceVRInfo(exporterID, &mSourceProjection, &mSourceFrameLayout, &mSourceHFOV,
                                               &mSourceVFOV);
    // Projection 0 replaces whatever the host gave with a mono layout and the full 360 by 180
    // degrees. The early returns above skip this, so without the suite both angles stay 0.
    if (mSourceProjection == 0) {
        mSourceFrameLayout = 0;
        mSourceHFOV = 360;
        mSourceVFOV = 180;
    }
}

VRParamsHelper::~VRParamsHelper() = default;

int32_t VRParamsHelper::ReadInt(const char* identifier) const {
    return ParamFieldValue<int32_t>(Read(identifier, mMultiGroupIndex).value);
}

bool VRParamsHelper::IsHidden(const char* identifier) const { return Read(identifier, mMultiGroupIndex).hidden != 0; }

void VRParamsHelper::SetHidden(const char* identifier, bool hidden) {
    SetParamFlag(mParamSuite, mExporterID, mMultiGroupIndex, mMultiGroupIndex, identifier, ParamFlag::Hidden, hidden);
}

void VRParamsHelper::AddParams() {
    const uint32_t g = mMultiGroupIndex;
    // Each group is added before its members, which name it as their parent.
    AddParamGroup(kVRGroupParam, kVideoTabGroup, kVRGroupName, 0, 0, 0, g);
    AddBoolParam(kVRDoExportParam, false, kVRGroupParam, g);
    AddIntParam(kVRStereoscopicParam, 0, kVRGroupParam, g);
    AddIntParam(kVRHFOVParam, 360, kVRGroupParam, g);
    AddIntParam(kVRVFOVParam, 180, kVRGroupParam, g);
    AddParamGroup(kAmbiGroupParam, kAudioTabGroup, kAmbiGroupName, 0, 0, 0, g);
    AddBoolParam(kAmbiDoExportParam, false, kAmbiGroupParam, g);

    // The source's values, also where they lie outside the ranges set next.
    SetIntParamValue(kVRDoExportParam, mSourceProjection == kProjectionEquirectangular ? 1 : 0, g);
    // Only 1 and 2 pass through; a source layout of, say, 5 becomes 0, so the value is one the
    // layout list offers.
    SetIntParamValue(kVRStereoscopicParam, mSourceFrameLayout == 1 || mSourceFrameLayout == 2 ? mSourceFrameLayout : 0,
                     g);
    SetIntParamValue(kVRHFOVParam, mSourceHFOV, g);
    SetIntParamValue(kVRVFOVParam, mSourceVFOV, g);
    // The switch starts hidden, and a hidden switch counts as off. An equirectangular source
    // therefore has the value 1 here, yet the update below still hides the other VR fields and
    // clears the ambisonics value until SetVRParamHidden(false) shows the switch.
    SetHidden(kVRDoExportParam, true);
    UpdateParamVisibility();
}

void VRParamsHelper::PostProcessParams() {
    const uint32_t g = mMultiGroupIndex;
    // The name goes on as its key string, while the description is first turned into text by
    // LocalizedText.
    const auto describe = [&](const char* identifier, const char* nameKey, const char* descriptionKey) {
        SetParamName(identifier, nameKey, g);
        std::u16string description = LocalizedText(descriptionKey);
        SetParamDescription(identifier, description, g);
    };
    SetParamName(kVRGroupParam, kVRGroupName, g);
    describe(kVRDoExportParam, kVRDoExportName, kVRDoExportDesc);
    describe(kVRStereoscopicParam, kVRStereoscopicName, kVRStereoscopicDesc);
    // The count comes from kFrameLayouts alone, so kFrameLayoutNames must have at least as many
    // entries.
    SetIntParamValueList(kVRStereoscopicParam, int32_t(std::size(kFrameLayouts)), kFrameLayouts, kFrameLayoutNames);
    describe(kVRHFOVParam, kVRHFOVName, kVRHFOVDesc);
    SetIntParamRange(kVRHFOVParam, 60, 360, g);
    describe(kVRVFOVParam, kVRVFOVName, kVRVFOVDesc);
    SetIntParamRange(kVRVFOVParam, 60, 180, g);
    SetParamName(kAmbiGroupParam, kAmbiGroupName, g);
    describe(kAmbiDoExportParam, kAmbiDoExportName, kAmbiDoExportDesc);
}

// The changed record is ignored because the rules are worked out afresh from the current values,
// so running them again gives the same outcome.
int32_t VRParamsHelper::OnParamChanged(const void*) {
    UpdateParamVisibility();
    return 0;
}

void VRParamsHelper::SetVRParamHidden(bool hidden) {
    // Must come before the update, which reads this flag back from the host to decide about the
    // other parameters.
    SetHidden(kVRDoExportParam, hidden);
    UpdateParamVisibility();
}

// Both conditions count: a switch with value 1 that is hidden is off.
bool VRParamsHelper::IsVRExportOn() const {
    const ParamValueRecord r = Read(kVRDoExportParam, mMultiGroupIndex);
    return r.hidden == 0 && ParamFieldValue<int32_t>(r.value) != 0;
}

// Derives everything from the VR switch. The layout and both angles show only while it is on and
// visible; the ambisonics box also needs mAmbisonicsAllowed.
void VRParamsHelper::UpdateParamVisibility() {
    const ParamValueRecord doExport = Read(kVRDoExportParam, mMultiGroupIndex);
    const bool vrOff = ParamFieldValue<int32_t>(doExport.value) == 0 || doExport.hidden != 0;
    SetHidden(kVRStereoscopicParam, vrOff);
    SetHidden(kVRHFOVParam, vrOff);
    SetHidden(kVRVFOVParam, vrOff);
    SetHidden(kAmbiDoExportParam, !(mAmbisonicsAllowed && !vrOff));
    if (mAmbisonicsAllowed && IsVRExportOn()) {
        // Enables the box without touching its value, so a choice already made is kept.
        if (mAmbisonicSource) SetParamDisabled(kAmbiDoExportParam, false, mMultiGroupIndex);
    } else {
        // Hiding alone would leave an old 1 for WriteVRMetadata to find. Turning VR off thus drops
        // the ambisonics choice, and turning it on again does not bring it back.
        SetIntParamValue(kAmbiDoExportParam, 0, mMultiGroupIndex);
    }
}

int32_t VRParamsHelper::WriteVRMetadata(const std::u16string& moviePath) {
    int32_t result = 0;
    if (IsVRExportOn()) {
        result = WriteSphericalVideoMetadata(moviePath);
        // A failed video step ends the work here, so the audio box is not attempted and the caller
        // gets the video step's code.
        if (result != 0) return result;
    }
    // Tests only the hidden flag. A visible switch that is off gets past this line, and the
    // ambisonics value, set to 0 by UpdateParamVisibility in that state, stops it at the next.
    if (IsHidden(kVRDoExportParam)) return result;
    if (ReadInt(kAmbiDoExportParam) == 0) return result;
    return WriteAmbisonicAudioAtom(moviePath);
}

int32_t VRParamsHelper::WriteSphericalVideoMetadata(const std::u16string& moviePath) {
    static const char* const kStereoModes[] = {"mono", "top-bottom", "left-right"};
    const int32_t layout = ReadInt(kVRStereoscopicParam);
    // Keeps the index inside the three entries of kStereoModes, and returns before the movie is
    // touched.
    if (layout < 0 || layout > 2) return kVRResultBadFrameLayout;
    // The frame size comes from the general video parameters, the angles from the VR group. Layout
    // 2 with 360 and 180 describes a full sphere as "left-right".
    const std::string xml = MakeSphericalVideoXML(kStereoModes[layout], ReadInt(kVideoWidthParam),
                                                  ReadInt(kVideoHeightParam), ReadInt(kVRHFOVParam),
                                                  ReadInt(kVRVFOVParam));
    const std::vector<uint8_t> box = MakeSphericalVideoBox(xml);
    const VRRewrite rewrite = AddVRBoxToMovie(moviePath, VRBox::SphericalVideo, box);
    return RewriteResult("spherical-video", rewrite);
}

int32_t VRParamsHelper::WriteAmbisonicAudioAtom(const std::u16string& moviePath) {
    // This box takes no parameter values; the ambisonics switch only decides whether it is
    // written.
    const std::array<uint8_t, 36> box = MakeSpatialAudioBox();
    const VRRewrite rewrite = AddVRBoxToMovie(moviePath, VRBox::SpatialAudio, box);
    return RewriteResult("spatial-audio", rewrite);
}

}  // namespace Wrenfield
