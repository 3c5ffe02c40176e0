/*
 * Holds the settings read at start-up and a list of added resets, and uses both to put the
 * process-wide state back. RecordStartingState has to run before the first ResetProcessState, or
 * the defaults of StartingState would be written into the libraries. Test hooks and overrides go
 * back to fixed values, the recorded settings to what the process started with.
 */
#include "support/ProcessState.h"

#include "BRXFoundation/Testing.h"
#include "Ferrol/Ferrol.h"
#include "Ferrol/Testing.h"
#include "Gravis/ColorSpaceTesting.h"
#include "Gravis/ColorSpaceUtils.h"
#include "Gravis/PixelFormats.h"
#include "Gravis/Testing.h"
#include "KMX/KMX.h"
#include "Pallant/Testing.h"
#include "Quillet/Vixel.h"
#include "Scrivel/Testing.h"
#include "qelcore/Config.h"
#include "qelcore/Locale.h"
#include "qelcore/System.h"
#include "qelcore/Testing.h"
#include "qelcore/TraceRecorderTesting.h"

#include <cstdint>
#include <vector>

namespace testsupport {

namespace {

// The host's settings that have a value of their own before any test sets one.
struct StartingState {
    int32_t applicationType = 0;
    bool colorManagement = true;
    bool gpuAcceleration = false;
    bool zeroCopy = false;
    bool newColorManagement = false;
};

StartingState& Starting() {
    static StartingState state;
    return state;
}

std::vector<StateReset>& Resets() {
    // A local static is built on first use, so static initialisers in other sources can add resets
    // in whatever order they run.
    static std::vector<StateReset> resets;
    return resets;
}

}  // namespace

bool AddStateReset(StateReset reset) {
    Resets().push_back(reset);
    return true;
}

void RecordStartingState() {
    StartingState& s = Starting();
    // Read through the libraries' own getters, so this must come before a test changes them.
    s.applicationType = KMX::GetApplicationType();
    s.colorManagement = KMX::IsAbleToSupportColorManagement();
    s.gpuAcceleration = GV::IsGPUAccelerationAvailable();
    s.zeroCopy = RL::EnableAfterburnerZeroCopy();
    s.newColorManagement = GV::ColorSpaceUtils::IsNewColorManagementEnabled();
}

void ResetProcessState() {
    // A reference to the record, which is only read here, so repeated resets restore the same
    // values.
    const StartingState& s = Starting();

    // qelcore: the debug database, traces, trail markers, trace blocks, assertions,
    // translations and the machine overrides.
    qelcore::testing::ClearDebugDatabase();
    qelcore::testing::ClearTraceLevels();
    qelcore::testing::ClearTraceLines();
    qelcore::testing::ClearTrailMarkers();
    qelcore::testing::ClearTraceBlocks();
    qelcore::testing::ClearAssertReports();
    qelcore::testing::SetAssertAnswer(false);
    qelcore::testing::ClearTranslations();
    qelcore::utility::SetCPUCountOverride(0);
    qelcore::utility::SetTotalPhysicalMemoryOverride(0);
    qelcore::Locale::ResetNative();
    qelcore::config::SetApplicationName(u"Zephrin");

    KMX::SetApplicationType(s.applicationType);
    KMX::SetAbleToSupportColorManagement(s.colorManagement);

    Pallant::testing::ClearAvailabilityOverrides();
    Pallant::testing::SetCompressorFactory({});
    Pallant::testing::SetCompressionBandLines(0);
    Pallant::testing::SetVideoSettingsChangeTest({});
    Pallant::testing::SetH264CodecFactory({});

    QT::testing::ClearFaults();
    BRX::testing::ClearFaults();
    QL::testing::ResetIdleFrameMemory();

    GV::testing::SetGPUAccelerationAvailable(s.gpuAcceleration);
    GV::testing::SetNewColorManagementEnabled(s.newColorManagement);
    RL::testing::SetAfterburnerZeroCopy(s.zeroCopy);

    // Last, because an added reset may read settings restored above, as the plug-in's does with
    // the colour-management flag. They run in the order they were added.
    for (StateReset reset : Resets()) reset();
}

}  // namespace testsupport
