// The value lists of the export dialog and the rule each applies to a stored value it lacks.
#include "DialogTestSupport.h"
#include "Pallant/Testing.h"
#include "qelcore/String.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::Dialog;
using Choices = std::vector<int32_t>;

// Gives each test a dialog that already holds the standard parameters and their defaults. A test
// edits the choices or bounds in d.instance, stores a value, and calls Fill to see which list
// results and what becomes of the value.
class ValueLists : public ::testing::Test {
protected:
    void SetUp() override {
        d.AddStandardParams();
        // A fatal failure here keeps the test body from running on parameters without defaults.
        ASSERT_EQ(d.DefaultParams(), 0);
    }
    void Fill() { d.object->FillParamValueLists(d.ID(), d.instance); }
    Dialog d;
};

// The order of the rules matters: a listed code stays, a single entry wins outright, then the
// highest entry below 3 is taken, and failing that the value stays. So 4 against {2, 3} becomes 2,
// not the nearer 3, and 1 against {4} becomes 4 although 4 is not below 3.
TEST_F(ValueLists, BitDepthKeepsAListedCodeElseTakesTheBestBelow3) {
    struct Case {
        uint32_t codec;
        Choices choices;
        int32_t stored;
        int32_t expected;
        int32_t deepColor;
    };
    const Case cases[] = {
        {FourCC("apch"), {2, 3}, 4, 2, 0},
        {FourCC("apch"), {2, 3}, 3, 3, 0},
        {FourCC("apch"), {4}, 1, 4, 0},     // one entry: that entry
        {FourCC("CFHD"), {2, 3}, 5, 5, 0},  // CineForm treats 5 as 3: listed, kept
        {FourCC("apch"), {4, 5}, 1, 1, 0},  // nothing below 3 listed: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " of " << c.choices.size());
        // The codec is stored before the fill because it decides both the entry names and whether
        // 5 counts as 3.
        d.SetInt("CRVNVideoCodec", int32_t(c.codec));
        d.SetInt("CRVNVideoBitDepth", c.stored);
        // Cleared in each row to show that filling the list leaves deep colour off, unlike the
        // direct snap at the end of the test.
        d.SetInt("CRVNRenderDeepColor", 0);
        d.instance.bitDepthChoices = c.choices;
        Fill();
        EXPECT_EQ(d.List("CRVNVideoBitDepth"), c.choices);
        EXPECT_EQ(d.Int("CRVNVideoBitDepth"), c.expected);
        EXPECT_EQ(d.Int("CRVNRenderDeepColor"), c.deepColor);
    }
    // CineForm's own names; the snap of 5 gives 3 and turns deep colour on.
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    d.instance.bitDepthChoices = {2, 3};
    Fill();
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(d.Get("CRVNVideoBitDepth").list[0].second), "8-bpc");
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("CFHD")));
    d.instance.bitDepthChoices = {2, 3};
    Fill();
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(d.Get("CRVNVideoBitDepth").list[0].second), "YUV 10-bpc");
    // The code to snap is passed in, not read from the parameter, which holds 2 by now: the last
    // row left 1, and the ProRes fill moved it to the best entry below 3.
    d.object->SnapVideoBitDepth(d.ID(), 5);
    EXPECT_EQ(d.Int("CRVNVideoBitDepth"), 3);
    EXPECT_EQ(d.Int("CRVNRenderDeepColor"), 1);
}

