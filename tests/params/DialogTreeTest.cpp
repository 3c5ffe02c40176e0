// The parameter set the default-parameters selector publishes, through the loaded module, and
// what post-processing adds to a stored set.
#include "DialogTestSupport.h"
#include "PluginModule.h"
#include "qelcore/String.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dialogtest::FieldAs;

// One expected parameter. The numbers are doubles so that one table serves integer and float rows;
// an int32_t such as 16777215 fits a double exactly and is cast back before it is compared.
struct OwnParam {
    const char* id;
    int32_t type;
    const char* parent;
    int32_t flags;
    double minimum, maximum, defaultValue;  // read by type
    int32_t disabled;  // after the states of Animation, the new set's codec
    const char* name;  // "" when the exporter names it not
};

// The exporter's own parameters in the order they are added.
const OwnParam kOwnParams[] = {
    {"CRVNVideoBitDepth", 2, "CRVNBasicVideoGroup", 0, 0, 0, 0, 0, "Depth"},
    {"CRVNKeyframeEvery", 2, "CRVNAdvancedVideoGroup", 0x40, 1, 999, 1, 1, "Key frame every (frames):"},
    {"CRVNExpandStills", 1, "CRVNAdvancedVideoGroup", 0, 0, 0, 0, 0, "Optimize Stills"},
    {"CRVNVideoBitrate", 3, "CRVNVideoBitrateGroup", 0x40, 5, 144000, 1000, 1, "Limit data rate to (kbps):"},
    {"CRVNReorderFrames", 1, "CRVNAdvancedVideoGroup", 0, 0, 0, 0, 1, "Frame Reordering"},
    {"CRVNForceTCTimebase", 1, "CRVNAdvancedVideoGroup", 0, 0, 0, 0, 1, "Force Timecode track to 25/29.97 fps"},
    {"CRVNVideoHinterBool", 1, "CRVNVideoHinterGroup", 0, 0, 0, 0, 0, "Video Hinter Track"},
    {"CRVNVideoPayloadEncoding", 2, "CRVNVideoHinterGroup", 0, 0, 2, 0, 0, "Payload Encoding:"},
    {"CRVNVideoHinterPacketSize", 2, "CRVNVideoHinterGroup", 0, 4, 1466, 1440, 0, "Packet Size Limit (bytes):"},
    {"CRVNVideoHinterPacketDurationLimit", 2, "CRVNVideoHinterGroup", 0, 4, 9999999, 100, 0,
     "Packet Duration Limit (bytes):"},
    {"CRVNVideoHinterInterval", 2, "CRVNVideoHinterGroup", 0, 0, 9999999, 1000, 0, "Interval (ms):"},
    {"CRVNAudioTrackLayout", 2, "CRVNAudioTrackLayoutGroup", 0, 0, 0, 0, 0, "Audio Track Layout"},
    {"CRVNAlternatesLoop", 1, "CRVNAlternatesBasicGroup", 0, 0, 0, 0, 0, "Loop"},
    {"CRVNAlternatesCompressHeader", 1, "CRVNAlternatesBasicGroup", 0, 0, 0, 0, 0, "Compress Movie Header"},
    {"CRVNAlternatesAutoplay", 1, "CRVNAlternatesBasicGroup", 0, 0, 0, 0, 0, "Autoplay"},
    {"CRVNAlternatesStreamingBool", 1, "CRVNAlternatesBasicGroup", 0, 0, 0, 0, 0, "For Streaming Server"},
    {"CRVNAlternatesHintedMovieType", 2, "CRVNAlternatesBasicGroup", 0, 0, 2, 0, 0, "Hint Movie"},
    {"CRVNAlternatesAlternateBool", 1, "CRVNAlternatesSettingsGroup", 0, 0, 0, 0, 0, "Alternate Movie"},
    {"CRVNAlternatesConnection", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "Connection:"},
    {"CRVNAlternatesLanguage", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "Language:"},
    {"CRVNAlternatesPlatform", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "Platform:"},
    {"CRVNAlternatesQuality", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "Quality:"},
    {"CRVNAlternatesComputerPower", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "Computer Power:"},
    {"CRVNAlternatesQTVersion", 2, "CRVNAlternatesTargetDetailsGroup", 0x40, 0, 0, 0, 0, "QuickTime Version:"},
    {"CRVNAlternatesServerPath", 6, "CRVNAlternatesTargetDetailsGroup", 0, 0, 0, 0, 0, "Server Path:"},
};
// Expected in addition to kOwnParams when the application type is 1; kEditingParams takes their
// place under type 0.
const OwnParam kBatchParams[] = {
    {"CRVNVideoBitDepth8BitGray", 1, "CRVNBasicVideoGroup", 0, 0, 0, 0, 1, "Use 8bit grayscale"},
    {"CRVNVideoAlphaType", 1, "CRVNBasicVideoGroup", 0, 0, 0, 0, 0, ""},
    {"CRVNVideoAlphaMatteColor", 2, "CRVNBasicVideoGroup", 0, 0, 16777215, 0, 0, ""},
    {"CRVNVideoAlphaInvert", 1, "CRVNBasicVideoGroup", 0, 0, 0, 0, 0, ""},
};
// Mono discrete ends as an all-zero record with value 0 (its list holds 0 and 5, not the 1 the
// migration wrote), which clears its disabled flag too.
const OwnParam kEditingParams[] = {
    {"CRVNAudioStreamMonoDiscrete", 2, "CRVNAudioChannelConfigurationGroup", 0, 0, 4, 0, 0, "Channel Layout"},
};
// Expected after the default-parameters selector, and again after post-processing has put them
// back into a set they were removed from.
const OwnParam kLaterParams[] = {
    {"CRVNChannelLayout", 2, "CRVNChannelLayoutGroup", 0, 0, 4, 0, 1, "Channel Layout"},
    {"CRVNAudioBitrate", 2, "CRVNAudioBitrateGroup", 0, 0, 3, 0, 0, ""},
};

