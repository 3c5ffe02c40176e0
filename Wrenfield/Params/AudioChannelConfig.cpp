// The audio channel choices, the fit of the host's output tracks to its channel limit, the
// one-time move of the legacy channel settings into the host's tracks, and the mono-discrete switch.
#include "Params/DialogParams.h"
#include "Export/ExportResults.h"
#include "Gravis/AudioChannelLayouts.h"
#include "KMX/KMX.h"
#include "ParamIDs.h"
#include "Module/Wrenfield.h"

#include <algorithm>

namespace Wrenfield {

namespace {

// Zero and negative counts fail too, so a host answer that passes here can be used as a loop
// bound.
bool InDialogRange(int32_t count) { return count >= 1 && count <= kMaxDialogChannels; }

// One Export Info answer's value word, starting from `preset`.
int32_t ExportInfoValue(const zpExportInfoSuite* info, uint32_t exporterID, int32_t query, int32_t preset) {
    int32_t answer[2] = {0, preset};
    if (info && info->GetExportSourceInfo) info->GetExportSourceInfo(exporterID, query, answer);
    return answer[1];
}

}  // namespace

// Builds the channel counts on offer from the host's source information and, outside application
// type 1, also fits the host's tracks to its channel limit. The result is cached per audio codec
// in the instance record; application type 1 bypasses that cache and rebuilds each time.
int32_t Wrenfield::UpdateAudioChannelOptions(uint32_t exporterID, uint32_t audioCodec, InstanceRecord& record) {
    const bool appType1 = KMX::GetApplicationType() == 1;
    if (!appType1 && record.channelChoicesBuiltFor == int32_t(audioCodec)) return 0;
    record.channelChoicesBuiltFor = int32_t(audioCodec);
    record.channelCountChoices.clear();
    // Codec 0 passes without a lookup. Any other code must be in the catalogue, so an empty
    // catalogue rejects them all.
    if (audioCodec != 0 && std::none_of(mAudioCodecCatalogue.begin(), mAudioCodecCatalogue.end(),
                                        [audioCodec](const AudioCodecItem& i) { return i.code == audioCodec; }))
        return kResultAudioCodecMissing;

    switch (ExportInfoValue(mExportInfoSuite, exporterID, 8, 0)) {
    case 1: record.channelCountChoices = {1}; break;
    case 2: record.channelCountChoices = {1, 2}; break;
    case 3: record.channelCountChoices = {1, 2, kChannelCount51}; break;
    // This case gives 33 entries: 1, 2 and the 5.1 code, followed by the plain counts 3 to 32. The
    // 5.1 code is a separate choice from the plain count 6.
    case 4:
        record.channelCountChoices = {1, 2, kChannelCount51};
        for (int32_t n = 3; n <= 32; ++n) record.channelCountChoices.push_back(n);
        break;
    default: break;
    }
    // The first and last table entries are taken as the bounds, so kSampleRateTable has to stay in
    // ascending order.
    record.lowestSampleRate = double(kSampleRateTable[0]);
    record.highestSampleRate = double(kSampleRateTable[std::size(kSampleRateTable) - 1]);
    if (appType1) return 0;

    // If the host gives no answer the limit is 2. A limit outside the dialog's range leaves the
    // host's tracks as they are.
    const int32_t limit = ExportInfoValue(mExportInfoSuite, exporterID, 21, 2);
    if (InDialogRange(limit)) {
        const zpExportAudioParamSuite* audio = mExportAudioParamSuite;
        if (audio && audio->PrepareAudioTracks) {
            uint8_t scratch[kAudioParamScratchBytes] = {};
            audio->PrepareAudioTracks(exporterID, 0, 0, scratch);
        }
        FitAudioTrackLayoutToChannels(exporterID, uint32_t(limit));
        if (audio && audio->SetChannelLimit) audio->SetChannelLimit(exporterID, limit);
        if (audio && audio->ApplyChannelLimit) audio->ApplyChannelLimit(exporterID, limit);
        if (audio && audio->KeepAudioTracks) audio->KeepAudioTracks(exporterID, limit);
    }
    UpdateMonoDiscreteEnabled(exporterID);
    return 0;
}

// Walks the tracks, adding up channels until the limit is reached, and drops the tracks after that
// point. With a limit of 5 and four stereo tracks the sums are 2, 4 and 6; the third track goes
// over, becomes mono, and three tracks with 5 channels remain. If the total stays below the limit
// nothing is changed.
void Wrenfield::FitAudioTrackLayoutToChannels(uint32_t exporterID, uint32_t limit) {
    const zpExportAudioParamSuite* audio = mExportAudioParamSuite;
    if (!audio || !audio->GetNumAudioTracks || !audio->GetAudioTrackLayout) return;
    int32_t tracks = 0;
    if (audio->GetNumAudioTracks(exporterID, &tracks) < 0 || !InDialogRange(tracks)) return;
    uint32_t sum = 0;
    for (int32_t i = 0; i < tracks; ++i) {
        int32_t channels = kZpMaxAudioTrackChannels;
        int32_t labels[kZpMaxAudioTrackChannels] = {};
        // A track that cannot be read adds no channels.
        if (audio->GetAudioTrackLayout(exporterID, i, &channels, labels) < 0 || !InDialogRange(channels)) continue;
        sum += uint32_t(channels);
        if (sum < limit) continue;
        // Before this track the sum was below the limit, so one mono channel in its place can't
        // exceed it. When the sum equals the limit the track keeps its layout.
        if (sum > limit && audio->SetAudioTrackLayout) {
            int32_t count = kZpMaxAudioTrackChannels;
            int32_t mono[kZpMaxAudioTrackChannels] = {};
            GV::BEToSDKAudioChannelLayout(GV::kAudioChannelLayout_Mono, count, mono);
            audio->SetAudioTrackLayout(exporterID, i, count, mono);
        }
        if (audio->KeepAudioTracks) audio->KeepAudioTracks(exporterID, i + 1);
        return;
    }
}

// Shows the newer channel controls in place of the legacy ones, then turns the legacy settings
// into host tracks once. The visibility is set before the early returns, so it is also applied to
// a set that has been moved already.
void Wrenfield::UpdateAudioChannelConfiguration(uint32_t exporterID) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    SetParamHidden(exporterID, kAudioNumChannelsParam, true);
    SetParamHidden(exporterID, "CRVNAudioTrackLayoutGroup", true);
    SetParamHidden(exporterID, "CRVNChannelLayoutGroup", true);
    SetParamHidden(exporterID, kAudioChannelConfigurationParam, false);
    SetParamHidden(exporterID, "CRVNAudioChannelConfigurationGroup", false);
    const zpExportAudioParamSuite* audio = mExportAudioParamSuite;
    if (!audio) return;