// The channel count is settled first and the other lists follow from the result. In the first row
// -51 is not offered and becomes 1, so the layouts listed are those of mono, {0} and {0, 5}, not
// the 5.1 set {1, 2, 3}. A channel layout missing from its list takes the first entry.
TEST_F(ValueLists, ChannelCountTrackLayoutAndChannelLayoutFollowTheChoices) {
    struct Case {
        Choices choices;
        int32_t channels, trackLayout, channelLayout;
        int32_t channelsAfter;
        // Mono tracks (1) are listed from five channels up in these rows, and stereo pairs (2)
        // only where the count is also even: 5 gives {0, 1}, 6 gives {0, 1, 2}. 5.1 always stays
        // on a single track.
        Choices trackLayouts;
        Choices channelLayouts;
        // A stored track layout is not simply matched against its list. It is reset to 0 for 5.1
        // or when there is just one channel choice; in the first row 1 stays although the list is
        // {0}.
        int32_t trackLayoutAfter, channelLayoutAfter;
    };
    const Case cases[] = {
        {{1, 2}, -51, 1, 0, 1, {0}, {0, 5}, 1, 0},            // 5.1 not offered: mono, one track
        {{1, 2, 6}, 6, 2, 3, 6, {0, 1, 2}, {0, 5}, 2, 0},     // 3 → 0
        {{1, 2, 5}, 5, 0, 5, 5, {0, 1}, {0, 5}, 0, 5},
        {{1, 2, -51}, -51, 1, 0, -51, {0}, {1, 2, 3}, 0, 1},  // 5.1: single track, layout 1
        {{1, 2, -51}, -51, 0, 2, -51, {0}, {1, 2, 3}, 0, 2},
        {{1, 2, 8}, 8, 0, 4, 8, {0, 1, 2}, {0, 5, 4}, 0, 4},
        {{1, 2, 8}, 8, 1, 4, 8, {0, 1, 2}, {0, 5}, 1, 0},
        {{2}, 2, 2, 0, 2, {0}, {0, 5}, 0, 0},                 // one choice: single track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " t=" << c.trackLayout << " l=" << c.channelLayout);
        d.instance.channelCountChoices = c.choices;
        // The rows share one dialog, so all three stored values are set again each time; otherwise
        // a row would start from what the fill before it left behind.
        d.SetInt("CRVNAudioNumChannels", c.channels);
        d.SetInt("CRVNAudioTrackLayout", c.trackLayout);
        d.SetInt("CRVNChannelLayout", c.channelLayout);
        Fill();
        EXPECT_EQ(d.Int("CRVNAudioNumChannels"), c.channelsAfter);
        // Layout 4 depends on the track layout too: with 8 channels it is listed for a single
        // track (0) but not for mono tracks (1), where a stored 4 falls back to 0.
        EXPECT_EQ(d.List("CRVNAudioTrackLayout"), c.trackLayouts);
        EXPECT_EQ(d.List("CRVNChannelLayout"), c.channelLayouts);
        EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), c.trackLayoutAfter);
        EXPECT_EQ(d.Int("CRVNChannelLayout"), c.channelLayoutAfter);
    }
    // "@0" is the number: 6 mono tracks, 3 stereo pairs.
    d.instance.channelCountChoices = {1, 2, 6};
    d.SetInt("CRVNAudioNumChannels", 6);
    Fill();
    const auto layouts = d.Get("CRVNAudioTrackLayout").list;
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(layouts[1].second), "6 Mono Tracks");
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(layouts[2].second), "3 Stereo Pairs");
    EXPECT_EQ(d.List("CRVNAudioStreamMonoDiscrete"), (Choices{0, 5}));
}

TEST_F(ValueLists, ResetsOfTheTrackLayoutKeepTheMigrationMarker) {
    // These are the two situations that otherwise reset the track layout to 0: a single channel
    // choice, and 5.1. The last entry of each set, 2 or -51, is the count that brings the reset
    // about.
    for (const Choices& choices : {Choices{2}, Choices{1, 2, -51}}) {
        d.instance.channelCountChoices = choices;
        d.SetInt("CRVNAudioNumChannels", choices.back());
        d.SetInt("CRVNAudioTrackLayout", Wrenfield::kAudioTrackLayoutMigrated);
        Fill();
        EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), Wrenfield::kAudioTrackLayoutMigrated) << choices.size();
    }
}

TEST_F(ValueLists, SampleRatesStayWithinTheBounds) {
    // Values outside 8000 to 96000 move to the nearer bound, and those inside stay as they are.
    const std::pair<int32_t, int32_t> cases[] = {{192000, 96000}, {4000, 8000}, {12000, 12000}, {48000, 48000}};
    for (const auto& [stored, expected] : cases) {
        d.SetInt("CRVNAudioRatePerSecond", stored);
        Fill();
        EXPECT_EQ(d.Int("CRVNAudioRatePerSecond"), expected) << stored;
    }
    // Both bounds are inclusive: 16000 and 48000 are themselves still listed. The stored rate is
    // 48000 from the last pair, so it needs no change.
    d.instance.lowestSampleRate = 16000;
    d.instance.highestSampleRate = 48000;
    Fill();
    EXPECT_EQ(d.List("CRVNAudioRatePerSecond"), (Choices{16000, 22050, 32000, 44100, 48000}));
}