// One expected group; an empty parent means it stands at the top of the tree.
struct OwnGroup {
    const char* id;
    const char* parent;
    const char* name;
};
// The order of the rows matters: the groups found in the store are compared with this table index
// by index.
const OwnGroup kGroups[] = {
    {"CRVNAdvancedVideoGroup", "CRVNVideoTabGroup", "Advanced Settings"},
    {"CRVNVideoBitrateGroup", "CRVNVideoTabGroup", "Bitrate Settings"},
    {"CRVNVideoHinterGroup", "CRVNVideoTabGroup", "Video Hinter Track Settings"},
    {"CRVNAlternatesTabGroup", "", "Alternates"},
    {"CRVNAlternatesBasicGroup", "CRVNAlternatesTabGroup", "Basic Parameters"},
    {"CRVNAlternatesSettingsGroup", "CRVNAlternatesTabGroup", "Alternate Settings"},
    {"CRVNAlternatesTargetDetailsGroup", "CRVNAlternatesTabGroup", "Alternate Details"},
    {"CRVNAudioTrackLayoutGroup", "CRVNAudioTabGroup", "Audio Track Layout"},
    {"CRVNChannelLayoutGroup", "CRVNAudioTabGroup", "Channel Layout"},
    {"CRVNAudioBitrateGroup", "CRVNAudioTabGroup", "Bitrate Settings"},
};

// Runs each test against the loaded module once per application type. The tests talk to it by
// selector number: 2 yields the instance data, 3 publishes the default parameters, 4
// post-processes the stored ones and 8 hands the instance data back at the end. Selectors 3 and 4
// share one record, which carries the exporter's ID and the instance data.
class DialogTree : public ::testing::TestWithParam<int32_t>, protected moduletest::LoadedModule {
protected:
    // The application type is set before the module starts, so everything from Startup on sees it.
    // The parameter record can be built only after selector 2, because it needs the instance data
    // that call returns.
    void SetUp() override {
        KMX::SetApplicationType(GetParam());
        ASSERT_EQ(Startup(), 0);
        zpInstanceSelectorRecord instance{};
        instance.exporterID = host.ExporterID();
        ASSERT_EQ(plugin.Call(host, 2, &instance), 0);
        instanceData = instance.instanceData;
        record = moduletest::ParamSelectorRecord(instance.exporterID, instanceData);
    }
    // Gives the instance data back under the same exporter ID, then resets the application type,
    // which would otherwise stay at 1 for whatever test runs next in this process.
    void TearDown() override {
        zpInstanceSelectorRecord instance{host.ExporterID(), 0, instanceData};
        plugin.Call(host, 8, &instance);
        KMX::SetApplicationType(0);
    }
    std::string Name(const hostsim::StoredParam& p) { return qelcore::string::UTF16ToStd8String(p.name); }

