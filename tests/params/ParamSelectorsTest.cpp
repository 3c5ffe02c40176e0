// The parameter selectors: the default set (3), post-processing (4) and a changed parameter (5),
// each with a host record in, the host's calls and the values stored out.
#include "DialogTestSupport.h"
#include "Pallant/DNxHD.h"
#include "Pallant/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dialogtest::Dialog;


std::vector<int32_t> CatalogueBitDepths(uint32_t code) {
    for (const Wrenfield::VideoCodecItem& item : Wrenfield::sVideoCodecCatalogue)
        if (item.code == code) return item.bitDepths;
    return {};
}

// The sets the Export Standard Param suite was asked for (slot 0), in order.
std::vector<int32_t> StandardSets(hostsim::Host& host) {
    std::vector<int32_t> sets;
    for (const hostsim::SuiteCall& call : host.SuiteCalls())
        if (call.suite == kExportStdParamSuiteName && call.slot == 0) sets.push_back(call.arguments.at(0));
    return sets;
}

TEST(ParamSelectors, DefaultParamsAddTheHostsSetsAndStartWithAnimation) {
    struct Case {
        int32_t applicationType;
        std::vector<int32_t> sets;
        int32_t audioCodecHidden;
        bool monoDiscrete;
    };
    // Set 4: the H.26x bitrate parameters.
    const Case cases[] = {{0, {0, 11, 4}, 0, true}, {1, {0, 1, 4}, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applicationType);
        Dialog d(c.applicationType);
        ASSERT_EQ(d.DefaultParams(), 0);
        EXPECT_EQ(StandardSets(d.host), c.sets);
        EXPECT_EQ(d.Get("CRVNAudioCodec").record.hidden, c.audioCodecHidden);
        EXPECT_EQ(d.Params().Find("CRVNAudioStreamMonoDiscrete").has_value(), c.monoDiscrete);
        EXPECT_EQ(uint32_t(d.Int("CRVNVideoCodec")), FourCC("rle "));
        // The starting choices 0 to 3 are replaced by the codec's own.
        EXPECT_EQ(d.instance.bitDepthChoices, CatalogueBitDepths(FourCC("rle ")));
        EXPECT_EQ(d.object->mExporterID, d.ID());
    }
}

TEST(ParamSelectors, SelectorsRefuseARecordWithoutItsInstanceRecord) {
    Dialog d;
    d.AddStandardParams();
    Wrenfield::InstanceRecord* none = nullptr;
    std::memcpy(d.record.data() + 4, &none, sizeof none);
    d.Params().ClearCalls();
    EXPECT_EQ(d.DefaultParams(), 3);
    EXPECT_EQ(d.PostProcess(), 3);
    EXPECT_EQ(d.Changed("CRVNVideoCodec"), 3);
    EXPECT_TRUE(d.Params().Calls().empty());
}

