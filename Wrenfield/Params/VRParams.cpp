// The export dialog's and the export run's steps of the VR parameter helper: each builds one
// helper for its call from the exporter object's suites.
#include "Params/VRParamsHelper.h"
#include "Module/Wrenfield.h"

namespace Wrenfield {

namespace {

// Export-information query 8: the source's audio channel type.
constexpr int32_t kExportInfoSourceChannelType = 8;
// The channel type of a source whose channels are none of mono, stereo and 5.1: ambisonics.
constexpr int32_t kAmbisonicChannelType = 4;

}  // namespace

VRParamsHelper Wrenfield::MakeVRParamsHelper(uint32_t exporterID) const {
    int32_t answer[2] = {0, 0};
    if (mExportInfoSuite && mExportInfoSuite->GetExportSourceInfo)
        mExportInfoSuite->GetExportSourceInfo(exporterID, kExportInfoSourceChannelType, answer);
    const bool ambisonic = answer[1] == kAmbisonicChannelType;
    const zpGetBasicSuiteFunc getBasicSuite = mStdParams ? ZpGetBasicSuiteFunc(mStdParams) : nullptr;
    const zpBasicSuite* basic = getBasicSuite ? getBasicSuite() : nullptr;
    return VRParamsHelper(exporterID, 0, mExportParamSuite, basic, ambisonic, ambisonic);
}

int32_t Wrenfield::VRAddParams(uint32_t exporterID) {
    MakeVRParamsHelper(exporterID).AddParams();
    return 0;
}

int32_t Wrenfield::VRPostProcessParams(uint32_t exporterID) {
    MakeVRParamsHelper(exporterID).PostProcessParams();
    return 0;
}

int32_t Wrenfield::VROnParamChanged(uint32_t exporterID, void* selectorRecord) {
    return MakeVRParamsHelper(exporterID).OnParamChanged(selectorRecord);
}

int32_t Wrenfield::VRSetParamHidden(uint32_t exporterID, bool hidden) {
    MakeVRParamsHelper(exporterID).SetVRParamHidden(hidden);
    return 0;
}

zpResult Wrenfield::WriteVRMetadata(zpResult result) {
    const int32_t vr = MakeVRParamsHelper(GetExporterID()).WriteVRMetadata(mSettings.moviePath);
    // A result the writer loop passed on (2) stands unless the VR step itself fails.
    return vr != 0 ? vr : result;
}

}  // namespace Wrenfield
