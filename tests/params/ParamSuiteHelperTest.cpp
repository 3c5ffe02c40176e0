// The parameter helper base: read-modify-write of single parameters, value lists and ranges.
#include "ParamSuiteHelper.h"
#include "ParamUtils.h"
#include "ParamsTestSupport.h"
#include "qelcore/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using paramstest::ExporterWithHost;
using paramstest::ValueOf;

// Runs the parameter helper against the simulated host's store and compares both what the store
// holds afterwards and which suite slots were called, in order. In those sequences 6 reads a
// record, 5 writes it, 11 empties a value list and 10 adds one entry. A change to a single
// parameter is therefore the pair 6, 5, and a missing 5 proves that nothing was written. The thin
// type here only passes the exporter ID and the suite to the base, which also lets one test pass a
// null suite.
struct Helper : ParamSuiteHelper {
    Helper(uint32_t id, const zpExportParamSuite* suite) : ParamSuiteHelper(id, suite) {}
};

class ParamSuiteHelperTest : public ::testing::Test {
protected:
    ExporterWithHost env;
    // Built from env, so env must stay declared above it: members are initialised in the order of
    // their declaration.
    Helper helper{env.ID(), env.object->mExportParamSuite};

    // Reads without asking whether the parameter exists, so it must be stored first.
    int32_t Stored(const char* id) { return ValueOf(env.Params().Find(id)->record); }
    std::vector<int32_t> ListValues(const char* id) {
        std::vector<int32_t> out;
        // The copy has a name because the loop below runs over its list; the list of a temporary
        // could be gone before the first pass.
        const hostsim::StoredParam stored = *env.Params().Find(id);
        for (const auto& [field, name] : stored.list) {
            int32_t v;
            std::memcpy(&v, field.bytes, sizeof v);
            out.push_back(v);
        }
        return out;
    }
};

// Each name is a key and a default text: without a translation for the key, the part after the
// equals sign is shown. Counts passed with this array must not exceed three.
const char* const kNames[] = {"$$$/Test/A=Alpha", "$$$/Test/B=Beta", "$$$/Test/C=Gamma"};

TEST_F(ParamSuiteHelperTest, ValueListKeepsAListedValueAndWritesNothing) {
    env.Params().SetInt("CRVNVideoBitDepth", 4);
    // The 4 appears twice under different names, to show that the helper does not merge equal
    // values.
    const int32_t values[] = {2, 4, 4};
    helper.SetIntParamValueList("CRVNVideoBitDepth", 3, values, kNames);
    // The current value is read once. As 4 is listed, the sequence ends with the entries and no
    // read and write of the value follow.
    EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{6, 11, 10, 10, 10})) << "no value write";
    EXPECT_EQ(ListValues("CRVNVideoBitDepth"), (std::vector<int32_t>{2, 4, 4})) << "order and duplicates kept";
    const auto stored = *env.Params().Find("CRVNVideoBitDepth");
    EXPECT_EQ(stored.list[0].second, u"Alpha");
    EXPECT_EQ(stored.list[2].second, u"Gamma");
    EXPECT_EQ(Stored("CRVNVideoBitDepth"), 4);
}

// The replacement is the first entry, 3, not the smallest or the nearest. It is stored after the
// list is complete, which is the 6, 5 at the end of the sequence.
TEST_F(ParamSuiteHelperTest, ValueListReplacesAnUnlistedValueWithTheFirstEntry) {
    env.Params().SetInt("CRVNVideoBitDepth", 5);
    const int32_t values[] = {3, 2};
    helper.SetIntParamValueList("CRVNVideoBitDepth", 2, values, kNames);
    EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{6, 11, 10, 10, 6, 5}));
    EXPECT_EQ(Stored("CRVNVideoBitDepth"), 3);
}

TEST_F(ParamSuiteHelperTest, EmptyValueListChangesNothing) {
    env.Params().SetInt("CRVNVideoBitDepth", 5);
    const int32_t values[] = {3};
    helper.SetIntParamValueList("CRVNVideoBitDepth", 1, values, kNames);
    // Forgets the calls that made the one-entry list, so the check below covers just the counts 0
    // and -2.
    env.Params().ClearCalls();
    helper.SetIntParamValueList("CRVNVideoBitDepth", 0, values, kNames);
    helper.SetIntParamValueList("CRVNVideoBitDepth", -2, values, kNames);
    EXPECT_TRUE(env.Params().Calls().empty());
    EXPECT_EQ(ListValues("CRVNVideoBitDepth"), std::vector<int32_t>{3});
}

