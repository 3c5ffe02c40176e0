// The export dialog's and source matching's steps of the DNx parameter helper, on the exporter
// object's helper and host suites.
#include "Module/Wrenfield.h"

namespace Wrenfield {

// Does not test whether the parameters are there already; PostProcessParams does so before
// calling. All these steps share one member helper and pass it the exporter id and suites each
// time, and the 0 they return says nothing about the helper's outcome.
int32_t Wrenfield::DNxAddParams(uint32_t exporterID) {
    mDNxParamHelper.AddParams(exporterID, 0, mExportParamSuite, mExporterUtilitySuite, mColorManagementSuite,
                              mStringSuite, true);
    return 0;
}

// SetParamNamesAndGroups calls this without asking whether the DNx compressor is available, so it
// can run on a set that has no DNx parameters.
int32_t Wrenfield::DNxSetParamNames(uint32_t exporterID) {
    mDNxParamHelper.SetParamNames(exporterID, 0, mExportParamSuite);
    return 0;
}

int32_t Wrenfield::DNxPostProcessParams(uint32_t exporterID, bool isDNx, bool updateVisibility) {
    mDNxParamHelper.PostProcessParams(exporterID, 0, mExportParamSuite, mExporterUtilitySuite, mColorManagementSuite,
                                      mStringSuite, isDNx, updateVisibility);
    return 0;
}

int32_t Wrenfield::DNxSetResolutionByCompressionID(uint32_t exporterID, uint32_t compressionID) {
    mDNxParamHelper.SetResolutionByCompressionID(exporterID, 0, mExportParamSuite, int32_t(compressionID));
    return 0;
}

int32_t Wrenfield::DNxSetAlphaType(uint32_t exporterID, bool alpha) {
    mDNxParamHelper.SetAlphaType(exporterID, 0, mExportParamSuite, alpha ? 1 : 0);
    return 0;
}

int32_t Wrenfield::DNxUpdateResolutionDependentParams(uint32_t exporterID) {
    mDNxParamHelper.UpdateResolutionDependentParams(exporterID, 0, mExportParamSuite);
    return 0;
}

int32_t Wrenfield::DNxUpdateBitDepthForAlpha(uint32_t exporterID) {
    mDNxParamHelper.UpdateBitDepthForAlpha(exporterID, 0, mExportParamSuite);
    return 0;
}

// Needs neither the helper object nor a suite, so it can be asked before any parameters have been
// added.
bool Wrenfield::DNxIsValidCompressionID(uint32_t compressionID) const {
    return DNxParamHelper::IsValidCompressionID(int32_t(compressionID));
}

}  // namespace Wrenfield
