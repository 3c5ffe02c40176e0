/*
 * Builds the standard channel layouts, names their labels and works out how to reorder one layout
 * into another. A layout is a plain list of labels whose positions are the channel order, so the
 * three six-channel layouts here hold the same labels and differ only in sequence.
 * RemapChannelOrdering relies on that: it matches channels by label and returns positions.
 */
#include "qelmediatypes/AudioChannelLayout.h"

#include <algorithm>

namespace qelmediatypes {

AudioChannelLayout CreateMonoChannelLayout() { return {kAudioChannel_Center}; }

AudioChannelLayout CreateStereoChannelLayout() { return {kAudioChannel_Left, kAudioChannel_Right}; }

// A count of zero or less gives an empty layout.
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

// One discrete channel is enough for false, and so is an empty layout, for which none_of alone
// would give true.
bool HasChannelLabeling(const AudioChannelLayout& layout) {
    return !layout.empty() && std::none_of(layout.begin(), layout.end(), IsDiscreteChannel);
}

std::u16string AudioChannelLabelDescription(AudioChannelDescription label, bool abbreviated) {
    struct Name {
        AudioChannelDescription label;
        const char16_t* full;
        const char16_t* shortName;
    };
    static constexpr Name kNames[] = {
        {0, u"Unlabeled", u"U"},
        {kAudioChannel_Left, u"Left", u"L"},
        {kAudioChannel_Right, u"Right", u"R"},
        {kAudioChannel_Center, u"Center", u"C"},
        {kAudioChannel_LFE, u"LFE", u"LFE"},
        {kAudioChannel_LeftSurround, u"Left Surround", u"Ls"},
        {kAudioChannel_RightSurround, u"Right Surround", u"Rs"},
        {kAudioChannel_LeftCenter, u"Left Center", u"Lc"},
        {kAudioChannel_RightCenter, u"Right Center", u"Rc"},
        {kAudioChannel_CenterSurround, u"Center Surround", u"Cs"},
        {kAudioChannel_LeftSide, u"Left Side", u"Lsd"},
        {kAudioChannel_RightSide, u"Right Side", u"Rsd"},
        {kAudioChannel_LeftTotal, u"Left Total", u"Lt"},
        {kAudioChannel_RightTotal, u"Right Total", u"Rt"},
    };
    for (const Name& n : kNames)
        if (n.label == label) return abbreviated ? n.shortName : n.full;
    // The low 16 bits count from zero while the text counts from one: low bits of 2 give "D3" or
    // "Discrete 3".
    if (IsDiscreteChannel(label)) {
        const std::string number = std::to_string((label & 0xFFFF) + 1);
        // Decimal digits are ASCII, so each char widens to the same UTF-16 unit.
        return (abbreviated ? u"D" : u"Discrete ") + std::u16string(number.begin(), number.end());
    }
    return abbreviated ? u"?" : u"Unknown";
}

std::u16string AudioChannelLayoutDescription(const AudioChannelLayout& layout) {
    std::u16string text;
    for (AudioChannelDescription d : layout) {
        if (!text.empty()) text += u' ';
        text += AudioChannelLabelDescription(d, true);
    }
    return text;
}

// Entry c of the result is the position in `from` of the channel that `to` has at c. From L R C
// LFE Ls Rs to L C R Ls Rs LFE the map is 0 2 1 4 5 3.
std::vector<uint64_t> RemapChannelOrdering(const AudioChannelLayout& from, const AudioChannelLayout& to) {
    std::vector<uint64_t> map(to.size());
    for (size_t c = 0; c < to.size(); ++c) {
        const auto it = std::find(from.begin(), from.end(), to[c]);
        // A label that `from` lacks maps to its own position c, which can lie beyond the end of
        // `from` or repeat an index already used. Callers must check the range against their
        // buffers.
        map[c] = it != from.end() ? uint64_t(it - from.begin()) : uint64_t(c);
    }
    return map;
}

}  // namespace qelmediatypes
