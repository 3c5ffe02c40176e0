// The audio channel choices, the fit of the host's tracks to its channel limit, the move of the
// legacy channel settings into the host's tracks, and the mono-discrete switch.
#include "DialogTestSupport.h"
#include "Gravis/AudioChannelLayouts.h"
#include "sdk/ExportAudioParamSuite.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::Dialog;
using Labels = std::vector<int32_t>;
const Labels kStereo{kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight};
const Labels kMono{kZpAudioChannelLabel_FrontCenter};

// The simulated host's state is edited directly through d.host.Export(), and the two track helpers
// turn its count and layout map into plain label vectors, so a whole track list compares with one
// EXPECT_EQ. GoogleTest builds a new fixture for each test, so no dialog state passes from one
// test to the next.
class AudioChannels : public ::testing::Test {
protected:
    void SetUp() override {
        d.AddStandardParams();
        d.host.Export().exportInfo[8] = kZpAudioChannelType_Other;  // every channel count listed
        ASSERT_EQ(d.DefaultParams(), 0);
    }
    // The map is cleared first, since layouts of an earlier, longer list would otherwise stay
    // stored behind the new count. An empty list gives a count of 0.
    void Tracks(std::vector<Labels> tracks) {
        auto& e = d.host.Export();
        e.audioTrackLayouts.clear();
        e.audioTrackCount = int32_t(tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i) e.audioTrackLayouts[int32_t(i)] = tracks[i];
    }
    // The count decides how many tracks are read, so layouts stored beyond it are ignored. A
    // counted track without a stored layout is reported as stereo.
    std::vector<Labels> HostTracks() {
        std::vector<Labels> tracks;
        auto& e = d.host.Export();
        for (int32_t i = 0; i < e.audioTrackCount; ++i)
            tracks.push_back(e.audioTrackLayouts.count(i) ? e.audioTrackLayouts[i] : kStereo);
        return tracks;
    }
    // The audio-track slots the plug-in called (but the reads), with their first argument.
    std::vector<std::pair<int32_t, int32_t>> AudioCalls() {
        std::vector<std::pair<int32_t, int32_t>> calls;
        // A call recorded without arguments is listed with 0, so a pair such as {8, 0} does not
        // tell a missing argument from a zero one.
        for (const hostsim::SuiteCall& c : d.host.SuiteCalls())
            if (c.suite == kExportAudioParamSuiteName) calls.emplace_back(c.slot, c.arguments.empty() ? 0 : c.arguments[0]);
        return calls;
    }
    Dialog d;
};

TEST_F(AudioChannels, ChoicesFollowTheSourceChannelType) {
    // Pairs of the host's channel type and the number of choices it should give. Types 0 and 5
    // give an empty list, yet the update still returns 0.
    const std::pair<int32_t, size_t> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 33}, {0, 0}, {5, 0}};
    for (const auto& [type, count] : cases) {
        d.host.Export().exportInfo[8] = type;
        // Without this reset the list of the previous case would be kept, because the choices are
        // rebuilt only when this marker does not match the codec.
        d.instance.channelChoicesBuiltFor = -1;
        EXPECT_EQ(d.object->UpdateAudioChannelOptions(d.ID(), 0, d.instance), 0);
        EXPECT_EQ(d.instance.channelCountChoices.size(), count) << type;
        if (type == 3) {
            // -51 is a coded choice, not a number of channels: in the legacy test below it
            // produces one L C R Ls Rs LFE track.
            EXPECT_EQ(d.instance.channelCountChoices, (std::vector<int32_t>{1, 2, -51}));
        }
        EXPECT_EQ(d.instance.lowestSampleRate, 8000.0);
        EXPECT_EQ(d.instance.highestSampleRate, 96000.0);
    }
    // Built once per codec; an audio codec the catalogue lacks gives 28 and no choices.
    d.host.Export().exportInfo[8] = 2;
    // Type 2 would give two choices, but the marker still matches codec 0 from the loop, so the
    // empty list that type 5 left behind stays.
    EXPECT_EQ(d.object->UpdateAudioChannelOptions(d.ID(), 0, d.instance), 0);
    EXPECT_EQ(d.instance.channelCountChoices.size(), 0u) << "kept from the last build";
    EXPECT_EQ(d.object->UpdateAudioChannelOptions(d.ID(), FourCC("aac "), d.instance), 28);
    EXPECT_TRUE(d.instance.channelCountChoices.empty());
}

