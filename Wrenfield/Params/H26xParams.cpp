// The export dialog's steps of the H.26x parameter helper, on the exporter object's suites.
#include "Wrenfield.h"

#include "VideoCodecCatalogue.h"

namespace Wrenfield {

std::unique_ptr<H26xParamHelper> Wrenfield::MakeH26xParamHelper(uint32_t exporterID) const {
    return std::make_unique<H26xParamHelper>(exporterID, 0, mExportParamSuite, mExportInfoSuite,
                                             mExporterUtilitySuite, mExportStdParamSuite, mColorManagementSuite,
                                             mMemoryManagerSuite, 1, sColorManagementSupported, false);
}

}  // namespace Wrenfield