// Codec, rate and channel count must all fit before a list is built. The channel count is the
// number of labels of the first audio track: one label is mono, two are stereo, and each mono
// bitrate is half the stereo one in the same place, such as 64 for 128.
TEST_F(ValueLists, TheAudioBitrateIsOfferedOnlyForAacAt48kHzMonoOrStereo) {
    struct Case {
        uint32_t codec;
        std::vector<int32_t> labels;
        int32_t rate;
        Choices list;
        int32_t hidden;
    };
    const Case cases[] = {
        {FourCC("aac "), {100, 101}, 48000, {128, 144, 160, 192, 224, 256, 288, 320}, 0},
        {FourCC("aac "), {102}, 48000, {64, 72, 80, 96, 112, 128, 144, 160}, 0},
        {FourCC("aac "), {100, 101}, 44100, {}, 1},
        {0, {100, 101}, 48000, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.labels.size() << " channels at " << c.rate);
        // Puts back a blank record and an empty list, so a hidden flag or entries from the row
        // before cannot pass for this row's result.
        d.Params().Set("CRVNAudioBitrate", hostsim::StoredParam{}.record);
        d.Params().ClearConstrainedValues(d.ID(), 0, "CRVNAudioBitrate");
        d.SetInt("CRVNAudioCodec", int32_t(c.codec));
        d.SetInt("CRVNAudioRatePerSecond", c.rate);
        // No list holds 999, so the outcome shows the rule: the first entry, 128 for stereo and 64
        // for mono, or 0 when nothing is offered.
        d.SetInt("CRVNAudioBitrate", 999);
        d.host.Export().audioTrackLayouts[0] = c.labels;
        // Starts at 0 because the call raises it to 1 only when the bitrate is offered.
        int32_t flag = 0;
        d.object->UpdateAudioBitrateList(d.ID(), &flag);
        EXPECT_EQ(d.List("CRVNAudioBitrate"), c.list);
        EXPECT_EQ(d.Int("CRVNAudioBitrate"), c.list.empty() ? 0 : c.list[0]);
        EXPECT_EQ(d.Get("CRVNAudioBitrate").record.hidden, c.hidden);
        EXPECT_EQ(d.Get("CRVNAudioBitrateGroup").record.hidden, c.hidden);
        EXPECT_EQ(flag, c.hidden ? 0 : 1);
    }
}

TEST_F(ValueLists, CineFormQualityRunsFrom1To5OnlyWithItsDecompressor) {
    struct Case {
        uint32_t codec;
        Pallant::testing::Availability decompressor;
        int32_t range[2];
        bool cineFormText;
    };
    using A = Pallant::testing::Availability;
    const Case cases[] = {{FourCC("CFHD"), A::Available, {1, 5}, true},
                          {FourCC("CFHD"), A::Unavailable, {0, 100}, false},
                          {FourCC("apch"), A::Available, {0, 100}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codec << " " << int(c.decompressor));
        // This setting lives outside the dialog, so a new fixture does not undo it; the last line
        // of the test puts it back for the tests that follow.
        Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), c.decompressor);
        hostsim::StoredParam quality = d.Get("CRVNVideoQuality");
        // The first row narrows the range to 1 to 5 and adds a description. Both are put back
        // before each row, or the rows expecting 0 to 100 and no text would see leftovers.
        const int32_t full[2] = {0, 100}, value = 100;
        std::memcpy(quality.record.minimum, &full[0], 4);
        std::memcpy(quality.record.maximum, &full[1], 4);
        std::memcpy(quality.record.value, &value, 4);
        d.Params().Set("CRVNVideoQuality", quality.record);
        d.Params().SetParamDescription(d.ID(), 0, "CRVNVideoQuality", u"");
        d.SetInt("CRVNVideoCodec", int32_t(c.codec));
        d.object->SetParamNamesAndGroups(d.ID());
        const hostsim::StoredParam after = d.Get("CRVNVideoQuality");
        EXPECT_EQ(dialogtest::FieldAs<int32_t>(after.record.minimum), c.range[0]);
        EXPECT_EQ(dialogtest::FieldAs<int32_t>(after.record.maximum), c.range[1]);
        // In the first row 100 lies far outside the new range of 1 to 5 and is still kept.
        EXPECT_EQ(dialogtest::FieldAs<int32_t>(after.record.value), 100) << "the value is not clamped";
        EXPECT_EQ(qelcore::string::UTF16ToStd8String(after.description),
                  c.cineFormText ? "1 - Low\n2 - Medium\n3 - High\n4 - Film Scan\n5 - Film Scan 2" : "");
    }
    Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), A::Installed);
}

class ExportColorSpace : public ValueLists {
protected:
    // The array reference accepts just a four-character literal with its terminator. The codec is
    // both stored and passed on, so the parameter and the argument agree.
    void Select(const char (&codec)[5]) {
        d.SetInt("CRVNVideoCodec", int32_t(FourCC(codec)));
        result = d.object->UpdateExportColorSpaceParams(d.ID(), FourCC(codec));
    }
    // Starts as a failure, so a test that never called Select could not find a 0 here.
    zpResult result = -1;
};

