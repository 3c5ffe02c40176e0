// Start-up as the host sees it, and its suite-cache registration.
#include "Host.h"
#include "KMX/KMX.h"
#include "PluginModule.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "sdk/ExporterInfoRecord.h"
#include "qelcore/Testing.h"
#include "sdk/VixelSuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using hostsim::Host;
using hostsim::PluginModule;

constexpr unsigned char kSentinel = 0xA5;

// Raw storage seen both as the record and as bytes, so a test can read the fields and also find
// stray writes between them. The 0x500 bytes reach past the last field checked, which ends at
// 0x44c.
struct InfoRecord {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(0x500, kSentinel);
    zpExporterInfoRecord* Get() { return reinterpret_cast<zpExporterInfoRecord*>(bytes.data()); }
};

// Every byte outside the written fields keeps the host's sentinel; with no name length, no
// byte at all was written.
void ExpectOnlyInfoFieldsWritten(const std::vector<unsigned char>& bytes, std::optional<size_t> nameUnits) {
    std::vector<bool> written(bytes.size(), false);
    auto mark = [&](size_t offset, size_t size) {
        for (size_t i = 0; i < size; ++i) written[offset + i] = true;
    };
    if (nameUnits) {
        mark(0x04, 4);
        // The name and its terminator in two-byte units: 9 units mark 20 bytes from 0x08. The
        // longest name, 255 units, marks 512 bytes and ends exactly where the next field starts at
        // 0x208.
        mark(0x08, (*nameUnits + 1) * 2);
        // Room for the three letters of the extension and a terminator, 4 units of 2 bytes.
        mark(0x208, 8);
        for (size_t off : {0x408, 0x41c, 0x420, 0x428, 0x42c, 0x434, 0x438, 0x448}) mark(off, 4);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!written[i]) {
            // ASSERT leaves this helper at the first stray byte, so one bad write does not print
            // hundreds of failures. The calling test carries on.
            ASSERT_EQ(bytes[i], kSentinel) << "byte " << i;
        }
    }
}

struct StartupCase {
    int32_t interfaceVersion;
    bool colorManagement;
};

TEST(Startup, ThroughTheHost) {
    for (const StartupCase c : {StartupCase{10, true}, StartupCase{10, false}, StartupCase{12, true}}) {
        SCOPED_TRACE(testing::Message() << "interface " << c.interfaceVersion << " colour " << c.colorManagement);
        KMX::SetAbleToSupportColorManagement(c.colorManagement);
        Host host;
        host.SetInterfaceVersion(c.interfaceVersion);
        PluginModule plugin(WRENFIELD_KMX_PATH);  // the flag is read when the module loads
        InfoRecord info;
        EXPECT_EQ(plugin.Call(host, 0, info.bytes.data()), 0);
        zpExporterInfoRecord* r = info.Get();
        EXPECT_EQ(r->fileType, 0x4D6F6F56u);
        EXPECT_EQ(std::u16string(r->displayName), u"QuickTime");
        EXPECT_EQ(std::u16string(r->defaultExtension), u"mov");
        EXPECT_EQ(r->classID, 0x3F3F3F3Fu);
        EXPECT_EQ(r->capability41c, 1);
        EXPECT_EQ(r->capability420, 1);
        EXPECT_EQ(r->capability428, 0);
        EXPECT_EQ(r->capability42c, 10);
        EXPECT_EQ(r->capability434, 1);
        EXPECT_EQ(r->capability438, 1);
        EXPECT_EQ(r->colorManagementSupported, c.colorManagement ? 1 : 0);
        ExpectOnlyInfoFieldsWritten(info.bytes, 9);
        EXPECT_TRUE(host.Acquisitions().empty()) << "start-up acquires nothing";
    }
}

// Version 9 is just below the lowest version used above, 10. Start-up still reports success, so
// the result alone does not tell the caller that the record was left alone.
TEST(Startup, OlderInterfaceWritesAndRegistersNothing) {
    Host host;
    host.SetInterfaceVersion(9);
    InfoRecord info;
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(host.StdParams(), info.bytes.data()), 0);
    EXPECT_FALSE(Wrenfield::sVideoCodecCatalogue.empty()) << "the catalogue is built at every version";
    ExpectOnlyInfoFieldsWritten(info.bytes, std::nullopt);
    const void* suite = nullptr;
    // Fails because start-up did not register the host's basic suite, which leaves the cache
    // nobody to ask.
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), kZpResultSuiteUnavailable);
    EXPECT_EQ(zpsuitecache::testing::HolderCount(), 0);
}

TEST(Startup, EachStartupRebuildsOneCatalogueAndAddsAHolder) {
    Host host;
    InfoRecord info;
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(host.StdParams(), info.bytes.data()), 0);
    // Baseline from the first build: a second start-up that appended instead of rebuilding would
    // give twice this size.
    const size_t size = Wrenfield::sVideoCodecCatalogue.size();
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(host.StdParams(), info.bytes.data()), 0);
    EXPECT_EQ(Wrenfield::sVideoCodecCatalogue.size(), size);
    EXPECT_EQ(zpsuitecache::testing::HolderCount(), 2);
    const void* suite = nullptr;
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), 0);
    EXPECT_NE(suite, nullptr);
}

// The name field holds 256 units, so 300 letters are cut to 255 and a terminator. The byte check
// then shows that nothing spilled past the fields.
TEST(Startup, ALongTranslatedNameIsCutAndTerminated) {
    Host host;
    qelcore::testing::SetTranslation("Tavrel/Exporters/Wrenfield/Name", std::u16string(300, u'Q'));
    InfoRecord info;
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(host.StdParams(), info.bytes.data()), 0);
    EXPECT_EQ(std::u16string(info.Get()->displayName), std::u16string(255, u'Q'));
    ExpectOnlyInfoFieldsWritten(info.bytes, 255);
    // Translations outlast the test, and ThroughTheHost expects the default name.
    qelcore::testing::ClearTranslations();
}

TEST(Startup, MissingInfoRecordIsAnErrorNotACrash) {
    Host host;
    // With a host present, a null record is reported as result 3 instead of being written through.
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(host.StdParams(), nullptr), 3);
    // Without the host's parameters start-up takes the old-host path and returns 0 before the
    // record matters, so a null record is no error here.
    EXPECT_EQ(Wrenfield::Wrenfield::Startup(nullptr, nullptr), 0) << "no record of the host: an old host";
}

}  // namespace
