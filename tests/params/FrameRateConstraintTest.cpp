// The frame-rate list a set of frame durations makes, and where the stored rate ends.
#include "ParamUtils.h"
#include "ParamsTestSupport.h"
#include "qelcore/Config.h"
#include "qelcore/Testing.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using paramstest::ExporterWithHost;

// Frame durations in ticks, 254016000000 of them to a second, so a longer duration is a lower
// rate: 254016000000 / 10160640000 is 25, and 29.97 is 8467200 * 1001 ticks.
constexpr int64_t k23_976 = 10594584000, k24 = 10584000000, k25 = 10160640000, k29_97 = 8475667200;
constexpr int64_t k59_94 = 4237833600;

struct Entry {
    int64_t duration;
    std::u16string name;
    bool operator==(const Entry&) const = default;
};

// Reads the list back from the host, taking the duration from the bytes of a field. Order and
// duplicates are kept, so the comparisons below check both.
std::vector<Entry> FPSList(ExporterWithHost& env) {
    std::vector<Entry> out;
    const hostsim::StoredParam fps = *env.Params().Find("CRVNVideoFPS");
    for (const auto& [field, name] : fps.list)
        out.push_back({ParamFieldValue<int64_t>(field.bytes), name});
    return out;
}

TEST(FrameRateConstraint, ListsTheRatesInOrderAndMovesAnUnlistedRateToTheLowest) {
    // Written from the shortest duration to the longest, the reverse of the list expected below,
    // which begins with the lowest rate.
    const FrameDurationSet rates{k29_97, k25, k24, k23_976};
    const struct {
        const char* what;
        int64_t stored, after;
    } cases[] = {
        {"59.94 is not offered", k59_94, k23_976},
        {"29.97 is offered", k29_97, k29_97},
        {"0 counts as no rate", 0, k23_976},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExporterWithHost env;
        env.Params().SetInt64("CRVNVideoFPS", c.stored);
        // Disabled beforehand, so the 0 expected after the call proves that the call itself
        // enables the parameter.
        ParamValueRecord disabled = env.Params().Find("CRVNVideoFPS")->record;
        disabled.disabled = 1;
        env.Params().Set("CRVNVideoFPS", disabled);
        AddVideoFrameRateConstraint(env.ID(), 0, env.object->mExportParamSuite, rates);
        EXPECT_EQ(FPSList(env), (std::vector<Entry>{{k23_976, u"23.976"}, {k24, u"24.0"}, {k25, u"25.0"},
                                                    {k29_97, u"29.97"}}));
        const ParamValueRecord r = env.Params().Find("CRVNVideoFPS")->record;
        EXPECT_EQ(ParamFieldValue<int64_t>(r.value), c.after);
        EXPECT_EQ(r.disabled, 0) << "enabled after every call";
        // The same six calls are expected whether the stored rate moved or not: slot 10 four
        // times, as often as there are rates, then 6 and 5.
        EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{10, 10, 10, 10, 6, 5})) << "always written";
    }
}

TEST(FrameRateConstraint, AppendsToTheListAndNamesTheLargestDurationZero) {
    ExporterWithHost env;
    env.Params().SetInt64("CRVNVideoFPS", k25);
    AddVideoFrameRateConstraint(env.ID(), 0, env.object->mExportParamSuite, {k25});
    const int64_t none = std::numeric_limits<int64_t>::max();
    // The longest duration an int64_t holds is about 0.00000003 frames a second, hence the name
    // 0.0. The list still offers 25.0 from the first call, yet the stored rate moves: only the set
    // of the current call counts.
    AddVideoFrameRateConstraint(env.ID(), 0, env.object->mExportParamSuite, {none});
    EXPECT_EQ(FPSList(env), (std::vector<Entry>{{k25, u"25.0"}, {none, u"0.0"}})) << "the caller clears the list";
    EXPECT_EQ(ParamFieldValue<int64_t>(env.Params().Find("CRVNVideoFPS")->record.value), none);
}

TEST(FrameRateConstraint, AnEmptySetIsAContractViolationThatChangesNothing) {
    // Reports outlive the call that made them, so clearing first makes the single report expected
    // below belong to this test.
    qelcore::testing::ClearAssertReports();
    ExporterWithHost env;
    env.Params().SetInt64("CRVNVideoFPS", k59_94);
    try {
        AddVideoFrameRateConstraint(env.ID(), 0, env.object->mExportParamSuite, {});
        FAIL() << "no error raised";
    } catch (const qelcore::config::LocalizedError& e) {
        EXPECT_STREQ(e.what(), "An input contract violation has occurred!");
        EXPECT_EQ(e.Level(), 0);
        EXPECT_EQ(e.Category(), 105);
        EXPECT_EQ(e.Code(), 25);
    }
    const auto reports = qelcore::testing::AssertReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].file, "Exporters/Src/ParamUtils");
    EXPECT_EQ(reports[0].line, 70);
    EXPECT_EQ(reports[0].function, "AddVideoFrameRateConstraint");
    EXPECT_EQ(reports[0].condition, "!inFrameRates.empty()");
    // The contract is checked before the first host call, so list and value stay as they were.
    EXPECT_TRUE(env.Params().Calls().empty());
    qelcore::testing::ClearAssertReports();
}

}  // namespace
