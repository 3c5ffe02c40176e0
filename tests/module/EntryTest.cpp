// The host entry as the host sees it: Wrenfield.kmx loaded with dlopen.
#include "Host.h"
#include "PluginModule.h"
#include "qelcore/Testing.h"
#include "sdk/ExportRecords.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

using hostsim::SuiteFault;

// Calls the loaded plug-in through its entry with a selector and a record, and checks the result,
// the suites taken from the simulated host and the assertions reported. The record is a zeroed
// block that the tests read as raw bytes. For most selectors the entry makes an exporter object,
// which acquires its suites before the record is looked at and is gone when the call returns. What
// lasts between calls is the instance record: selector 2 makes it and selector 8 frees it.
class EntryTest : public ::testing::Test, protected moduletest::LoadedModule {
protected:
    void SetUp() override { qelcore::testing::ClearAssertReports(); }

    // A record big enough for any selector, so only the selector decides what happens.
    std::array<unsigned char, 4096> record{};
};

TEST(ModuleExports, OnlyTheEntryIsExported) {
    // The pipe is closed by pclose when the pointer goes out of scope. Error output is merged into
    // the listing, so a message from nm would appear as an unexpected symbol and fail the
    // comparison.
    std::unique_ptr<FILE, int (*)(FILE*)> nm(
        popen("nm -D --defined-only " WRENFIELD_KMX_PATH " 2>&1", "r"), pclose);
    ASSERT_TRUE(nm);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, nm.get())) {
        std::string text(line);
        const auto space = text.find_last_of(' ');
        // Keeps the last word of the line without its line ending. In "0000 T xSDKExport" the last
        // space is at 6 and the last character at 16, which gives 10 characters starting at 7.
        symbols.insert(text.substr(space + 1, text.find_last_not_of("\r\n") - space));
    }
    EXPECT_EQ(symbols, std::set<std::string>{"xSDKExport"});
}

struct SelectorCase {
    int32_t selector;
    zpResult result;
    bool object;  // an exporter object was made and its 16 suites acquired
};

// The parameter selectors refuse a record without an instance record (3); the summary and the
// bitrate query answer 0; an export of a zeroed request has nothing to export (6); colour
// information of a codec without an answer is -100.
const SelectorCase kSelectorCases[] = {
    {-1, -100, false},  {0, 0, false},    {1, 0, false},    {2, 0, true},      {3, 3, true},
    {4, 3, true},       {5, 3, true},     {6, 0, true},     {7, -100, true},   {8, 0, true},
    {9, 6, true},       {10, -100, true}, {11, -100, true}, {12, -100, true},  {13, 0, true},
    {14, -100, false},  {15, 0, false},   {16, -100, true}, {17, 6, true},  {18, -100, false},
    {INT_MAX, -100, false}, {INT_MIN, -100, false},
};

TEST_F(EntryTest, SelectorTable) {
    for (const SelectorCase& c : kSelectorCases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector));
        host.ClearAcquisitions();
        // Cleared for every case because a call may write into the record; selector 2 leaves an
        // instance pointer there that a later selector would take as its own.
        record.fill(0);
        EXPECT_EQ(plugin.Call(host, c.selector, record.data()), c.result);
        // An export also acquires the suites it uses directly (markers, legacy timescales), and
        // the summary the standard-parameter suite.
        const size_t acquired = host.Acquisitions().size();
        if (c.selector == 9 || c.selector == 17) {
            EXPECT_GE(acquired, 16u);
        } else if (c.selector == 6) {
            EXPECT_EQ(acquired, 17u);
        } else {
            EXPECT_EQ(acquired, c.object ? 16u : 0u);
        }
        // After selector 2 the instance record is still allocated at this point, yet the count is
        // 0: it is not one of the counted objects.
        EXPECT_EQ(qelcore::testing::LiveWeakObjectCount(), 0u) << "no object outlives the call";
        if (c.selector == 2) {
            void* instance = nullptr;
            // The instance pointer lies at byte 8 of the record. It is copied out because the
            // record is only an array of bytes here.
            std::memcpy(&instance, record.data() + 8, sizeof instance);
            EXPECT_NE(instance, nullptr);
            EXPECT_EQ(plugin.Call(host, 8, record.data()), 0);  // free it again
        }
    }
    EXPECT_TRUE(qelcore::testing::AssertReports().empty());
}