    const int32_t t = params.ReadInt(kAudioTrackLayoutParam);
    if (t == kAudioTrackLayoutMigrated) return;
    const int32_t v = params.ReadInt(kAudioNumChannelsParam);
    const std::vector<int32_t> choices = params.IntList(kAudioNumChannelsParam);
    // A stored count that is no longer on offer is replaced by the first choice; an empty list
    // restricts nothing. With 4 stored and the choices 1 and 2, c becomes 1 and so does n. The 5.1
    // code is not a channel count itself and is turned into 6 here.
    const int32_t c =
        choices.empty() || std::find(choices.begin(), choices.end(), v) != choices.end() ? v : choices.front();
    const int32_t n = c == 1 ? 1 : c == 2 ? 2 : c == kChannelCount51 ? 6 : v;
    // A channel count no track can hold migrates nothing; the settings stay for a later pass.
    if (!InDialogRange(n)) return;
    const int32_t l = params.ReadInt(kChannelLayoutParam);

    qelmediatypes::AudioChannelLayout layout;
    int32_t k = 1;
    // Layout 0 makes one track with all n channels, 1 makes n mono tracks and 2 makes n / 2 stereo
    // tracks, so six channels become one, six or three tracks. Any other value leaves the layout
    // empty and ends as a single mono track.
    if (t == 0) {
        MakeChannelLayout(n, l, layout);
    } else if (t == 1) {
        layout = qelmediatypes::CreateMonoChannelLayout();
        k = n;
    } else if (t == 2) {
        layout = qelmediatypes::CreateStereoChannelLayout();
        k = n / 2;
    }
    if (layout.empty()) layout = GV::kAudioChannelLayout_Mono;
    int32_t count = kZpMaxAudioTrackChannels;
    int32_t labels[kZpMaxAudioTrackChannels] = {};
    GV::BEToSDKAudioChannelLayout(layout, count, labels);
    bool written = audio->SetAudioTrackLayout != nullptr;
    // Writing stops at the first track the host refuses. The marker is then not set, so a later
    // call tries the whole move again.
    for (int32_t track = 0; track < k && written; ++track)
        written = audio->SetAudioTrackLayout(exporterID, track, count, labels) == kZpResultSuccess;
    if (written) {
        // Of a stored set's legacy settings exactly the migrated tracks remain; a new set holds
        // none, so the host's tracks stay. The marker says the move is done.
        if (!mMakingDefaultParams && k >= 1 && audio->KeepAudioTracks) audio->KeepAudioTracks(exporterID, k);
        params.SetIntParamValue(kAudioTrackLayoutParam, kAudioTrackLayoutMigrated, 0);
        if (t == 0 || t == 1) params.SetIntParamValue(kAudioStreamMonoDiscreteParam, l == 5 ? 5 : 1, 0);
    }
    UpdateMonoDiscreteEnabled(exporterID);
}