    // Written by the module at selector 2 and passed back unchanged in every later call; the test
    // never looks inside.
    void* instanceData = nullptr;
    std::vector<unsigned char> record;
};

// Compares a stored parameter with its row. The ASSERTs leave only this function, so after a
// missing parameter the caller goes on to the next row, and the trace names the row that failed.
void ExpectOwnParam(const std::optional<hostsim::StoredParam>& p, const OwnParam& e) {
    SCOPED_TRACE(e.id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, e.type);
    EXPECT_EQ(p->parent, e.parent);
    EXPECT_EQ(p->flags, e.flags);
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(p->name), e.name);
    // The record keeps its values as raw bytes; the type decides whether they are read as a double
    // or as an int32_t.
    const uint8_t* min = p->record.minimum;
    const uint8_t* max = p->record.maximum;
    const uint8_t* def = p->record.value;
    // Exact comparison is right here because the expected values, such as 5, 144000 and 1000, have
    // exact double forms. Rows that match none of these branches are checked only for type,
    // parent, flags, name and disabled state.
    if (e.type == kParamTypeFloat) {
        EXPECT_EQ(FieldAs<double>(min), e.minimum);
        EXPECT_EQ(FieldAs<double>(max), e.maximum);
        EXPECT_EQ(FieldAs<double>(def), e.defaultValue);
    } else if (e.type == kParamTypeInt && std::string(e.id) != "CRVNAudioTrackLayout" &&
               std::string(e.id) != "CRVNAudioStreamMonoDiscrete" && std::string(e.id) != "CRVNVideoBitDepth" &&
               std::string(e.id) != "CRVNAudioBitrate") {
        // (the lists that follow rewrite these: the bitrate without its list as an all-zero record)
        EXPECT_EQ(FieldAs<int32_t>(min), int32_t(e.minimum));
        EXPECT_EQ(FieldAs<int32_t>(max), int32_t(e.maximum));
        EXPECT_EQ(FieldAs<int32_t>(def), int32_t(e.defaultValue));
    } else if (e.type == kParamTypeText) {
        // The OR of the three bytes is zero only if value, minimum and maximum are all zero at
        // that position. The first other byte ends the function, so the disabled state is then not
        // compared.
        for (size_t i = 0; i < sizeof p->record.value; ++i) ASSERT_EQ(def[i] | min[i] | max[i], 0) << "no range or default";
    }
    EXPECT_EQ(p->record.disabled, e.disabled);
}