TEST(ParamSelectors, PostProcessingFillsAMissingCodecAndRefusesAnUnknownOne) {
    struct Case {
        uint32_t stored;
        zpResult result;
        uint32_t codecAfter;
    };
    const Case cases[] = {
        {0, 0, FourCC("rle ")},
        {FourCC("v210"), 0, FourCC("v210")},
        {FourCC("zzzz"), 27, FourCC("zzzz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Dialog d;
        ASSERT_EQ(d.DefaultParams(), 0);
        d.SetInt("CRVNVideoCodec", int32_t(c.stored));
        EXPECT_EQ(d.PostProcess(), c.result);
        EXPECT_EQ(uint32_t(d.Int("CRVNVideoCodec")), c.codecAfter);
        EXPECT_EQ(d.instance.lastVideoCodec, c.codecAfter);
        if (c.result == 0) {
            EXPECT_EQ(d.instance.bitDepthChoices, CatalogueBitDepths(c.codecAfter));
        }
    }
}

// A set stored before the DNx parameters existed gets them at post-processing, where the
// machine has a DNx compressor; a set that has them keeps their values.
TEST(ParamSelectors, PostProcessingAddsTheDNxParametersAnOlderStoredSetLacks) {
    using Pallant::testing::Availability;
    struct Case {
        const char* what;
        Availability dnx;
        bool stored;  // the set holds the DNx parameters
        bool added;
    };
    const Case cases[] = {
        {"an older set", Availability::Available, false, true},
        {"an older set without a DNx compressor", Availability::Unavailable, false, false},
        {"a current set", Availability::Available, true, true},
    };
    struct Restore {
        ~Restore() { Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Availability::Installed); }
    } restore;
    const int32_t hq = int32_t(Pallant::GetCompressionInfoForCompressionID(1272)->index);
    const int32_t hd720 = int32_t(Pallant::GetCompressionInfoForCompressionID(1251)->index);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Availability::Available);
        Dialog d;
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        if (c.stored) {
            d.SetInt("CRVNVideoResolution", hd720);
            d.SetInt("CRVNDNxHDAlphaType", 1);
        } else {
            d.Params().Remove("CRVNVideoResolution");
            d.Params().Remove("CRVNDNxHDAlphaType");
        }
        Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), c.dnx);
        d.SetInt("CRVNVideoCodec", int32_t(FourCC(c.dnx == Availability::Available ? "AVdn" : "apch")));
        EXPECT_EQ(d.PostProcess(), 0);
        ASSERT_EQ(d.Params().Find("CRVNVideoResolution").has_value(), c.added);
        ASSERT_EQ(d.Params().Find("CRVNDNxHDAlphaType").has_value(), c.added);
        if (!c.added) continue;
        EXPECT_EQ(d.Get("CRVNVideoResolution").parent, "CRVNVideoCodecGroup");
        EXPECT_EQ(d.Get("CRVNVideoResolution").name, u"Resolution");
        EXPECT_EQ(d.Get("CRVNDNxHDAlphaType").name, u"Alpha");
        EXPECT_EQ(d.Get("CRVNVideoResolution").record.hidden, 0);
        uint32_t count = 0;
        Pallant::GetAllCompressionInfos(&count);
        EXPECT_EQ(d.List("CRVNVideoResolution").size(), count);
        // An added parameter names no compression: the dialog stores DNxHR HQ.
        EXPECT_EQ(d.Int("CRVNVideoResolution"), c.stored ? hd720 : hq);
        EXPECT_EQ(d.Int("CRVNDNxHDAlphaType"), c.stored ? 1 : 0);
        EXPECT_EQ(d.object->mDNxParamHelper.GetCompressionID(d.ID(), 0, d.object->mExportParamSuite),
                  c.stored ? 1251 : 1272);
    }
}

TEST(ParamSelectors, AChangedCodecRebuildsItsListsAndOnlyTheWholeIdentifierCounts) {
    Dialog d;
    d.AddStandardParams();
    ASSERT_EQ(d.DefaultParams(), 0);
    ASSERT_EQ(d.PostProcess(), 0);
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("dvc ")));
    // 256 bytes without a terminator, starting with the codec's identifier: another parameter.
    std::string unterminated = "CRVNVideoCodec";
    unterminated.resize(256, 'x');
    EXPECT_EQ(d.Changed(unterminated), 0);
    EXPECT_EQ(d.instance.lastVideoCodec, FourCC("rle "));
    EXPECT_EQ(d.Changed("CRVNVideoCodec"), 0);
    EXPECT_EQ(d.instance.lastVideoCodec, FourCC("dvc "));
    EXPECT_EQ(d.instance.bitDepthChoices, CatalogueBitDepths(FourCC("dvc ")));
    EXPECT_EQ(d.List("CRVNVideoBitDepth"), CatalogueBitDepths(FourCC("dvc ")));
    EXPECT_EQ(d.Int("CRVNVideoWidth"), 720);
    EXPECT_EQ(d.Int("CRVNVideoHeight"), 480);
}