// The switch is enabled only if at least one readable track has no channel labels. Without the
// suite, its functions or any track it is disabled, while a track count above the dialog's maximum
// leaves its state untouched.
void Wrenfield::UpdateMonoDiscreteEnabled(uint32_t exporterID) {
    const zpExportAudioParamSuite* audio = mExportAudioParamSuite;
    int32_t tracks = 0;
    if (!audio || !audio->GetNumAudioTracks || !audio->GetAudioTrackLayout ||
        audio->GetNumAudioTracks(exporterID, &tracks) < 0 || tracks <= 0) {
        SetParamDisabled(exporterID, kAudioStreamMonoDiscreteParam, true);
        return;
    }
    if (tracks > kMaxDialogChannels) return;
    bool unlabelled = false;
    for (int32_t i = 0; i < tracks && !unlabelled; ++i) {
        int32_t channels = kZpMaxAudioTrackChannels;
        int32_t labels[kZpMaxAudioTrackChannels] = {};
        // A track that cannot be read, or answers more channels than its labels hold, is skipped.
        if (audio->GetAudioTrackLayout(exporterID, i, &channels, labels) < 0 || !InDialogRange(channels)) continue;
        unlabelled = !qelmediatypes::HasChannelLabeling(GV::SDKToBEAudioChannelLayout(channels, labels));
    }
    SetParamDisabled(exporterID, kAudioStreamMonoDiscreteParam, !unlabelled);
}

// The layout choice matters only for six and eight channels; other counts ignore it. Choice 2 with
// six channels gives L C R Ls Rs LFE, whereas with eight channels it gives the plain eight-channel
// layout, because only choice 4 is special there.
void Wrenfield::MakeChannelLayout(int32_t channelCount, int32_t channelLayout,
                                  std::vector<qelmediatypes::AudioChannelDescription>& out) {
    using namespace qelmediatypes;
    if (channelCount == 1) {
        out = CreateMonoChannelLayout();
    } else if (channelCount == 2) {
        out = CreateStereoChannelLayout();
    } else if (channelCount == 6) {
        out = channelLayout == 0 || channelLayout == 5 ? CreateMultichannelLayout(6)
              : channelLayout == 1                     ? CreateBroadcast51ChannelLayout()
              : channelLayout == 2                     ? Create_L_C_R_Ls_Rs_LFE_ChannelLayout()
                                                       : CreateLegacy51ChannelLayout();
    } else if (channelCount == 8) {
        out = channelLayout == 4 ? CreateSmpteDtvChannelLayout() : CreateMultichannelLayout(8);
    } else {
        out = CreateMultichannelLayout(channelCount);
    }
}

}  // namespace Wrenfield