// Checks the result of selector 3 from several sides: each parameter's record, the groups and
// their order, the calls made to the host's suite, which controls are hidden, and the contents of
// the lists.
TEST_P(DialogTree, DefaultParamsPublishTheWholeTreeInOrder) {
    ASSERT_EQ(plugin.Call(host, 3, record.data()), 0);
    hostsim::ParamStore& store = host.Params();
    const bool batch = GetParam() == 1;

    std::vector<const OwnParam*> expected;
    for (const OwnParam& p : kOwnParams) expected.push_back(&p);
    // The two tables have different lengths and so different array types; copying both into
    // vectors gives the conditional one common type.
    for (const OwnParam& p : batch ? std::vector<OwnParam>(std::begin(kBatchParams), std::end(kBatchParams))
                                   : std::vector<OwnParam>(std::begin(kEditingParams), std::end(kEditingParams)))
        ExpectOwnParam(store.Find(p.id), p);
    for (const OwnParam* p : expected) ExpectOwnParam(store.Find(p->id), *p);
    for (const OwnParam& p : kLaterParams) ExpectOwnParam(store.Find(p.id), p);
    // Each application type must also lack the other's extra parameters, which the table checks
    // alone would not show.
    EXPECT_EQ(store.Find("CRVNAudioStreamMonoDiscrete").has_value(), !batch);
    EXPECT_EQ(store.Find("CRVNVideoAlphaType").has_value(), batch);

    // Groups: parents, names and the order they were added in.
    std::vector<std::string> groupOrder;
    // The text search only narrows the candidates; isGroup decides, since a parameter's identifier
    // could contain "Group" too.
    for (const std::string& id : store.Order())
        if (std::string(id).find("Group") != std::string::npos && store.Find(id)->isGroup) groupOrder.push_back(id);
    // Drops the groups that are not in kGroups, such as CRVNVideoTabGroup, and keeps the store's
    // order for the rest.
    std::vector<std::string> own;
    for (const std::string& id : groupOrder)
        for (const OwnGroup& g : kGroups)
            if (id == g.id) own.push_back(id);
    // Must be fatal: the loop below indexes kGroups by position in own, so a group found twice
    // would make it read past the table's end.
    ASSERT_EQ(own.size(), std::size(kGroups));
    for (size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(kGroups[i].id);
        EXPECT_EQ(own[i], kGroups[i].id);
        const auto g = store.Find(kGroups[i].id);
        EXPECT_EQ(g->parent, kGroups[i].parent);
        EXPECT_EQ(Name(*g), kGroups[i].name);
    }

    // The own parameters come after the groups, in definition order.
    const std::vector<std::string> order = store.Order();
    // Position of an identifier in the store's order. A missing one gives order.size(), which
    // would count as last, so this relies on the presence checks above.
    auto at = [&](const char* id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    // Comparing neighbours is enough, since the order carries over from pair to pair: 24
    // comparisons cover the 25 rows.
    for (size_t i = 1; i < std::size(kOwnParams); ++i) EXPECT_LT(at(kOwnParams[i - 1].id), at(kOwnParams[i].id));
    EXPECT_LT(at("CRVNAudioTrackLayoutGroup"), at("CRVNChannelLayoutGroup"));
    // The later parameters precede the own ones: CRVNVideoBitDepth is the first row of kOwnParams,
    // so CRVNAudioBitrate comes before all of them.
    EXPECT_LT(at("CRVNAudioBitrate"), at("CRVNVideoBitDepth"));

    // The new set starts with Animation; the standard parameters were asked for by set.
    EXPECT_EQ(FieldAs<uint32_t>(store.Find("CRVNVideoCodec")->record.value), FourCC("rle "));
    // Slot 0 of the suite takes the set's number as its first argument; the numbers are collected
    // in call order, so both choice and sequence are checked.
    std::vector<int32_t> sets;
    for (const hostsim::SuiteCall& c : host.SuiteCalls())
        if (c.suite == "Zephrin Export Standard Param Suite" && c.slot == 0) sets.push_back(c.arguments[0]);
    // The outer parentheses are needed because the preprocessor would split the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(sets, (batch ? std::vector<int32_t>{0, 1, 4} : std::vector<int32_t>{0, 11, 4}));
    EXPECT_EQ(store.Find("CRVNAudioCodec")->record.hidden, 0) << "shown under either application type";
    // These are published but hidden, so each must exist in the store as well as carry the flag.
    for (const char* button : {"CRVNCodecPrefs", "CRVNAudioCodecPrefsButton", "CRVNVideoCodecPrefsButton",
                               "CRVNAlternatesTabGroup", "CRVNVideoBitrateBool", "CRVNAudioBitrateGroup"})
        EXPECT_EQ(store.Find(button)->record.hidden, 1) << button;

    // Lists: the codecs of the catalogue, Animation's bit depths, the audio codec.
    const auto codecs = dialogtest::IntList(*store.Find("CRVNVideoCodec"));
    EXPECT_NE(std::find(codecs.begin(), codecs.end(), int32_t(FourCC("apch"))), codecs.end());
    EXPECT_EQ(dialogtest::IntList(*store.Find("CRVNAudioCodec")), std::vector<int32_t>{0});
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(store.Find("CRVNAudioCodec")->list[0].second), "Uncompressed");
    EXPECT_EQ(dialogtest::IntList(*store.Find("CRVNAlternatesLanguage")).size(), 24u);
    // The expected name is the published text letter for letter; changing it here alone makes the
    // test fail.
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(store.Find("CRVNAlternatesLanguage")->list[8].second), "Portugese");
    // The last connection entry is the largest int32_t.
    EXPECT_EQ(dialogtest::IntList(*store.Find("CRVNAlternatesConnection")).back(), 2147483647);
    EXPECT_EQ(dialogtest::IntList(*store.Find("CRVNAudioRatePerSecond")),
              (std::vector<int32_t>{8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000}));
    EXPECT_EQ(store.Find("CRVNVideoFPS")->list.size(), hostsim::HostFrameRates().size());
    // rfind with position 0 can match only at the very start, so this tests that the description
    // begins with the word.
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(store.Find("CRVNVideoBitDepth")->description).rfind("Precision", 0), 0u);
}

