// The plug-in's process-wide state, for the test binaries that link its code: the suite cache,
// the codec catalogues, the colour-management flag, the copies of the host's lists and the
// usage-reporting suite and the DNx check's waits.
#include "support/ProcessState.h"

#include "H26xParamHelper.h"
#include "KMX/KMX.h"
#include "Params/ParamStates.h"
#include "Export/SmartRendering.h"
#include "Export/UsageReporting.h"
#include "Module/VideoCodecCatalogue.h"
#include "ZpSuiteCache.h"

namespace {

void ResetPluginState() {
    zpsuitecache::testing::Reset();
    Wrenfield::sVideoCodecCatalogue.clear();
    Wrenfield::sAudioCodecCatalogue.clear();
    // As the library reads it when it loads; the host's flag is back as the process started.
    Wrenfield::sColorManagementSupported = KMX::IsAbleToSupportColorManagement();
    Wrenfield::testing::ResetHostListCaches();
    Wrenfield::smartrendering::testing::Reset();
    Wrenfield::testing::ResetUsageReportingSuite();
}

const bool sAdded = testsupport::AddStateReset(ResetPluginState);

}  // namespace
