// Audio channel layouts of the host: the channels of a stream, in the order they are stored.
//
// A channel description is the QuickTime (Core Audio) channel label of the channel, so a
// layout can be handed to the movie writer as it is. Channels without a speaker position are
// discrete channels, numbered from 0 by their place in the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelmediatypes {

using AudioChannelDescription = uint32_t;
using AudioChannelLayout = std::vector<AudioChannelDescription>;

inline constexpr AudioChannelDescription kAudioChannel_Left = 1;
inline constexpr AudioChannelDescription kAudioChannel_Right = 2;
inline constexpr AudioChannelDescription kAudioChannel_Center = 3;
inline constexpr AudioChannelDescription kAudioChannel_LFE = 4;
inline constexpr AudioChannelDescription kAudioChannel_LeftSurround = 5;
inline constexpr AudioChannelDescription kAudioChannel_RightSurround = 6;
inline constexpr AudioChannelDescription kAudioChannel_LeftCenter = 7;
inline constexpr AudioChannelDescription kAudioChannel_RightCenter = 8;
inline constexpr AudioChannelDescription kAudioChannel_CenterSurround = 9;
inline constexpr AudioChannelDescription kAudioChannel_LeftSide = 10;
inline constexpr AudioChannelDescription kAudioChannel_RightSide = 11;
inline constexpr AudioChannelDescription kAudioChannel_LeftTotal = 38;
inline constexpr AudioChannelDescription kAudioChannel_RightTotal = 39;
// Discrete channel n: kAudioChannel_Discrete_0 | n.
inline constexpr AudioChannelDescription kAudioChannel_Discrete_0 = 0x10000;

constexpr AudioChannelDescription DiscreteChannel(uint32_t n) { return kAudioChannel_Discrete_0 | (n & 0xFFFF); }
constexpr bool IsDiscreteChannel(AudioChannelDescription d) { return (d & 0xFFFF0000u) == kAudioChannel_Discrete_0; }

// The layouts, each with its one channel order:
// mono: C (the centre channel, as QuickTime readers take a single channel).
AudioChannelLayout CreateMonoChannelLayout();
// stereo: L R.
AudioChannelLayout CreateStereoChannelLayout();
// n channels without position: Discrete_0 .. Discrete_n-1 (empty for n <= 0).
AudioChannelLayout CreateMultichannelLayout(int32_t channelCount);
// broadcast 5.1 (SMPTE/ITU order): L R C LFE Ls Rs.
AudioChannelLayout CreateBroadcast51ChannelLayout();
// 5.1 in film order: L C R Ls Rs LFE.
AudioChannelLayout Create_L_C_R_Ls_Rs_LFE_ChannelLayout();
// legacy 5.1: L R Ls Rs C LFE.
AudioChannelLayout CreateLegacy51ChannelLayout();
// SMPTE DTV, 8 channels: L R C LFE Ls Rs Lt Rt.
AudioChannelLayout CreateSmpteDtvChannelLayout();

// True when every channel of a non-empty layout has a speaker position.
bool HasChannelLabeling(const AudioChannelLayout& layout);

// The display text of one channel: its name ("Left Surround"), or its short name ("Ls") when
// abbreviated; label 0, a channel without a speaker position, is "Unlabeled" ("U").
std::u16string AudioChannelLabelDescription(AudioChannelDescription label, bool abbreviated);
// The display text of a layout: its channels' short names joined by blanks ("L R C LFE Ls Rs").
std::u16string AudioChannelLayoutDescription(const AudioChannelLayout& layout);

// For each channel of `to`, the index in `from` of the channel with the same description; a
// channel that `from` lacks keeps its own index.
std::vector<uint64_t> RemapChannelOrdering(const AudioChannelLayout& from, const AudioChannelLayout& to);

}  // namespace qelmediatypes