TEST_F(AudioChannels, TracksAreFittedToTheHostsChannelLimit) {
    struct Case {
        int32_t limit;
        std::vector<Labels> after;
        std::vector<std::pair<int32_t, int32_t>> calls;  // 8, the fit, then 3, 5 and 4 with the limit
    };
    // Two stereo tracks need four channels. With limit 3 the first keeps its two and the second is
    // cut to mono: slot 7 gets index 1, slot 4 the two tracks left. With limit 1 the first becomes
    // mono and the second goes. Limit 4 is an exact fit, so slot 7 is not called; with limit 5
    // neither call precedes the closing three.
    const Case cases[] = {
        {3, {kStereo, kMono}, {{8, 0}, {7, 1}, {4, 2}, {3, 3}, {5, 3}, {4, 3}}},
        {4, {kStereo, kStereo}, {{8, 0}, {4, 2}, {3, 4}, {5, 4}, {4, 4}}},
        {5, {kStereo, kStereo}, {{8, 0}, {3, 5}, {5, 5}, {4, 5}}},
        {1, {kMono}, {{8, 0}, {7, 0}, {4, 1}, {3, 1}, {5, 1}, {4, 1}}},
        {0, {kStereo, kStereo}, {}},   // a limit outside 1..32 changes nothing
        {33, {kStereo, kStereo}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Tracks({kStereo, kStereo});
        d.host.Export().exportInfo[21] = c.limit;
        d.instance.channelChoicesBuiltFor = -1;
        // The record is emptied after the tracks and the limit are set, so the list compared below
        // holds just the update's own calls.
        d.host.ClearSuiteCalls();
        d.object->UpdateAudioChannelOptions(d.ID(), 0, d.instance);
        EXPECT_EQ(HostTracks(), c.after);
        auto calls = AudioCalls();
        // Slot 0 is left out of the comparison, so the expected lists do not depend on how often
        // it is called.
        calls.erase(std::remove_if(calls.begin(), calls.end(), [](auto& p) { return p.first == 0; }), calls.end());
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(AudioChannels, LegacySettingsMoveIntoTheHostsTracksOnce) {
    struct Case {
        int32_t channels, trackLayout, channelLayout;
        std::vector<Labels> tracks;
        int32_t monoDiscrete;
    };
    using L = qelmediatypes::AudioChannelLayout;
    // The buffer has room for a full track of 32 labels. The count goes in as that capacity, and
    // the vector is cut to what it holds after the conversion, so it compares equal to a host
    // track of the same length.
    auto sdk = [](const L& layout) {
        Labels labels(32);
        int32_t count = 32;
        GV::BEToSDKAudioChannelLayout(layout, count, labels.data());
        labels.resize(size_t(count));
        return labels;
    };
    // Track layout 0 puts the channels into one track, 1 makes a mono track per channel and 2
    // makes stereo pairs, so six channels with 2 give three tracks. Channel layout 5 sets the
    // mono-discrete switch to 5, layouts 2 and 4 set it to 1, and 0 leaves it at 0.
    const Case cases[] = {
        {-51, 0, 2, {sdk(qelmediatypes::Create_L_C_R_Ls_Rs_LFE_ChannelLayout())}, 1},
        {6, 2, 0, {kStereo, kStereo, kStereo}, 0},
        {4, 1, 5, {kMono, kMono, kMono, kMono}, 5},
        {8, 0, 4, {sdk(qelmediatypes::CreateSmpteDtvChannelLayout())}, 1},
        {2, 7, 0, {kMono}, 0},  // an unknown track layout: one mono track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " t=" << c.trackLayout << " l=" << c.channelLayout);
        // No case expects two stereo tracks, so a move that did not happen shows up as a
        // difference.
        Tracks({kStereo, kStereo});
        d.SetInt("CRVNAudioNumChannels", c.channels);
        // The dialog is shared by the cases, and this also overwrites the 65535 the previous case
        // left, without which nothing would move.
        d.SetInt("CRVNAudioTrackLayout", c.trackLayout);
        d.SetInt("CRVNChannelLayout", c.channelLayout);
        d.SetInt("CRVNAudioStreamMonoDiscrete", 0);
        d.object->UpdateAudioChannelConfiguration(d.ID());
        EXPECT_EQ(HostTracks(), c.tracks);
        EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), 65535);
        EXPECT_EQ(d.Int("CRVNAudioStreamMonoDiscrete"), c.monoDiscrete);
        EXPECT_EQ(d.Get("CRVNAudioNumChannels").record.hidden, 1);
        EXPECT_EQ(d.Get("CRVNChannelLayoutGroup").record.hidden, 1);
        EXPECT_EQ(d.Get("CRVNAudioChannelConfiguration").record.hidden, 0);

        // Once moved, a second pass changes only visibility.
        Tracks({kMono});
        d.host.ClearSuiteCalls();
        d.object->UpdateAudioChannelConfiguration(d.ID());
        EXPECT_EQ(HostTracks(), std::vector<Labels>{kMono});
    }
}

TEST_F(AudioChannels, TheMarkerIsWrittenOnlyWhenTheTracksWereWritten) {
    Tracks({kStereo});
    d.SetInt("CRVNAudioTrackLayout", 2);
    d.SetInt("CRVNAudioNumChannels", 6);
    // With the write failing, the layout must stay 2. Had the marker been stored, the second pass
    // below would find nothing to move and the three stereo tracks would never be made.
    d.host.SetAudioTrackWriteResult(-1);
    d.object->UpdateAudioChannelConfiguration(d.ID());
    EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), 2) << "the legacy settings are kept for the next pass";
    d.host.SetAudioTrackWriteResult(0);
    d.object->UpdateAudioChannelConfiguration(d.ID());
    EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), 65535);
    EXPECT_EQ(HostTracks(), (std::vector<Labels>{kStereo, kStereo, kStereo}));

    // A channel count no track holds (stored junk, with no list to correct it) moves nothing.
    d.Params().ClearConstrainedValues(d.ID(), 0, "CRVNAudioNumChannels");
    // 40 is more than the 32 channels of a track, -7 is negative without being the coded -51, and
    // 0 is no channel at all. The layout staying 1 shows that no marker was written.
    for (int32_t junk : {40, -7, 0}) {
        Tracks({kStereo});
        d.SetInt("CRVNAudioTrackLayout", 1);
        d.SetInt("CRVNAudioNumChannels", junk);
        d.host.ClearSuiteCalls();
        d.object->UpdateAudioChannelConfiguration(d.ID());
        EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), 1) << junk;
        EXPECT_EQ(HostTracks(), std::vector<Labels>{kStereo}) << junk;
    }
}