TEST_F(ExportColorSpace, ProResDeepColourListsThreeColourSpacesNamedByTheHost) {
    d.SetInt("CRVNRenderDeepColor", 1);
    Select("ap4h");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.List("CRVNExportColorSpace"), (Choices{0, 1, 2}));
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(d.Get("CRVNExportColorSpace").list[2].second), "Rec. 2100 PQ");
    EXPECT_EQ(d.Get("CRVNExportColorSpace").record.hidden, 0);
    EXPECT_EQ(d.Get("CRVNExportColorSpace").record.disabled, 0);

    // Without the host's name for PQ the third entry cannot be added. The call reports an error,
    // the two entries already added remain, and the parameter is hidden.
    d.host.ColorSpaceNames().erase("BT.2100 PQ");
    Select("ap4h");
    EXPECT_NE(result, 0);
    EXPECT_EQ(d.List("CRVNExportColorSpace"), (Choices{0, 1}));
    EXPECT_EQ(d.Get("CRVNExportColorSpace").record.hidden, 1);

    // Hidden here is not an error: without deep colour there is nothing to choose, so the list is
    // empty and the call succeeds, even though the PQ name is still gone.
    d.SetInt("CRVNRenderDeepColor", 0);
    Select("apch");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(d.List("CRVNExportColorSpace").empty());
    EXPECT_EQ(d.Get("CRVNExportColorSpace").record.hidden, 1);
    EXPECT_EQ(d.Get("CRVNVideoExportLUT").record.hidden, 1);

    // From here the host's call in slot 11 returns 7, and that same code must come back as the
    // result.
    d.Params().FailSlot(11, 7);
    Select("ap4h");
    EXPECT_EQ(result, 7) << "a list that cannot be cleared";
}

// The same number means different things in the two lists: ProRes has BT.709, HLG, PQ as 0, 1, 2,
// while H.26x puts BT.2020 in between. HLG therefore goes from 2 to 1 and back, and BT.2020, which
// ProRes lacks, becomes BT.709.
TEST_F(ExportColorSpace, AStoredColourSpaceKeepsItsMeaningAcrossCodecFamilies) {
    // The H.26x list as its helper leaves it: BT.709, BT.2020, HLG, PQ.
    auto h26xList = [&] {
        // Without clearing, the four entries would be added to the ProRes ones left by the last
        // Select.
        d.Params().ClearConstrainedValues(d.ID(), 0, "CRVNExportColorSpace");
        const char16_t* names[] = {u"Rec. 709", u"Rec. 2020", u"Rec. 2100 HLG", u"Rec. 2100 PQ"};
        for (int32_t v = 0; v < 4; ++v) {
            ParamValueField f{};
            std::memcpy(f.bytes, &v, sizeof v);
            d.Params().AddConstrainedValuePair(d.ID(), 0, "CRVNExportColorSpace", &f, names[v]);
        }
    };
    // With deep colour off the ProRes list would be empty, and there would be no entry to convert
    // to.
    d.SetInt("CRVNRenderDeepColor", 1);
    d.SetInt("CRVNVideoMPEGProfile", 4);  // High10: H.264 keeps a wide colour space only there
    const std::pair<int32_t, int32_t> toProRes[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& [h26x, proRes] : toProRes) {
        // Each Select replaces the list, so the H.26x one is rebuilt before the next value is
        // stored.
        h26xList();
        d.SetInt("CRVNExportColorSpace", h26x);
        Select("apch");
        EXPECT_EQ(d.Int("CRVNExportColorSpace"), proRes) << h26x;
    }
    const std::pair<int32_t, int32_t> toH26x[] = {{0, 0}, {1, 2}, {2, 3}};
    for (const auto& [proRes, h26x] : toH26x) {
        Select("apch");
        // Stored after the ProRes list is in place; set earlier, the number would still belong to
        // the H.26x list and be converted by the first Select.
        d.SetInt("CRVNExportColorSpace", proRes);
        Select("avc1");
        EXPECT_EQ(d.Int("CRVNExportColorSpace"), h26x) << proRes;
    }
    // A value no list offered is left as it is.
    Select("apch");
    d.SetInt("CRVNExportColorSpace", 9);
    Select("avc1");
    EXPECT_EQ(d.Int("CRVNExportColorSpace"), 9);
}

}  // namespace