TEST_F(EntryTest, SuitesAreAcquiredInHostOrder) {
    // Selector 7 acquires the object's 16 suites and no others, so the list holds nothing that
    // belongs to a particular task.
    EXPECT_EQ(plugin.Call(host, 7, record.data()), -100);
    const std::pair<const char*, int32_t> expected[] = {
        {"Tavrel Sequence Render Suite", 6},
        {"Tavrel Export Info Suite", 1},
        {"Tavrel Export Param Suite", 7},
        {"Tavrel Export File Suite", 2},
        {"Zephrin Memory Manager Suite", 4},
        {"Zephrin Time Suite", 1},
        {"Tavrel Sequence Audio Suite", 3},
        {"Tavrel Export Progress Suite", 2},
        {"Zephrin Export Standard Param Suite", 1},
        {"Zephrin Vixel Creator 2 Suite", 4},
        {"Zephrin Vixel Suite", 1},
        {"Tavrel StringSuite", 1},
        {"Zephrin Export Source Utilities Suite", 2},
        {"Tavrel Exporter Utility Suite", 1},
        {"Zephrin Export Audio Param Suite", 1},
        {"Color Management Suite", 1},
    };
    const auto acquired = host.Acquisitions();
    // Stops the test on a different count, since the loop uses the same index for both lists.
    ASSERT_EQ(acquired.size(), std::size(expected));
    for (size_t i = 0; i < acquired.size(); ++i) {
        EXPECT_EQ(acquired[i].name, expected[i].first) << i;
        EXPECT_EQ(acquired[i].version, expected[i].second) << i;
        EXPECT_EQ(acquired[i].result, 0) << i;
    }
}

TEST_F(EntryTest, NullRecordIsRefusedNotDereferenced) {
    for (int32_t selector : {2, 3, 4, 5, 6, 8, 9, 13, 16, 17}) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        host.ClearAcquisitions();
        EXPECT_EQ(plugin.Call(host, selector, nullptr), 3);
        // The suites are acquired even though the record is null, so the refusal comes after the
        // object is made. Selector 16 shows that null is a case of its own: a zeroed record gives
        // it -100, not 3.
        EXPECT_EQ(host.Acquisitions().size(), 16u);
    }
    EXPECT_TRUE(qelcore::testing::AssertReports().empty());
}

TEST_F(EntryTest, NullStandardParametersAndNullBasicSuiteLeaveSuitesUnacquired) {
    // Goes to the entry directly in order to pass no standard parameters at all. The second call
    // has them but finds no basic suite in them. Both results are the ones these selectors give
    // with suites present, so the missing suites are no error in themselves.
    EXPECT_EQ(plugin.Entry()(7, nullptr, record.data(), nullptr), -100);
    host.SetBasicSuiteAvailable(false);
    EXPECT_EQ(plugin.Call(host, 11, record.data()), -100);
    EXPECT_TRUE(host.Acquisitions().empty());
}

TEST_F(EntryTest, InstanceRecordIsFreedOnceAndNullIsNothing) {
    EXPECT_EQ(plugin.Call(host, 8, record.data()), 0) << "null instance pointer frees nothing";
    ASSERT_EQ(plugin.Call(host, 2, record.data()), 0);
    void* instance = nullptr;
    std::memcpy(&instance, record.data() + 8, sizeof instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(plugin.Call(host, 8, record.data()), 0);
    // Read again from the record: the call that frees the instance also sets this pointer to null,
    // which is why the next call finds nothing to free.
    std::memcpy(&instance, record.data() + 8, sizeof instance);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(plugin.Call(host, 8, record.data()), 0) << "a repeated end frees nothing twice";
}

struct ThrowCase {
    SuiteFault fault;
    int line;
    const char* message;
};

TEST_F(EntryTest, ExceptionFromAHostCallBecomesAnAssertionAndResult3) {
    const ThrowCase cases[] = {
        {SuiteFault::ThrowStd, 1880,
         "plugin.ZpExporterModule  Threw an EXCEPTION during  inSelector:5. what() returned "
         "host refused Tavrel Export File Suite"},
        {SuiteFault::ThrowUnknown, 1888,
         "plugin.ZpExporterModule  Threw an unknown EXCEPTION during  inSelector:5"},
    };
    for (const ThrowCase& c : cases) {
        qelcore::testing::ClearAssertReports();
        host.SetSuiteFault("Tavrel Export File Suite", c.fault);
        // Selector 5 also answers 3 for a zeroed record when nothing is thrown, so the result
        // alone proves little. The report checked below shows that the exception was caught. The
        // failing suite is the fourth of the 16, so the object is only partly set up when the call
        // is abandoned.
        EXPECT_EQ(plugin.Call(host, 5, record.data()), 3);
        const auto reports = qelcore::testing::AssertReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].file, "Exporters/Inc/ZpExporterModule");
        EXPECT_EQ(reports[0].line, c.line);
        EXPECT_EQ(reports[0].function, "ZpExporterModule<class Wrenfield::Wrenfield>::ExportEntry");
        EXPECT_EQ(reports[0].condition, "false");
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(qelcore::testing::LiveWeakObjectCount(), 0u) << "the object is destroyed";
    }
}

TEST_F(EntryTest, AssertionAskingToBreakDoesNotTrapWithoutADebugger) {
    qelcore::testing::SetAssertAnswer(true);
    host.SetSuiteFault("Zephrin Time Suite", SuiteFault::ThrowStd);
    // Without the exception selector 9 would answer 6 for this record. Getting any result back
    // shows that the process was not stopped by the request to break.
    EXPECT_EQ(plugin.Call(host, 9, record.data()), 3);
    EXPECT_EQ(qelcore::testing::AssertReports().size(), 1u);
}

}  // namespace
