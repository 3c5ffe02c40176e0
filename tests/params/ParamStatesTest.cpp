// The parameter states the chosen codec sets: frame size, frame-rate and pixel-aspect lists,
// field type, enabled and hidden flags; the process-wide copies of the host's lists.
#include "DialogTestSupport.h"
#include "Pallant/DNxHD.h"
#include "qelcore/String.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::Dialog;
using dialogtest::FieldAs;
using qelmediatypes::PixelAspectRatio;

// Puts one made-up codec into the exporter's catalogue, stores a few dialog values, runs the state
// update and reads back from the simulated host what became of the parameters. The set-up stores
// the standard parameters and their defaults first, so a test changes just what it is about.
// Values and ranges are raw bytes in a record, so the setters patch a copy of the stored record
// and put it back whole. The tests on list copies and DNx output go through post-processing
// instead. Frame durations are ticks, 254016000000 to the second: 10160640000 is 1/25 s.
constexpr int64_t k25 = 10160640000, k2997 = 8475667200, k50 = 5080320000;

// A codec of the exporter's catalogue replaced by an item made for the test.
class ParamStates : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test reads parameters that
    // were not filled in.
    void SetUp() override {
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
    }
    // The item replaces the whole catalogue and is then selected by its code, so the update has no
    // other codec to find. Values to be clamped or replaced must be stored before this call. The
    // rebuild flag matters to the audio codec parameter, which is reset and disabled only when it
    // is true.
    void Apply(const Wrenfield::VideoCodecItem& item, bool rebuild = true) {
        d.object->mVideoCodecCatalogue = {item};
        d.SetInt("CRVNVideoCodec", int32_t(item.code));
        d.object->UpdateParamStates(d.ID(), rebuild);
    }
    // Keeps the order of the stored list, so comparing with an expected vector checks the order as
    // well as the entries.
    std::vector<int64_t> Durations() {
        std::vector<int64_t> v;
        for (const auto& e : d.Get("CRVNVideoFPS").list) v.push_back(FieldAs<int64_t>(e.first.bytes));
        return v;
    }
    // A ratio is two 32-bit integers side by side in the value bytes: numerator first, denominator
    // four bytes on.
    std::vector<std::pair<int32_t, int32_t>> Ratios() {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (const auto& e : d.Get("CRVNVideoAspect").list)
            v.emplace_back(FieldAs<int32_t>(e.first.bytes), FieldAs<int32_t>(e.first.bytes + 4));
        return v;
    }
    // Writes past the value list on purpose: a duration such as 777 that no list holds can be
    // stored, to see whether the update keeps or replaces it.
    void SetFPS(int64_t ticks) {
        hostsim::StoredParam p = d.Get("CRVNVideoFPS");
        std::memcpy(p.record.value, &ticks, 8);
        d.Params().Set("CRVNVideoFPS", p.record);
    }
    // Uses the byte layout that Ratios() reads, and like SetFPS leaves the record's flags and
    // range as they were.
    void SetAspect(int32_t n, int32_t den) {
        hostsim::StoredParam p = d.Get("CRVNVideoAspect");
        std::memcpy(p.record.value, &n, 4);
        std::memcpy(p.record.value + 4, &den, 4);
        d.Params().Set("CRVNVideoAspect", p.record);
    }
    // The array of five characters admits a code of exactly four plus the terminator, so short
    // codes need their padding space, as in "dvc ". The other fields keep the item's defaults, and
    // a test sets only the limits it needs.
    static Wrenfield::VideoCodecItem Item(const char (&code)[5]) {
        Wrenfield::VideoCodecItem item;
        item.code = FourCC(code);
        return item;
    }
    // Gives the host's rates in the form and order of Durations(), so the two can be compared
    // directly.
    std::vector<int64_t> HostDurations() {
        std::vector<int64_t> v;
        for (const auto& [ticks, name] : hostsim::HostFrameRates()) v.push_back(ticks);
        return v;
    }
    Dialog d;
};