TEST_F(AudioChannels, TheMonoDiscreteSwitchNeedsAnUnlabelledTrack) {
    const Labels discrete(4, kZpAudioChannelLabel_Discrete);
    struct Case {
        std::vector<Labels> tracks;
        int32_t disabled;
    };
    // One discrete track is enough wherever it stands: as the second of two it enables the switch.
    // Without tracks the switch is disabled.
    const Case cases[] = {{{kMono, kStereo}, 1}, {{kStereo, discrete}, 0}, {{}, 1}};
    for (const Case& c : cases) {
        Tracks(c.tracks);
        d.object->UpdateMonoDiscreteEnabled(d.ID());
        EXPECT_EQ(d.Get("CRVNAudioStreamMonoDiscrete").record.disabled, c.disabled) << c.tracks.size();
    }
    d.host.Export().audioTrackCountResult = -1;
    Tracks({discrete});
    d.host.Export().audioTrackCountResult = -1;
    // The one track is discrete and would enable the switch, so the disabled state comes from the
    // failed count alone.
    d.object->UpdateMonoDiscreteEnabled(d.ID());
    EXPECT_EQ(d.Get("CRVNAudioStreamMonoDiscrete").record.disabled, 1) << "count failure";
}

// A host answering more channels than a track's 32 labels hold: such a track counts for nothing.
int32_t sAnsweredChannels = 0;
// The labels written stay within the caller's 32 entries; only the count is out of range. The
// suite holds plain function pointers, which carry no state, so the answer comes from a global.
zpResult ManyChannels(uint32_t, int32_t, int32_t* count, int32_t* labels) {
    std::fill(labels, labels + kZpMaxAudioTrackChannels, kZpAudioChannelLabel_Discrete);
    *count = sAnsweredChannels;
    return kZpResultSuccess;
}

