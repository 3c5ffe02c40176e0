// The VR parameters: their first values from the source's VR description, their ranges and
// list, and which of them the dialog shows as the user turns VR on and off.
#include "DialogTestSupport.h"
#include "Params/VRParamsHelper.h"
#include "sdk/ExportSourceUtilitiesSuite.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::Dialog;

// The three parameters shown only for VR video.
bool VRDetailsHidden(Dialog& d) {
    // The layout's hidden flag is the reference and both angles must match it, so the single
    // answer returned holds for all three. A mismatch is reported but does not stop the caller.
    const int32_t layout = d.Get("CRVNVideoVRStereoscopic").record.hidden;
    EXPECT_EQ(d.Get("CRVNVideoVRHFOV").record.hidden, layout);
    EXPECT_EQ(d.Get("CRVNVideoVRVFOV").record.hidden, layout);
    return layout != 0;
}

TEST(VRParams, TheDefaultSetTakesTheSourcesVRDescription) {
    struct Case {
        const char* what;
        // In order: the projection kind, the frame layout, the horizontal and the vertical angle.
        // Only kind 1 turns the VR switch on; kind 2 keeps its layout and angles with the switch
        // off, while kind 0 replaces them with layout 0 and 360 x 180.
        hostsim::ExportHost::SourceVRInfo source;
        bool suiteMissing;
        int32_t doExport, layout, hfov, vfov;
    };
    const Case cases[] = {
        {"side by side, 180 x 90", {1, 2, 180, 90}, false, 1, 2, 180, 90},
        {"not VR: the full sphere whatever the host says", {0, 2, 90, 90}, false, 0, 0, 360, 180},
        {"out of range: clamped", {1, 1, 400, 30}, false, 1, 1, 360, 60},
        {"an unknown layout: monoscopic", {1, 7, 360, 180}, false, 1, 0, 360, 180},
        {"another projection: kept, but not VR", {2, 1, 200, 100}, false, 0, 1, 200, 100},
        {"no source utilities suite", {1, 2, 180, 90}, true, 0, 0, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own dialog, so neither stored values nor a suite fault reach the next
        // one.
        Dialog d;
        d.AddStandardParams();
        d.host.Export().sourceVR = c.source;
        // The fault has to be in place before DefaultParams, which takes in the source's
        // description. Without the suite, none of {1, 2, 180, 90} arrives: the switch and layout
        // are 0 and both angles 60.
        if (c.suiteMissing) d.host.SetSuiteFault(kExportSourceUtilitiesSuiteName, hostsim::SuiteFault::Missing);
        ASSERT_EQ(d.DefaultParams(), 0);
        EXPECT_EQ(d.Int("CRVNVideoVRDoExport"), c.doExport);
        EXPECT_EQ(d.Int("CRVNVideoVRStereoscopic"), c.layout);
        EXPECT_EQ(d.Int("CRVNVideoVRHFOV"), c.hfov);
        EXPECT_EQ(d.Int("CRVNVideoVRVFOV"), c.vfov);
        // The state update shows the VR switch; its details only for VR video.
        EXPECT_EQ(d.Get("CRVNVideoVRDoExport").record.hidden, 0);
        EXPECT_EQ(VRDetailsHidden(d), c.doExport == 0);
        EXPECT_EQ(d.Get("CRVNAudioAmbiDoExport").record.hidden, 1) << "a stereo source";
        EXPECT_EQ(d.Get("CRVNVideoVRHFOV").parent, "CRVNVideoVRGroup");
        EXPECT_EQ(d.Get("CRVNAudioAmbiDoExport").parent, "CRVNAudioAmbiGroup");
    }
}

// Drives the helper directly to separate two steps that DefaultParams runs through in one call:
// adding stores 400 and 30 untouched, and only post-processing brings them to 360 and 60.
TEST(VRParams, SourceValuesAreStoredAsGivenThenPostProcessingNamesListsAndClampsThem) {
    Dialog d;
    d.host.Export().sourceVR = {1, 1, 400, 30};
    Wrenfield::VRParamsHelper helper(d.ID(), 0, d.object->mExportParamSuite, d.host.BasicSuite(), false, false);
    helper.AddParams();
    EXPECT_EQ(d.Int("CRVNVideoVRHFOV"), 400);
    EXPECT_EQ(d.Int("CRVNVideoVRVFOV"), 30);
    EXPECT_EQ(d.Get("CRVNVideoVRDoExport").record.hidden, 1) << "until the state update shows it";
    // The source is of kind 1, yet the helper reports VR export as off while the switch is still
    // hidden.
    EXPECT_FALSE(helper.IsVRExportOn());

    // The layout is a list, not a range, so 5 goes back to 0 rather than to the nearest entry, 2.
    // The angles, by contrast, move to the nearest bound.
    d.SetInt("CRVNVideoVRStereoscopic", 5);
    helper.PostProcessParams();
    EXPECT_EQ(d.Int("CRVNVideoVRHFOV"), 360);
    EXPECT_EQ(d.Int("CRVNVideoVRVFOV"), 60);
    EXPECT_EQ(d.Int("CRVNVideoVRStereoscopic"), 0) << "a value the list lacks";
    const hostsim::StoredParam layout = d.Get("CRVNVideoVRStereoscopic");
    EXPECT_EQ(dialogtest::IntList(layout), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(layout.list.size(), 3u);
    EXPECT_EQ(layout.list[1].second, u"Stereoscopic - Over/Under");
    EXPECT_EQ(layout.name, u"Frame Layout");
    EXPECT_EQ(d.Get("CRVNVideoVRHFOV").description,
              u"Number of angular degrees of horizontal view in the video frame.");
    EXPECT_EQ(d.Get("CRVNAudioAmbiDoExport").name, u"Audio Is Ambisonics");
    EXPECT_EQ(d.Get("CRVNVideoVRGroup").name, u"VR Video");
}

TEST(VRParams, TheAmbisonicsSwitchIsOfferedOnlyForVRVideoFromAnAmbisonicSource) {
    struct Case {
        const char* what;
        int32_t channelType;  // export information query 8
        int32_t doExport;     // the user's choice
        int32_t ambiHidden, ambiValue, ambiDisabled;
    };
    const Case cases[] = {
        {"VR turned off", 4, 0, 1, 0, 1},
        {"VR with an ambisonic source: shown and enabled, the value kept", 4, 1, 0, 1, 0},
        {"VR with a stereo source", 2, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d;
        d.AddStandardParams();
        // The source is VR in every row, so the defaults start with VR on and the first row is a
        // real change to off.
        d.host.Export().sourceVR = {1, 0, 360, 180};
        d.host.Export().exportInfo[8] = c.channelType;
        ASSERT_EQ(d.DefaultParams(), 0);
        hostsim::StoredParam ambi = d.Get("CRVNAudioAmbiDoExport");
        // Starts the switch as on but disabled, so that both outcomes show up as a change: the
        // hidden rows must reset the value to 0, and the shown row must clear the disabled flag
        // while keeping the 1.
        std::memcpy(ambi.record.value, "\1\0\0\0", 4);
        ambi.record.disabled = 1;
        // Get handed out a copy, so the edited record reaches the host only through Set; for the
        // same reason it is fetched again after the change.
        d.Params().Set("CRVNAudioAmbiDoExport", ambi.record);
        d.SetInt("CRVNVideoVRDoExport", c.doExport);
        // SetInt only stores the user's choice; it is this call that makes the plug-in react to
        // it.
        ASSERT_EQ(d.Changed("CRVNVideoVRDoExport"), 0);
        EXPECT_EQ(VRDetailsHidden(d), c.doExport == 0);
        ambi = d.Get("CRVNAudioAmbiDoExport");
        EXPECT_EQ(ambi.record.hidden, c.ambiHidden);
        EXPECT_EQ(dialogtest::FieldAs<int32_t>(ambi.record.value), c.ambiValue);
        EXPECT_EQ(ambi.record.disabled, c.ambiDisabled);
    }
}

}  // namespace
