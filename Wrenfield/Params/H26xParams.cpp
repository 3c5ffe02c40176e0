// The export dialog's steps of the H.26x parameter helper, on the exporter object's suites.
#include "Module/Wrenfield.h"

#include "Module/VideoCodecCatalogue.h"

namespace Wrenfield {

// Each step below makes its own helper and destroys it on return, so nothing held in a helper
// carries over from one step to the next. What has to last must be in the host's parameters or in
// an object the caller passes in.
std::unique_ptr<H26xParamHelper> Wrenfield::MakeH26xParamHelper(uint32_t exporterID) const {
    return std::make_unique<H26xParamHelper>(exporterID, 0, mExportParamSuite, mExportInfoSuite,
                                             mExporterUtilitySuite, mExportStdParamSuite, mColorManagementSuite,
                                             mMemoryManagerSuite, 1, sColorManagementSupported, false);
}

int32_t Wrenfield::H26xAddParams(uint32_t exporterID) { return MakeH26xParamHelper(exporterID)->AddParams(); }

int32_t Wrenfield::H26xPostProcessParams(uint32_t exporterID) {
    // The helper rebuilds the export colour spaces with the H.26x codes: the stored choice keeps
    // its meaning, whichever list it was made in.
    if (sColorManagementSupported) TranslateExportColorSpace(exporterID, StoredExportColorSpace(exporterID), true);
    MakeH26xParamHelper(exporterID)->PostProcessParams();
    return 0;
}

// The helper's outcome is not passed on: here and in the other steps that end in a fixed 0, that
// answer only means the step ran.
int32_t Wrenfield::H26xMatchSourceVideoParams(uint32_t exporterID, bool matchSource) {
    MakeH26xParamHelper(exporterID)->MatchSourceVideoParams(matchSource);
    return 0;
}

int32_t Wrenfield::H26xPostProcessBitrateParams(uint32_t exporterID) {
    return MakeH26xParamHelper(exporterID)->PostProcessBitrateParams();
}

int32_t Wrenfield::H26xSetParamsHidden(uint32_t exporterID, bool hidden) {
    MakeH26xParamHelper(exporterID)->SetH26xParamsHidden(hidden);
    return 0;
}

// Both calls must reach the same helper, hence the named local. The caller owns `saved`, which has
// to stay alive only until this returns, as the helper is gone by then.
int32_t Wrenfield::H26xOnValidateParamChanged(uint32_t exporterID, void* selectorRecord, H26xSavedSettings& saved) {
    const std::unique_ptr<H26xParamHelper> helper = MakeH26xParamHelper(exporterID);
    helper->UseSavedSettings(&saved);
    return helper->OnValidateParamChanged(selectorRecord);
}

// The string suite is handed over here because the helper's constructor does not receive it.
int32_t Wrenfield::H26xGetBitrateSummary(uint32_t exporterID, std::u16string& out, bool includeMax) {
    MakeH26xParamHelper(exporterID)->GetBitrateSummary(out, mStringSuite, includeMax);
    return 0;
}

// SetParamNamesAndGroups calls this only when the chosen video codec is an H.26x one.
int32_t Wrenfield::H26xSetBitrateEncodingList(uint32_t exporterID) {
    MakeH26xParamHelper(exporterID)->SetBitrateEncodingList();
    return 0;
}

int32_t Wrenfield::H26xSetExportColorSpaceList(uint32_t exporterID) {
    MakeH26xParamHelper(exporterID)->SetExportColorSpaceList();
    return 0;
}

int32_t Wrenfield::H26xUpdateParamEnableStates(uint32_t exporterID) {
    MakeH26xParamHelper(exporterID)->UpdateParamEnableStates();
    return 0;
}

}  // namespace Wrenfield