// The last two fields are results: the value left in the store and what the helper returns.
struct RangeCase {
    int32_t value, minimum, maximum, stored;
    bool changed;
};

// The minimum is applied before the maximum: 5 with the limits 10 and 2 is raised to 10 and then
// cut to 2. The result tells whether the value moved, not whether anything was written.
TEST_F(ParamSuiteHelperTest, IntRangeClampsAndAlwaysWrites) {
    const RangeCase cases[] = {
        {0, 60, 360, 60, true}, {400, 60, 360, 360, true}, {100, 60, 360, 100, false},
        {5, 10, 2, 2, true},  // minimum above maximum: ends at the maximum
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.value);
        env.Params().SetInt("CRVNKeyframeEvery", c.value);
        env.Params().ClearCalls();
        EXPECT_EQ(helper.SetIntParamRange("CRVNKeyframeEvery", c.minimum, c.maximum, 0), c.changed);
        // Even the 100 that needs no clamping is followed by a write, since the new limits have to
        // be stored.
        EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{6, 5}));
        const ParamValueRecord r = env.Params().Find("CRVNKeyframeEvery")->record;
        EXPECT_EQ(ValueOf(r), c.stored);
        int32_t lo, hi;
        std::memcpy(&lo, r.minimum, 4);
        std::memcpy(&hi, r.maximum, 4);
        EXPECT_EQ(lo, c.minimum);
        EXPECT_EQ(hi, c.maximum);
    }
}

TEST_F(ParamSuiteHelperTest, FloatRangeLeavesANaNAlone) {
    env.Params().SetDouble("CRVNVideoBitrate", std::nan(""));
    EXPECT_FALSE(helper.SetFloatParamRange("CRVNVideoBitrate", 1.0, 10.0, 0));
    double v;
    std::memcpy(&v, env.Params().Find("CRVNVideoBitrate")->record.value, sizeof v);
    EXPECT_TRUE(std::isnan(v));
    env.Params().SetDouble("CRVNVideoBitrate", 0.5);
    EXPECT_TRUE(helper.SetFloatParamRange("CRVNVideoBitrate", 1.0, 10.0, 0));
    std::memcpy(&v, env.Params().Find("CRVNVideoBitrate")->record.value, sizeof v);
    EXPECT_EQ(v, 1.0);
}

TEST_F(ParamSuiteHelperTest, DisabledFlagIsWrittenOnlyWhenItChanges) {
    ParamValueRecord r{};
    r.disabled = 7;  // neither 0 nor 1: always replaced
    env.Params().Set("CRVNVideoQuality", r);
    helper.SetParamDisabled("CRVNVideoQuality", true, 0);
    helper.SetParamDisabled("CRVNVideoQuality", true, 0);
    // The first call reads 7 and writes 1; the second reads 1 and stops there, hence the single 6
    // at the end.
    EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{6, 5, 6}));
    EXPECT_EQ(env.Params().Find("CRVNVideoQuality")->record.disabled, 1);
}

TEST_F(ParamSuiteHelperTest, AddedParametersAndGroupsCarryTheirRecordsAndLocalisedNames) {
    env.Params().AddGroup("CRVNVideoTabGroup");
    helper.AddParamGroup("MyGroup", "CRVNVideoTabGroup", "$$$/Test/Group=Encoding", 0, 0, 0, 0);
    helper.AddIntParam("MyInt", 42, "MyGroup", 0);
    helper.AddBoolParam("MyBool", true, "MyGroup", 0);
    const auto group = *env.Params().Find("MyGroup");
    EXPECT_TRUE(group.isGroup);
    EXPECT_EQ(group.parent, "CRVNVideoTabGroup");
    EXPECT_EQ(group.name, u"Encoding");
    const auto i = *env.Params().Find("MyInt");
    EXPECT_EQ(i.parent, "MyGroup");
    EXPECT_EQ(i.type, kParamTypeInt);
    EXPECT_EQ(i.flags, 0);
    EXPECT_EQ(i.record.version, 1);
    EXPECT_EQ(ValueOf(i.record), 42);
    const ParamValueRecord zero{};
    // An added integer has no range yet: both limits are zero bytes throughout until a range is
    // set.
    EXPECT_EQ(std::memcmp(i.record.minimum, zero.minimum, 128), 0);
    EXPECT_EQ(std::memcmp(i.record.maximum, zero.maximum, 128), 0);
    const auto b = *env.Params().Find("MyBool");
    EXPECT_EQ(b.type, kParamTypeBool);
    // A boolean is stored as a 32-bit 1 or 0, which is why ValueOf can read it.
    EXPECT_EQ(ValueOf(b.record), 1);
}

