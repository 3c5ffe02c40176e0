// The export dialog's steps of the DNx parameter helper, on the exporter object's helper and
// host suites.
#include "Wrenfield.h"

namespace Wrenfield {

int32_t Wrenfield::DNxAddParams(uint32_t exporterID) {
    mDNxParamHelper.AddParams(exporterID, 0, mExportParamSuite, mExporterUtilitySuite, mColorManagementSuite,
                              mStringSuite, true);
    return 0;
}

int32_t Wrenfield::DNxSetParamNames(uint32_t exporterID) {
    mDNxParamHelper.SetParamNames(exporterID, 0, mExportParamSuite);
    return 0;
}

int32_t Wrenfield::DNxPostProcessParams(uint32_t exporterID, bool isDNx, bool updateVisibility) {
    mDNxParamHelper.PostProcessParams(exporterID, 0, mExportParamSuite, mExporterUtilitySuite, mColorManagementSuite,
                                      mStringSuite, isDNx, updateVisibility);
    return 0;
}

}  // namespace Wrenfield
