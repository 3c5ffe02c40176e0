/*
 * Translates audio channel layouts between the SDK's integer labels and the media types' channel
 * descriptions. Both directions search the one table of label pairs, so a pair added there serves
 * reading and writing alike. A channel type is instead matched to one of the ready-made layouts.
 * Channels the table does not know become discrete ones and keep their place in the order.
 */
#include "Gravis/AudioChannelLayouts.h"

#include "sdk/ExportAudioParamSuite.h"

#include <algorithm>
#include <iterator>

namespace GV {

namespace qmt = qelmediatypes;

const qmt::AudioChannelLayout kAudioChannelLayout_Mono = qmt::CreateMonoChannelLayout();
const qmt::AudioChannelLayout kAudioChannelLayout_Stereo = qmt::CreateStereoChannelLayout();
const qmt::AudioChannelLayout kAudioChannelLayout_51 = qmt::CreateBroadcast51ChannelLayout();
const qmt::AudioChannelLayout kAudioChannelLayout_Legacy51 = qmt::CreateLegacy51ChannelLayout();

namespace {

struct LabelPair {
    int32_t sdk;
    qmt::AudioChannelDescription description;
};

constexpr LabelPair kLabels[] = {
    {kZpAudioChannelLabel_FrontLeft, qmt::kAudioChannel_Left},
    {kZpAudioChannelLabel_FrontRight, qmt::kAudioChannel_Right},
    {kZpAudioChannelLabel_FrontCenter, qmt::kAudioChannel_Center},
    {kZpAudioChannelLabel_LowFrequency, qmt::kAudioChannel_LFE},
    {kZpAudioChannelLabel_BackLeft, qmt::kAudioChannel_LeftSurround},
    {kZpAudioChannelLabel_BackRight, qmt::kAudioChannel_RightSurround},
    {kZpAudioChannelLabel_FrontLeftOfCenter, qmt::kAudioChannel_LeftCenter},
    {kZpAudioChannelLabel_FrontRightOfCenter, qmt::kAudioChannel_RightCenter},
    {kZpAudioChannelLabel_BackCenter, qmt::kAudioChannel_CenterSurround},
    {kZpAudioChannelLabel_SideLeft, qmt::kAudioChannel_LeftSide},
    {kZpAudioChannelLabel_SideRight, qmt::kAudioChannel_RightSide},
    {kZpAudioChannelLabel_LeftTotal, qmt::kAudioChannel_LeftTotal},
    {kZpAudioChannelLabel_RightTotal, qmt::kAudioChannel_RightTotal},
};

}  // namespace

qmt::AudioChannelLayout SDKAudioChannelTypeToBEAudioChannelLayout(int32_t channelType) {
    switch (channelType) {
        case kZpAudioChannelType_Mono: return kAudioChannelLayout_Mono;
        case kZpAudioChannelType_Stereo: return kAudioChannelLayout_Stereo;
        case kZpAudioChannelType_51: return kAudioChannelLayout_51;
        // An unlisted type gives an empty layout. The legacy 5.1 layout is not reachable from
        // here.
        default: return {};
    }
}

qmt::AudioChannelLayout SDKToBEAudioChannelLayout(int32_t count, const int32_t* labels) {
    qmt::AudioChannelLayout layout;
    if (!labels) return layout;
    for (int32_t c = 0; c < count; ++c) {
        const auto it = std::find_if(std::begin(kLabels), std::end(kLabels),
                                     [&](const LabelPair& p) { return p.sdk == labels[c]; });
        // The discrete channel takes its position as its number: an unknown label at index 3
        // becomes DiscreteChannel(3). The label's own value is not kept, so converting back gives
        // the general discrete label.
        layout.push_back(it != std::end(kLabels) ? it->description : qmt::DiscreteChannel(uint32_t(c)));
    }
    return layout;
}

// On entry count is the room in labels, on return the number written. Six channels with a count of
// 2 write two labels and leave count at 2; null labels give 0.
void BEToSDKAudioChannelLayout(const qmt::AudioChannelLayout& layout, int32_t& count, int32_t* labels) {
    // A negative count has to become 0 before the cast to size_t below, which would turn it into a
    // huge room.
    const int32_t room = labels ? std::max(count, 0) : 0;
    count = int32_t(std::min<size_t>(layout.size(), size_t(room)));
    for (int32_t c = 0; c < count; ++c) {
        const auto it = std::find_if(std::begin(kLabels), std::end(kLabels),
                                     [&](const LabelPair& p) { return p.description == layout[size_t(c)]; });
        labels[c] = it != std::end(kLabels) ? it->sdk : kZpAudioChannelLabel_Discrete;
    }
}

}  // namespace GV