TEST_F(ParamSuiteHelperTest, AMissingParameterIsStillWrittenAndStaysMissing) {
    // The helper does not stop when the read finds nothing. Both setters go on to the write, and
    // the store does not create the parameter from it.
    helper.SetIntParamValue("CRVNNotThere", 3, 0);
    helper.SetInt64ParamValue("CRVNNotThere", 3, 0);
    EXPECT_EQ(env.Params().CallSlots(), (std::vector<int32_t>{6, 5, 6, 5}));
    EXPECT_FALSE(env.Params().Find("CRVNNotThere").has_value());
}

// Of 300 characters 255 remain, leaving room for the terminator. Two longer identifiers that
// differ only after that point would end up the same.
TEST_F(ParamSuiteHelperTest, AnOverlongIdentifierIsCutToTheRecordsField) {
    const std::string longId(300, 'x');
    helper.AddIntParam(longId.c_str(), 1, "", 0);
    EXPECT_TRUE(env.Params().Find(std::string(255, 'x')).has_value());
}

TEST_F(ParamSuiteHelperTest, NameAndDescriptionReachTheHost) {
    env.Params().SetInt("CRVNVideoQuality", 1);
    // The translation is filed under the key without its "$$$/" prefix and default text, and takes
    // precedence over "Quality".
    qelcore::testing::SetTranslation("Test/Quality", u"Qualität");
    helper.SetParamName("CRVNVideoQuality", "$$$/Test/Quality=Quality", 0);
    std::u16string text = u"How good";
    helper.SetParamDescription("CRVNVideoQuality", text, 0);
    // The helper empties the caller's string, so a caller that still needs the text must keep a
    // copy.
    EXPECT_TRUE(text.empty()) << "taken over";
    EXPECT_EQ(env.Params().Find("CRVNVideoQuality")->name, u"Qualität");
    EXPECT_EQ(env.Params().Find("CRVNVideoQuality")->description, u"How good");
}

// Case counts, and a longer identifier does not match its own beginning. Two empty identifiers are
// equal.
TEST(ParamSuiteHelperIds, SameIdComparesUnitsWithoutFoldingCase) {
    EXPECT_TRUE(ParamSuiteHelper::IsSameParamId("CRVNVideoWidth", "CRVNVideoWidth"));
    EXPECT_FALSE(ParamSuiteHelper::IsSameParamId("CRVNVideoWidth", "crvnvideowidth"));
    EXPECT_FALSE(ParamSuiteHelper::IsSameParamId("CRVNVideoWidth", "CRVNVideoWidth2"));
    EXPECT_TRUE(ParamSuiteHelper::IsSameParamId("", ""));
}

// There is no store to look at, so the test passes when each call returns without using the suite.
TEST(ParamSuiteHelperNoSuite, CallsNothingThroughANullSuite) {
    Helper helper(1, nullptr);
    const int32_t values[] = {1};
    helper.SetIntParamValueList("X", 1, values, kNames);
    (void)helper.SetIntParamRange("X", 1, 2, 0);
    helper.SetParamDisabled("X", true, 0);
    helper.AddIntParam("X", 1, "G", 0);
}

// Every entry keeps its place in the list read: an entry the host fails to read is a zeroed field,
// as every parameter read starts from a zeroed record.
TEST_F(ParamSuiteHelperTest, AListReadKeepsAZeroedFieldForAnEntryTheHostFailsToRead) {
    env.Params().SetInt("CRVNVideoBitDepth", 2);
    const int32_t values[] = {2, 4, 5};
    helper.SetIntParamValueList("CRVNVideoBitDepth", 3, values, kNames);
    std::vector<int32_t> read;
    for (const ParamValueField& f : helper.ListFields("CRVNVideoBitDepth"))
        read.push_back(ParamFieldValue<int32_t>(f.bytes));
    // With no failure the list reads back in the order written, which makes the zeroed fields
    // below the effect of the failing slot.
    EXPECT_EQ(read, (std::vector<int32_t>{2, 4, 5}));

    // Slot 13 reads one entry. The list still has three fields, so its length does not depend on
    // how many of those reads succeed, and positions stay in step with the host's.
    env.Params().FailSlot(13, 7);
    const std::vector<ParamValueField> failed = helper.ListFields("CRVNVideoBitDepth");
    ASSERT_EQ(failed.size(), 3u);
    for (const ParamValueField& f : failed)
        EXPECT_TRUE(std::all_of(std::begin(f.bytes), std::end(f.bytes), [](uint8_t b) { return b == 0; }));
}

}  // namespace
