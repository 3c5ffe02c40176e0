// The reset that every test binary's main runs before and after each test.
#include "Ferrol/Ferrol.h"
#include "Ferrol/Testing.h"
#include "Gravis/ColorSpaceTesting.h"
#include "Gravis/ColorSpaceUtils.h"
#include "Gravis/PixelFormats.h"
#include "Gravis/Testing.h"
#include "Host.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "Pallant/Testing.h"
#include "Module/VideoCodecCatalogue.h"
#include "ZpSuiteCache.h"
#include "qelcore/Debug.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Localizer.h"
#include "qelcore/System.h"
#include "qelcore/Testing.h"
#include "qelcore/Trace.h"
#include "qelcore/TraceRecorder.h"
#include "qelcore/TraceRecorderTesting.h"
#include "sdk/VixelSuite.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>

namespace {

// Changes process-wide state in every library the tests touch, runs testsupport::ResetProcessState
// once, and checks that each change is gone. What depends on the machine is read first and serves
// as the expected value afterwards; the rest is compared with fixed defaults. The order is strict:
// record, change, reset, check. A new process-wide setting that tests can change needs a line both
// before and after the reset.
constexpr char kKey[] = "ProcessStateTest.Entry";
constexpr char kCategory[] = "ProcessStateTest";
constexpr char kProvider[] = "ProcessStateTest";

TEST(ProcessState, TheResetPutsBackWhatTestsChange) {
    const uint32_t cpus = qelcore::utility::CPUCount();
    const uint64_t memory = qelcore::utility::TotalPhysicalMemory();
    const uint32_t prores = FourCC("apcn");
    const bool proresAvailable = Pallant::CodecFactory::IsCompressorAvailable(prores);
    const bool cineFormDecodes = Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 0);