TEST_P(DialogTree, PostProcessingAddsTheLaterGroupsToAnOlderSetOnly) {
    ASSERT_EQ(plugin.Call(host, 3, record.data()), 0);
    hostsim::ParamStore& store = host.Params();
    // A set stored by an older version: no channel layout, no audio bitrate, no codec.
    for (const char* id : {"CRVNChannelLayout", "CRVNChannelLayoutGroup", "CRVNAudioBitrate", "CRVNAudioBitrateGroup"})
        store.Remove(id);
    // Zero stands for a set without a codec; post-processing must replace it with the new set's
    // default.
    store.SetInt("CRVNVideoCodec", 0);
    ASSERT_EQ(plugin.Call(host, 4, record.data()), 0);
    for (const OwnParam& p : kLaterParams) ExpectOwnParam(store.Find(p.id), p);
    EXPECT_EQ(FieldAs<uint32_t>(store.Find("CRVNVideoCodec")->record.value), FourCC("rle "));

    // A complete set: nothing is added again, the bitrate list is still refreshed (value 0).
    store.ClearCalls();
    // 7 lies outside the range 0 to 3 and differs from the expected 0, so the last check can tell
    // a refreshed value from one left alone.
    store.SetInt("CRVNAudioBitrate", 7);
    ASSERT_EQ(plugin.Call(host, 4, record.data()), 0);
    // Slots 3 and 4 are the adding calls. The log was cleared after the first post-processing,
    // whose additions would otherwise fail this loop.
    for (const hostsim::ParamCall& c : store.Calls()) EXPECT_TRUE(c.slot != 3 && c.slot != 4) << c.identifier;
    EXPECT_EQ(FieldAs<int32_t>(store.Find("CRVNAudioBitrate")->record.value), 0);
}

// Selector 4 passes the source's channel type to slot 1 of the standard parameter suite, and the
// stored audio codec decides whether it is limited.
TEST_P(DialogTree, TheStandardParamCallGetsTheSourceChannelTypeLimitedWithAnAudioCodec) {
    struct Case {
        uint32_t audioCodec;
        int32_t channelType;
        int32_t passed;
    };
    // Without a codec, 4 passes unchanged; with 'aac ' it becomes 2. The third case shows an upper
    // limit and not a fixed value: 1 stays 1.
    for (const Case& c : {Case{0, 4, 4}, Case{FourCC("aac "), 4, 2}, Case{FourCC("aac "), 1, 1}}) {
        host.Export().exportInfo[8] = c.channelType;
        ASSERT_EQ(plugin.Call(host, 3, record.data()), 0);
        // Stored after selector 3, which publishes the parameters afresh in each round, and before
        // selector 4, which has to see this codec.
        host.Params().SetInt("CRVNAudioCodec", int32_t(c.audioCodec));
        // Selector 3 uses the same suite, so its calls are dropped and only those of selector 4
        // are looked at.
        host.ClearSuiteCalls();
        plugin.Call(host, 4, record.data());
        std::vector<int32_t> passed;
        for (const hostsim::SuiteCall& s : host.SuiteCalls())
            if (s.suite == "Zephrin Export Standard Param Suite" && s.slot == 1) passed.push_back(s.arguments[0]);
        // Comparing whole vectors also requires that the call is made exactly once.
        EXPECT_EQ(passed, std::vector<int32_t>{c.passed}) << c.channelType;
    }
}