// Equal limits fix the size: 640x480 becomes 1920x1080 and both parameters are disabled. Limits of
// zero leave the general range, 8 to 30000 in width. The height then ends at 8192 under
// application type 0 and at 30000 under type 1, so a stored 9000 is cut to 8192 in the second row
// and kept in the third. The last row raises 4x4 to the codec's minimum of 16x16.
TEST_F(ParamStates, FrameSizeFollowsTheCodecsLimits) {
    struct Case {
        uint32_t minW, maxW, minH, maxH;
        int32_t appType;
        int32_t width, height;  // stored
        int32_t widthAfter, heightAfter, disabled, widthRange[2], heightRange[2];
    };
    const Case cases[] = {
        {1920, 1920, 1080, 1080, 0, 640, 480, 1920, 1080, 1, {1920, 1920}, {1080, 1080}},
        {0, 0, 0, 0, 0, 40000, 9000, 30000, 8192, 0, {8, 30000}, {8, 8192}},
        {0, 0, 0, 0, 1, 40000, 9000, 30000, 9000, 0, {8, 30000}, {8, 30000}},
        {16, 4096, 16, 2160, 0, 4, 4, 16, 16, 0, {16, 4096}, {16, 2160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minW << "x" << c.minH << " app " << c.appType);
        // The type is not an argument of the update, so each row sets its own before Apply. The
        // last row sets 0 again.
        KMX::SetApplicationType(c.appType);
        Wrenfield::VideoCodecItem item = Item("apch");
        item.minWidth = c.minW, item.maxWidth = c.maxW, item.minHeight = c.minH, item.maxHeight = c.maxH;
        d.SetInt("CRVNVideoWidth", c.width);
        d.SetInt("CRVNVideoHeight", c.height);
        Apply(item);
        EXPECT_EQ(d.Int("CRVNVideoWidth"), c.widthAfter);
        EXPECT_EQ(d.Int("CRVNVideoHeight"), c.heightAfter);
        EXPECT_EQ(d.Get("CRVNVideoWidth").record.disabled, c.disabled);
        EXPECT_EQ(d.Get("CRVNVideoHeight").record.disabled, c.disabled);
        EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoWidth").record.minimum), c.widthRange[0]);
        EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoWidth").record.maximum), c.widthRange[1]);
        EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoHeight").record.minimum), c.heightRange[0]);
        EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoHeight").record.maximum), c.heightRange[1]);
    }
}

// The steps share one dialog and build on each other: the last one needs the host's list that the
// step before it brought back.
TEST_F(ParamStates, FrameRatesComeFromTheCodecElseFromTheHostsList) {
    // One allowed duration: disabled, a one-entry list, the value forced.
    Wrenfield::VideoCodecItem pal = Item("dvcp");
    pal.frameDurations = {k25};
    // 29.97 is not among the codec's durations, so the value has to move to 25 fps and not merely
    // stay.
    SetFPS(k2997);
    Apply(pal);
    EXPECT_EQ(Durations(), std::vector<int64_t>{k25});
    EXPECT_EQ(FieldAs<int64_t>(d.Get("CRVNVideoFPS").record.value), k25);
    EXPECT_EQ(d.Get("CRVNVideoFPS").record.disabled, 1);

    // A duration the host never named is not offered.
    Wrenfield::VideoCodecItem odd = Item("dvcp");
    odd.frameDurations = {k25, 12345, k50};
    // The stored value is still 25 fps from the step above and is listed, and with two entries
    // left to choose from the parameter is enabled again.
    Apply(odd);
    EXPECT_EQ(Durations(), (std::vector<int64_t>{k25, k50}));
    EXPECT_EQ(d.Get("CRVNVideoFPS").record.disabled, 0);

    // Back to a codec of any rate: the host's list, an unlisted value becomes its first entry.
    SetFPS(777);
    // The list in place is the codec's, so it is rebuilt, and a rebuild looks at the stored value
    // too. That is what replaces 777 here and not in the next step.
    Apply(Item("apch"));
    EXPECT_EQ(Durations(), HostDurations());
    EXPECT_EQ(FieldAs<int64_t>(d.Get("CRVNVideoFPS").record.value), HostDurations().front());
    // The flag is 0 while the value comes from the list; the pixel-aspect test sees 1 when an
    // unlisted ratio is kept.
    EXPECT_EQ(d.Get("CRVNVideoFPS").listFlag, 0);

    // The host's list already there: nothing is rebuilt, an unlisted value stays.
    SetFPS(777);
    // Drops the calls of the rebuild above, which would otherwise be counted below.
    d.Params().ClearCalls();
    Apply(Item("apch"));
    // A list is written with one call to slot 11 and one to slot 10 for each entry. Looking for
    // those calls is needed because a rebuild with the same entries would leave an equal list.
    for (const hostsim::ParamCall& c : d.Params().Calls())
        EXPECT_FALSE(c.identifier == "CRVNVideoFPS" && (c.slot == 10 || c.slot == 11));
    EXPECT_EQ(FieldAs<int64_t>(d.Get("CRVNVideoFPS").record.value), 777);
}

// With the codec's own list, 1:1 is not offered and becomes the first entry, 10:11. With the
// host's list, 7:5 is not offered either but stays, and listFlag turns to 1 to mark it.
TEST_F(ParamStates, PixelAspectRatiosKeepAnUnlistedValueOnlyWithTheHostsList) {
    Wrenfield::VideoCodecItem ntsc = Item("dvc ");
    ntsc.pixelAspectRatios = {{10, 11}, {40, 33}};
    SetAspect(1, 1);
    Apply(ntsc);
    EXPECT_EQ(Ratios(), (std::vector<std::pair<int32_t, int32_t>>{{10, 11}, {40, 33}}));
    EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoAspect").record.value), 10);
    EXPECT_EQ(d.Get("CRVNVideoAspect").listFlag, 0);

    SetAspect(7, 5);
    Apply(Item("apch"));
    EXPECT_EQ(Ratios().size(), hostsim::HostPixelAspectRatios().size());
    EXPECT_EQ(d.Get("CRVNVideoAspect").listFlag, 1);
    EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoAspect").record.value), 7) << "kept";
    EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoAspect").record.value + 4), 5);
}

// A field order set by the codec is both stored and locked. Reordering was not allowed in the
// item, so it is disabled while the key-frame interval beside it is enabled.
TEST_F(ParamStates, FlagsFollowTheCodecsAllowances) {
    Wrenfield::VideoCodecItem item = Item("apch");
    item.fieldOrder = 2;
    item.allowsKeyFrameInterval = 1;
    item.allowsQuality = 1;
    item.forcesUncompressedAudio = 1;
    // Any value other than 0 would do: it makes the later reset to 0 visible and keeps the sample
    // type hidden until then.
    d.SetInt("CRVNAudioCodec", 5);
    Apply(item, false);
    EXPECT_EQ(d.Int("CRVNVideoFieldType"), 2);
    EXPECT_EQ(d.Get("CRVNVideoFieldType").record.disabled, 1);
    EXPECT_EQ(d.Get("CRVNKeyframeEvery").record.disabled, 0);
    EXPECT_EQ(d.Get("CRVNReorderFrames").record.disabled, 1);
    EXPECT_EQ(d.Get("CRVNVideoQuality").record.disabled, 0);
    EXPECT_EQ(d.Get("CRVNAudioCodec").record.disabled, 0) << "without rebuild";
    EXPECT_EQ(d.Get("CRVNAudioSampleType").record.hidden, 1) << "an audio codec is chosen";
    // Forced uncompressed audio takes hold only now: the audio codec goes from 5 to 0 and is
    // disabled, and with no audio codec left the sample type is shown.
    Apply(item, true);
    EXPECT_EQ(d.Get("CRVNAudioCodec").record.disabled, 1);
    EXPECT_EQ(d.Int("CRVNAudioCodec"), 0);
    EXPECT_EQ(d.Get("CRVNAudioSampleType").record.hidden, 0);

    // The timecode switch is offered at 50, 59.94 and 60 fps only.
    const std::pair<int64_t, int32_t> rates[] = {{k50, 0}, {4237833600, 0}, {4233600000, 0},
                                                 {k25, 1}, {k2997, 1},      {8467200000, 1}};
    // Both sides of the limit are covered: 4233600000 ticks are 60 fps and enable the switch,
    // 8467200000 are 30 fps and disable it.
    for (const auto& [ticks, disabled] : rates) {
        SetFPS(ticks);
        // This codec names no durations, so the stored rate is not forced to another one before
        // the flag is worked out.
        Apply(Item("apch"));
        EXPECT_EQ(d.Get("CRVNForceTCTimebase").record.disabled, disabled) << ticks;
    }

    // Streaming and alternate switches show their groups.
    d.SetInt("CRVNAlternatesStreamingBool", 1);
    // The streaming switch shows its own group and leaves the two groups of the alternates hidden.
    Apply(Item("apch"));
    EXPECT_EQ(d.Get("CRVNVideoHinterGroup").record.hidden, 0);
    EXPECT_EQ(d.Get("CRVNAlternatesTargetDetailsGroup").record.hidden, 1);
    EXPECT_EQ(d.Get("CRVNAlternatesTabGroup").record.hidden, 1);
}

// A record that already has the range 5 to 144000 is left alone, even with 200000 stored above the
// maximum. A record with the range 1 to 500000 gets the range anew, and its value becomes 1000. A
// clamp would have given 144000, so this is a reset.
TEST_F(ParamStates, TheDataRateLimitGetsItsRangeOnlyWhenTheRangeIsOff) {
    Wrenfield::VideoCodecItem item = Item("apch");
    item.allowsDataRateLimit = 1;
    auto setBitrate = [&](double v, double lo, double hi) {
        hostsim::StoredParam p = d.Get("CRVNVideoBitrate");
        std::memcpy(p.record.value, &v, 8);
        std::memcpy(p.record.minimum, &lo, 8);
        std::memcpy(p.record.maximum, &hi, 8);
        d.Params().Set("CRVNVideoBitrate", p.record);
    };
    setBitrate(200000.0, 5.0, 144000.0);
    Apply(item);
    EXPECT_EQ(FieldAs<double>(d.Get("CRVNVideoBitrate").record.value), 200000.0);
    EXPECT_EQ(d.Get("CRVNVideoBitrate").record.disabled, 0);
    setBitrate(200000.0, 1.0, 500000.0);
    Apply(item);
    EXPECT_EQ(FieldAs<double>(d.Get("CRVNVideoBitrate").record.value), 1000.0);
    EXPECT_EQ(FieldAs<double>(d.Get("CRVNVideoBitrate").record.maximum), 144000.0);
    // An item that does not allow a data-rate limit disables the parameter.
    Apply(Item("apch"));
    EXPECT_EQ(d.Get("CRVNVideoBitrate").record.disabled, 1);
}

// A channel value of -51 enables the layout under either track layout tried. Other channel counts
// need track layout 0 or 1: six channels are enabled with 1 and disabled with 2.
TEST_F(ParamStates, TheChannelLayoutIsEnabledFor51OrASingleOrMonoTrackLayout) {
    struct Case {
        int32_t channels, trackLayout, disabled;
    };
    for (const Case& c : {Case{-51, 2, 0}, Case{-51, 65535, 0}, Case{2, 0, 0}, Case{6, 1, 0}, Case{6, 2, 1},
                          Case{2, 65535, 1}}) {
        d.SetInt("CRVNAudioNumChannels", c.channels);
        d.SetInt("CRVNAudioTrackLayout", c.trackLayout);
        Apply(Item("apch"));
        EXPECT_EQ(d.Get("CRVNChannelLayout").record.disabled, c.disabled) << c.channels << " " << c.trackLayout;
        EXPECT_EQ(d.Get("CRVNAudioTrackLayout").record.disabled, 0);
    }
}

// The order is the point: the second codec does not hide the parameter, but its update does not
// show it again either.
TEST_F(ParamStates, OptimizeStillsStaysHiddenOnceAnH26xCodecHidIt) {
    Apply(Item("avc1"));
    EXPECT_EQ(d.Get("CRVNExpandStills").record.hidden, 1);
    Apply(Item("apch"));
    EXPECT_EQ(d.Get("CRVNExpandStills").record.hidden, 1);
}

// The copies belong to the process and outlive the dialog, so this test empties them itself
// whenever it needs a fresh start.
TEST_F(ParamStates, TheHostsListsAreCopiedOnceAndAnEmptyCopyKeepsTheHostsList) {
    const size_t rates = hostsim::HostFrameRates().size();
    EXPECT_EQ(Wrenfield::testing::CachedFrameRateCount(), rates);
    EXPECT_EQ(Wrenfield::testing::CachedAspectRatioCount(), hostsim::HostPixelAspectRatios().size());
    // Appending on each run of the defaults would give three times the host's count.
    ASSERT_EQ(d.DefaultParams(), 0);
    ASSERT_EQ(d.DefaultParams(), 0);
    EXPECT_EQ(Wrenfield::testing::CachedFrameRateCount(), rates) << "never grows";

    // Nothing copied yet (a stored set post-processed in a fresh process): the host's list stays.
    Wrenfield::testing::ResetHostListCaches();
    // The unlisted value acts as a marker: a list rebuilt from the empty copy would change the
    // list or replace 777.
    SetFPS(777);
    const std::vector<int64_t> before = Durations();
    EXPECT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(Durations(), before);
    EXPECT_EQ(FieldAs<int64_t>(d.Get("CRVNVideoFPS").record.value), 777);

    // A host whose aspect list is empty is copied once too: repeated calls add nothing.
    Wrenfield::testing::ResetHostListCaches();
    d.Params().ClearConstrainedValues(d.ID(), 0, "CRVNVideoAspect");
    // The empty aspect copy must not count as "not copied yet": a repeat on that ground would add
    // the frame rates again.
    for (int i = 0; i < 3; ++i) d.object->CacheAspectAndFrameRateLists(d.ID());
    EXPECT_EQ(Wrenfield::testing::CachedFrameRateCount(), rates);
    EXPECT_EQ(Wrenfield::testing::CachedAspectRatioCount(), 0u);
}

// DNx output: the helper's frame size, rates and pixel aspect stay through the state update,
// with what it disabled; another codec brings the host's lists back and hides the DNx
// parameters.
TEST_F(ParamStates, DNxOutputKeepsTheConstraintsOfItsCompression) {
    // The dialog stores a compression's index, not its ID. The result is used directly, so the ID
    // must be one the helper knows.
    const auto index = [](uint32_t id) { return int32_t(Pallant::GetCompressionInfoForCompressionID(id)->index); };
    EXPECT_EQ(d.Get("CRVNVideoResolution").parent, "CRVNVideoCodecGroup");
    EXPECT_EQ(d.Get("CRVNVideoResolution").name, u"Resolution");
    EXPECT_EQ(d.Get("CRVNDNxHDAlphaType").name, u"Alpha");
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("AVdn")));
    d.SetInt("CRVNVideoResolution", index(1251));  // 1280x720p
    SetFPS(k50);
    ASSERT_EQ(d.PostProcess(), 0);
    uint32_t count = 0;
    Pallant::GetAllCompressionInfos(&count);
    // One list entry for each compression the helper reports.
    EXPECT_EQ(d.List("CRVNVideoResolution").size(), count);
    EXPECT_EQ(d.Get("CRVNVideoResolution").record.hidden, 0);
    EXPECT_EQ(d.Get("CRVNDNxHDAlphaType").record.hidden, 0);
    EXPECT_EQ(d.Get("CRVNVideoBitDepth").record.hidden, 1);
    EXPECT_EQ(d.Int("CRVNVideoWidth"), 1280);
    EXPECT_EQ(d.Int("CRVNVideoHeight"), 720);
    EXPECT_EQ(d.Get("CRVNVideoWidth").record.disabled, 1);
    EXPECT_EQ(d.Get("CRVNVideoHeight").record.disabled, 1);
    // The rates run from 23.976 to 59.94 fps. The stored 50 is among them and therefore stays.
    const std::vector<int64_t> rates720{10594584000, k25, k2997, k50, 4237833600};
    EXPECT_EQ(Durations(), rates720);
    EXPECT_EQ(FieldAs<int64_t>(d.Get("CRVNVideoFPS").record.value), k50);
    EXPECT_EQ(Ratios(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    EXPECT_EQ(d.Get("CRVNVideoAspect").record.disabled, 1);
    EXPECT_EQ(d.List("CRVNVideoFieldType"), std::vector<int32_t>{0});
    EXPECT_EQ(d.Get("CRVNForceTCTimebase").record.disabled, 0) << "50 frames a second";

    // Nothing chosen: DNxHR HQ, stored by the dialog, with the frame size it takes.
    d.SetInt("CRVNVideoResolution", 0);
    // 101 is below the smallest width the default compression takes, which the second pass raises
    // to 256.
    d.SetInt("CRVNVideoWidth", 101);
    ASSERT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(d.Int("CRVNVideoResolution"), index(1272));
    // The first pass stores the default choice, and this one starts from it, so the frame size is
    // checked only afterwards.
    ASSERT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(d.Int("CRVNVideoWidth"), 256);
    EXPECT_EQ(d.Get("CRVNVideoWidth").record.disabled, 0);
    EXPECT_EQ(Durations().size(), 8u);

    // Leaving DNx has to undo everything above: the flags swap back and both lists are the host's
    // again.
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    ASSERT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(d.Get("CRVNVideoResolution").record.hidden, 1);
    EXPECT_EQ(d.Get("CRVNDNxHDAlphaType").record.hidden, 1);
    EXPECT_EQ(d.Get("CRVNVideoBitDepth").record.hidden, 0);
    EXPECT_EQ(Durations(), HostDurations());
    EXPECT_EQ(Ratios().size(), hostsim::HostPixelAspectRatios().size());
    EXPECT_EQ(d.Get("CRVNVideoWidth").record.disabled, 0);
}

}  // namespace
