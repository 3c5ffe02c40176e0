#include "qelmediatypes/AudioChannelLayout.h"

#include <algorithm>

namespace qelmediatypes {

AudioChannelLayout CreateMonoChannelLayout() { return {kAudioChannel_Center}; }

AudioChannelLayout CreateStereoChannelLayout() { return {kAudioChannel_Left, kAudioChannel_Right}; }

AudioChannelLayout CreateMultichannelLayout(int32_t channelCount) {
    AudioChannelLayout layout;
    for (int32_t n = 0; n < channelCount; ++n) layout.push_back(DiscreteChannel(uint32_t(n)));
    return layout;
}

AudioChannelLayout CreateBroadcast51ChannelLayout() {
    return {kAudioChannel_Left, kAudioChannel_Right,        kAudioChannel_Center,
            kAudioChannel_LFE,  kAudioChannel_LeftSurround, kAudioChannel_RightSurround};
}

AudioChannelLayout Create_L_C_R_Ls_Rs_LFE_ChannelLayout() {
    return {kAudioChannel_Left,          kAudioChannel_Center,        kAudioChannel_Right,
            kAudioChannel_LeftSurround, kAudioChannel_RightSurround, kAudioChannel_LFE};
}

AudioChannelLayout CreateLegacy51ChannelLayout() {
    return {kAudioChannel_Left,          kAudioChannel_Right,  kAudioChannel_LeftSurround,
            kAudioChannel_RightSurround, kAudioChannel_Center, kAudioChannel_LFE};
}

AudioChannelLayout CreateSmpteDtvChannelLayout() {
    return {kAudioChannel_Left,         kAudioChannel_Right,         kAudioChannel_Center,
            kAudioChannel_LFE,          kAudioChannel_LeftSurround,  kAudioChannel_RightSurround,
            kAudioChannel_LeftTotal,    kAudioChannel_RightTotal};
}

bool HasChannelLabeling(const AudioChannelLayout& layout) {
    return !layout.empty() && std::none_of(layout.begin(), layout.end(), IsDiscreteChannel);
}

std::vector<uint64_t> RemapChannelOrdering(const AudioChannelLayout& from, const AudioChannelLayout& to) {
    std::vector<uint64_t> map(to.size());
    for (size_t c = 0; c < to.size(); ++c) {
        const auto it = std::find(from.begin(), from.end(), to[c]);
        map[c] = it != from.end() ? uint64_t(it - from.begin()) : uint64_t(c);
    }
    return map;
}

}  // namespace qelmediatypes