TEST_P(DialogTree, TheHostKeepsValuesAsWrittenAndAUsersValueKeepsTheRecord) {
    ASSERT_EQ(plugin.Call(host, 3, record.data()), 0);
    hostsim::ParamStore& store = host.Params();
    // Discrete (5) in a parameter whose range is 0..4: stored as written, never clamped.
    ParamValueRecord layout = store.Find("CRVNChannelLayout")->record;
    const int32_t discrete = 5;
    std::memcpy(layout.value, &discrete, 4);
    // Goes through the host's own suite function, the path an exporter uses, and not through the
    // test's Set.
    ASSERT_EQ(store.SetParamValue(host.ExporterID(), 0, "CRVNChannelLayout", &layout), 0);
    EXPECT_EQ(FieldAs<int32_t>(store.Find("CRVNChannelLayout")->record.value), 5);
    // The user's value: range, flags and the check box stay.
    ParamValueRecord keyframes = store.Find("CRVNKeyframeEvery")->record;
    // Set by hand so that the later check has a distinct state to find; SetInt must replace the
    // value and nothing else.
    keyframes.optionalEnabled = 1;
    store.Set("CRVNKeyframeEvery", keyframes);
    // 5000 is above the maximum of 999 and is still stored as it is, with the maximum unchanged.
    store.SetInt("CRVNKeyframeEvery", 5000);
    const ParamValueRecord after = store.Find("CRVNKeyframeEvery")->record;
    EXPECT_EQ(FieldAs<int32_t>(after.value), 5000);
    EXPECT_EQ(FieldAs<int32_t>(after.maximum), 999);
    EXPECT_EQ(after.optionalEnabled, 1);
    EXPECT_EQ(after.disabled, keyframes.disabled);
}