TEST(ParamSelectors, CineFormQualityFollowsASwitchToAndFromCineForm) {
    const dialogtest::CineFormAvailable cineForm;
    struct Step {
        const char* codec;
        int32_t userQuality;  // set before the change; -1 none
        int32_t quality, minimum, maximum;
    };
    const Step steps[] = {
        {"apch", 50, 50, 0, 100},  // no CineForm on either side: kept
        {"CFHD", -1, 4, 1, 5},     // to CineForm
        {"CFHD", 2, 2, 1, 5},      // CineForm again: the user's quality stays
        {"apch", -1, 100, 0, 100}, // from CineForm
    };
    Dialog d;
    d.AddStandardParams();
    ASSERT_EQ(d.DefaultParams(), 0);
    ASSERT_EQ(d.PostProcess(), 0);
    for (const Step& s : steps) {
            SCOPED_TRACE(s.codec);
            if (s.userQuality >= 0) d.SetInt("CRVNVideoQuality", s.userQuality);
            d.SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(s.codec))));
            EXPECT_EQ(d.Changed("CRVNVideoCodec"), 0);
            const hostsim::StoredParam q = d.Get("CRVNVideoQuality");
            EXPECT_EQ(dialogtest::FieldAs<int32_t>(q.record.value), s.quality);
            EXPECT_EQ(dialogtest::FieldAs<int32_t>(q.record.minimum), s.minimum);
            EXPECT_EQ(dialogtest::FieldAs<int32_t>(q.record.maximum), s.maximum);
    }
}

// CineForm at code 5 is snapped after any change (to 8-bit with alpha, rendered at full depth);
// another codec keeps a stored 5 unless its codec changes.
TEST(ParamSelectors, CineFormAtDeepColourWithAlphaSnapsWhateverChanged) {
    const dialogtest::CineFormAvailable cineForm;
    struct Case {
        const char* codec;
        int32_t bitDepth, deepColor;
    };
    const Case cases[] = {{"CFHD", 3, 1}, {"apch", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        Dialog d;
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        d.SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(c.codec))));
        ASSERT_EQ(d.Changed("CRVNVideoCodec"), 0);
        d.SetInt("CRVNVideoBitDepth", 5);
        d.SetInt("CRVNRenderDeepColor", 0);
        d.SetInt("CRVNVideoWidth", 1000);
        EXPECT_EQ(d.Changed("CRVNVideoWidth"), 0);
        EXPECT_EQ(d.Int("CRVNVideoBitDepth"), c.bitDepth);
        EXPECT_EQ(d.Int("CRVNRenderDeepColor"), c.deepColor);
        // CineForm's width is a multiple of 16 after any change.
        EXPECT_EQ(d.Int("CRVNVideoWidth"), c.codec == std::string("CFHD") ? 1008 : 1000);
    }
}

// Which audio steps a change runs: the channel options (seen in the instance record's rebuild
// mark) and the bitrate list (seen in the record's field at 0x11C when it shows the group).
TEST(ParamSelectors, EachAudioChangeRunsItsOwnSteps) {
    struct Case {
        const char* changed;
        bool channelOptions, bitrateList;
    };
    const Case cases[] = {
        {"CRVNAudioCodec", true, true},
        {"CRVNAudioNumChannels", true, true},
        {"CRVNAudioTrackLayout", true, false},
        {"CRVNAudioChannelConfiguration", false, true},
        {"CRVNAudioRatePerSecond", false, true},
        {"CRVNVideoWidth", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        Dialog d;
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        d.SetInt("CRVNAudioCodec", int32_t(FourCC("aac ")));
        d.SetInt("CRVNAudioRatePerSecond", 48000);
        d.instance.channelChoicesBuiltFor = -1;
        EXPECT_EQ(d.Changed(c.changed), 0);
        EXPECT_EQ(d.instance.channelChoicesBuiltFor != -1, c.channelOptions);
        EXPECT_EQ(d.RebuildTreeField(), c.bitrateList ? 1 : 0);
    }
}

}  // namespace