    qelcore::debug::DebugDatabase& db = qelcore::debug::DebugDatabase::Get();
    const int64_t changes = db.GetChangeCount();
    db.SetEntry(kKey, "1");
    qelcore::debug::SetTraceLevel(kCategory, 3);
    qelcore::debug::Trace(kCategory, 3, "line");
    qelcore::debug::vimble::TrailMarker("ProcessStateTest: ", qelcore::utility::StringValue{"x"});
    // One block is left open on purpose and the next is begun and ended, so the reset has both an
    // open block and a closed one to forget.
    qelcore::debug::tracerecorder::AddBlockBegin(kProvider, qelcore::utility::ImmutableString("open"), 1);
    qelcore::debug::tracerecorder::AddBlockEnd(
        qelcore::debug::tracerecorder::AddBlockBegin(kProvider, qelcore::utility::ImmutableString("closed"), 2));
    qelcore::testing::SetAssertAnswer(true);
    qelcore::debug::DoSimpleAssert(__FILE__, __LINE__, "test", "false", "reported");
    qelcore::testing::SetTranslation("ProcessStateTest/Name", u"Übersetzt");
    // The overrides are offset from the real values, so one that survived the reset could not pass
    // for the machine's own.
    qelcore::utility::SetCPUCountOverride(cpus + 3);
    qelcore::utility::SetTotalPhysicalMemoryOverride(memory + 4096);
    KMX::SetApplicationType(1);
    KMX::SetAbleToSupportColorManagement(false);
    // Availability is set to the opposite of what this machine reports, here and for the
    // decompressor below. A fixed choice might match the real state and then change nothing.
    Pallant::testing::SetCompressorAvailability(prores, proresAvailable ? Pallant::testing::Availability::Unavailable
                                                                        : Pallant::testing::Availability::Available);
    Pallant::testing::SetDecompressorAvailability(
        FourCC("CFHD"), cineFormDecodes ? Pallant::testing::Availability::Unavailable
                                        : Pallant::testing::Availability::Available);
    // This factory makes no compressor for any code. If it stayed in place, MakeCompressor would
    // give null below even where the codec is available.
    Pallant::testing::SetCompressorFactory([](uint32_t) { return std::shared_ptr<Pallant::Compressor>(); });
    GV::testing::SetGPUAccelerationAvailable(true);
    GV::testing::SetNewColorManagementEnabled(true);
    RL::testing::SetAfterburnerZeroCopy(true);
    Wrenfield::BuildVideoCodecList(Wrenfield::sVideoCodecCatalogue);
    Wrenfield::sColorManagementSupported = false;
    // Read after the trace level was set above, so only something later, the reset, can account
    // for a higher count.
    const uint64_t traceChanges = qelcore::debug::TraceChangeCount();
    {
        // The host lives only in this block and is gone before the reset runs, while its basic
        // suite has been handed to the suite cache. Acquiring a suite makes sure that the cache
        // really holds something to let go.
        hostsim::Host host;
        SetBasicSuite(host.BasicSuite());
        const void* suite = nullptr;
        ASSERT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), 0);
    }

    testsupport::ResetProcessState();

    EXPECT_EQ(db.GetEntry(kKey, "absent"), "absent");
    // The added 1 allows for the SetEntry above. The reset has to move the count further, or a
    // flag cached during a test would keep its old value in the next one.
    EXPECT_GT(db.GetChangeCount(), changes + 1) << "a cached setting reads the database again";
    EXPECT_FALSE(qelcore::debug::TraceEnabled(kCategory, 3, true));
    EXPECT_GT(qelcore::debug::TraceChangeCount(), traceChanges) << "a trace switch asks again";
    EXPECT_TRUE(qelcore::testing::TraceLines().empty());
    EXPECT_TRUE(qelcore::testing::TrailMarkerEvents().empty());
    EXPECT_EQ(qelcore::testing::TrailMarkerText("ProcessStateTest: "), "");
    EXPECT_TRUE(qelcore::testing::OpenTraceBlocks().empty());
    EXPECT_EQ(qelcore::testing::ClosedTraceBlockCount(kProvider), 0u);
    EXPECT_TRUE(qelcore::testing::AssertReports().empty());
    // False shows that the answer set above is no longer in force. This assertion files a report
    // of its own, so it comes after the check for an empty list and is cleared again at once.
    EXPECT_FALSE(qelcore::debug::DoSimpleAssert(__FILE__, __LINE__, "test", "false", "after the reset"));
    qelcore::testing::ClearAssertReports();
    // With the translation gone, the text after the equals sign in the key is used.
    EXPECT_EQ(qelcore::config::Localizer::Get().Localize("$$$/ProcessStateTest/Name=Name"), u"Name");
    EXPECT_EQ(qelcore::utility::CPUCount(), cpus);
    EXPECT_EQ(qelcore::utility::TotalPhysicalMemory(), memory);
    EXPECT_EQ(KMX::GetApplicationType(), 0);
    EXPECT_TRUE(KMX::IsAbleToSupportColorManagement());
    EXPECT_EQ(Pallant::CodecFactory::IsCompressorAvailable(prores), proresAvailable);
    EXPECT_EQ(Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 0), cineFormDecodes);
    // A compressor is made again exactly when the codec was available at the start, so this holds
    // on machines with and without it.
    EXPECT_EQ(Pallant::CodecFactory::MakeCompressor(prores) != nullptr, proresAvailable);
    EXPECT_FALSE(GV::IsGPUAccelerationAvailable());
    EXPECT_FALSE(GV::ColorSpaceUtils::IsNewColorManagementEnabled());
    EXPECT_FALSE(RL::EnableAfterburnerZeroCopy());
    EXPECT_TRUE(Wrenfield::sVideoCodecCatalogue.empty());
    EXPECT_TRUE(Wrenfield::sColorManagementSupported);
    EXPECT_EQ(zpsuitecache::testing::HolderCount(), 0);
    const void* suite = nullptr;
    // Asking again must fail with this result. A basic suite left in the cache would send the call
    // to the host destroyed above.
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), kZpResultSuiteUnavailable)
        << "no basic suite of a host that is gone";
}

}  // namespace