// Switches one stored set from codec to codec and post-processes after each switch, so every case
// also shows that the previous codec's lists and locks are gone.
TEST_P(DialogTree, EachCodecGetsItsListsAndStates) {
    using Ratio = std::pair<int32_t, int32_t>;
    // Ticks per frame at 254016000000 ticks per second: divided by 25 that is 10160640000, times
    // 1001/30000 it is 8475667200, and times 1001/24000 it is 10594584000.
    constexpr int64_t k25 = 10160640000, k2997 = 8475667200, k23976 = 10594584000;
    // For codecs that do not restrict the ratio the whole host list is expected, in the host's
    // order, so it is taken from the host and not written out here.
    const std::vector<Ratio> hostRatios = [] {
        std::vector<Ratio> r;
        for (const auto& [ratio, name] : hostsim::HostPixelAspectRatios()) r.push_back(ratio);
        return r;
    }();
    const std::vector<int64_t> hostRates = [] {
        std::vector<int64_t> r;
        for (const auto& [ticks, name] : hostsim::HostFrameRates()) r.push_back(ticks);
        return r;
    }();
    // What one codec should leave in the dialog. The last four fields are compared directly with
    // the disabled or hidden flags, so 1 means off or hidden.
    struct Case {
        uint32_t codec;
        std::vector<int32_t> bitDepths;
        int32_t width, height;  // 0: not fixed (the stored 1920x1080 stays)
        std::vector<int64_t> rates;
        std::vector<Ratio> ratios;
        int32_t fieldType;  // -1: free
        int32_t keyframesOff, qualityOff, audioCodecOff, expandStillsHidden;
    };
    // Fixed formats such as 'dvcp' pin size, rate, ratios and field type, while 'apch' leaves them
    // to the host's lists. 'CFHD' is the only row with quality enabled, and 'avc1' the only one
    // with key frames enabled.
    const Case cases[] = {
        {FourCC("apch"), {2, 4}, 0, 0, hostRates, hostRatios, -1, 1, 1, 0, 0},
        {FourCC("ap4h"), {2, 3, 4, 5}, 0, 0, hostRates, hostRatios, -1, 1, 1, 0, 0},
        {FourCC("dvcp"), {2}, 720, 576, {k25}, {{768, 702}, {1024, 702}}, 2, 1, 1, 0, 0},
        {FourCC("dvh3"), {2}, 1280, 1080, {k2997, k23976}, {{3, 2}}, 0, 1, 1, 0, 0},
        {FourCC("pr24"), {2}, 720, 480, {k23976}, {{10, 11}, {40, 33}}, 0, 1, 1, 0, 0},
        {FourCC("CFHD"), {2, 3}, 0, 0, hostRates, hostRatios, -1, 1, 0, 1, 0},
        {FourCC("rle "), {2, 3}, 0, 0, hostRates, hostRatios, -1, 1, 1, 1, 0},
        // H.264 at the default level (Unrestricted), which allows no interlacing.
        {FourCC("avc1"), {2}, 0, 0, hostRates, hostRatios, 0, 0, 1, 0, 1},
    };
    ASSERT_EQ(plugin.Call(host, 3, record.data()), 0);
    hostsim::ParamStore& store = host.Params();
    const int32_t rebuild = 1;
    // The rebuild field of the parameter record, an int32_t at 0x14. It is written once, as all
    // cases pass the same record.
    std::memcpy(record.data() + 0x14, &rebuild, 4);
    for (const Case& c : cases) {
        // Unpacks the code from the high byte down for the trace: 0x61706368 becomes "apch". The
        // final 0 ends the string.
        const char code[5] = {char(c.codec >> 24), char(c.codec >> 16), char(c.codec >> 8), char(c.codec), 0};
        SCOPED_TRACE(code);
        store.SetInt("CRVNVideoCodec", int32_t(c.codec));
        // Width and height are put back for each case because a fixed format overwrites them:
        // 'pr24' leaves 720x480, and 'CFHD' after it expects 1920x1080.
        store.SetInt("CRVNVideoWidth", 1920);
        store.SetInt("CRVNVideoHeight", 1080);
        ASSERT_EQ(plugin.Call(host, 4, record.data()), 0);
        // Looks the parameter up anew on each use, so it reads the state after this case's
        // post-processing.
        auto get = [&](const char* id) { return *store.Find(id); };
        auto value = [&](const char* id) { return FieldAs<int32_t>(get(id).record.value); };
        EXPECT_EQ(dialogtest::IntList(get("CRVNVideoBitDepth")), c.bitDepths);
        EXPECT_EQ(value("CRVNVideoWidth"), c.width ? c.width : 1920);
        EXPECT_EQ(value("CRVNVideoHeight"), c.height ? c.height : 1080);
        EXPECT_EQ(get("CRVNVideoWidth").record.disabled, c.width ? 1 : 0);
        std::vector<int64_t> rates;
        for (const auto& e : get("CRVNVideoFPS").list) rates.push_back(FieldAs<int64_t>(e.first.bytes));
        EXPECT_EQ(rates, c.rates);
        // With a single rate there is nothing to choose and the control is disabled, as for
        // 'dvcp'; 'dvh3' offers two and keeps it enabled.
        EXPECT_EQ(get("CRVNVideoFPS").record.disabled, c.rates.size() == 1 ? 1 : 0);
        std::vector<Ratio> ratios;
        // A ratio entry holds two 32-bit numbers one after the other, so 10:11 is 10 in the first
        // four bytes and 11 in the next four.
        for (const auto& e : get("CRVNVideoAspect").list)
            ratios.emplace_back(FieldAs<int32_t>(e.first.bytes), FieldAs<int32_t>(e.first.bytes + 4));
        EXPECT_EQ(ratios, c.ratios);
        // 0 is itself a fixed field type, as for 'pr24', which is why a free one is marked with
        // -1.
        EXPECT_EQ(get("CRVNVideoFieldType").record.disabled, c.fieldType >= 0 ? 1 : 0);
        // For a free field type max(-1, 0) gives 0, the value expected to be stored when nothing
        // fixes it.
        EXPECT_EQ(value("CRVNVideoFieldType"), std::max(c.fieldType, 0));
        EXPECT_EQ(get("CRVNKeyframeEvery").record.disabled, c.keyframesOff);
        EXPECT_EQ(get("CRVNVideoQuality").record.disabled, c.qualityOff);
        EXPECT_EQ(get("CRVNAudioCodec").record.disabled, c.audioCodecOff);
        EXPECT_EQ(get("CRVNExpandStills").record.hidden, c.expandStillsHidden);
    }
}

// Type 1 selects the batch expectations and type 0 the editing ones, so both sides of each
// condition on the type are run.
INSTANTIATE_TEST_SUITE_P(ApplicationTypes, DialogTree, ::testing::Values(0, 1));

}  // namespace