TEST_F(AudioChannels, ChannelCountsOutsideOneTo32CountForNothing) {
    // The override goes into a copy, which leaves the host's own table as it was. The exporter
    // keeps a pointer to this local, so it has to live through the calls below.
    zpExportAudioParamSuite suite = *d.object->mExportAudioParamSuite;
    suite.GetAudioTrackLayout = ManyChannels;
    d.object->mExportAudioParamSuite = &suite;
    for (const int32_t answered : {40, 33, 0, -2}) {
        SCOPED_TRACE(answered);
        sAnsweredChannels = answered;
        Tracks({kStereo, kStereo});
        d.SetInt("CRVNAudioStreamMonoDiscrete", 0);
        d.object->UpdateMonoDiscreteEnabled(d.ID());
        EXPECT_EQ(d.Get("CRVNAudioStreamMonoDiscrete").record.disabled, 1) << "no unlabelled track read";
        d.host.ClearSuiteCalls();
        // Two stereo tracks exceed a limit of 2 and would normally be fitted. With no usable
        // channel count, none of them may be touched.
        d.object->FitAudioTrackLayoutToChannels(d.ID(), 2);
        EXPECT_TRUE(AudioCalls().empty()) << "no track written or dropped";
    }
    // 32 is the inclusive upper bound: one channel more, 33, was refused above.
    sAnsweredChannels = 32;
    d.object->UpdateMonoDiscreteEnabled(d.ID());
    EXPECT_EQ(d.Get("CRVNAudioStreamMonoDiscrete").record.disabled, 0) << "32 discrete channels";
}

// A new set holds no legacy settings: the default parameters keep the host's tracks.
TEST(AudioChannelsOfANewSet, TheDefaultParametersKeepTheHostsTracks) {
    // The fixture is not used here because its SetUp already runs DefaultParams, while this test
    // needs the three tracks in place before that call.
    Dialog d;
    d.AddStandardParams();
    d.host.Export().exportInfo[8] = kZpAudioChannelType_Stereo;
    d.host.Export().exportInfo[21] = 6;  // the host's channel limit holds the three tracks
    d.host.Export().audioTrackCount = 3;
    ASSERT_EQ(d.DefaultParams(), 0);
    EXPECT_EQ(d.host.Export().audioTrackCount, 3);
    EXPECT_EQ(d.Int("CRVNAudioTrackLayout"), 65535) << "nothing left to move";
    EXPECT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(d.host.Export().audioTrackCount, 3);
}

TEST(MakeChannelLayout, LayoutByChannelCountAndLegacyLayout) {
    using namespace qelmediatypes;
    struct Case {
        int32_t n, l;
        AudioChannelLayout expected;
    };
    // The legacy layout matters only for some counts. Layout 4 means legacy 5.1 with six channels
    // but SMPTE DTV with eight, while layout 1 with eight and layout 2 with five fall back to the
    // plain multichannel layout. One and two channels give mono and stereo even with a layout set.
    const Case cases[] = {
        {1, 3, CreateMonoChannelLayout()},
        {2, 4, CreateStereoChannelLayout()},
        {6, 0, CreateMultichannelLayout(6)},
        {6, 5, CreateMultichannelLayout(6)},
        {6, 1, CreateBroadcast51ChannelLayout()},
        {6, 2, Create_L_C_R_Ls_Rs_LFE_ChannelLayout()},
        {6, 4, CreateLegacy51ChannelLayout()},
        {8, 4, CreateSmpteDtvChannelLayout()},
        {8, 1, CreateMultichannelLayout(8)},
        {5, 2, CreateMultichannelLayout(5)},
    };
    for (const Case& c : cases) {
        AudioChannelLayout out;
        Wrenfield::Wrenfield::MakeChannelLayout(c.n, c.l, out);
        EXPECT_EQ(out, c.expected) << c.n << " " << c.l;
    }
}

}  // namespace
