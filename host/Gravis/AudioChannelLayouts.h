// Conversions between the host SDK's audio channel types and labels and the host's channel
// layouts.
#pragma once

#include "qelmediatypes/AudioChannelLayout.h"

#include <cstdint>

namespace GV {

// The host's own layouts: mono (C), stereo (L R), the 5.1 order its audio renderer delivers
// 5.1 in (L R C LFE Ls Rs), and legacy 5.1 (L R Ls Rs C LFE).
extern const qelmediatypes::AudioChannelLayout kAudioChannelLayout_Mono;
extern const qelmediatypes::AudioChannelLayout kAudioChannelLayout_Stereo;
extern const qelmediatypes::AudioChannelLayout kAudioChannelLayout_51;
extern const qelmediatypes::AudioChannelLayout kAudioChannelLayout_Legacy51;

// The layout of an SDK channel type: mono, stereo, 5.1; empty for any other type, whose
// number of channels the type does not tell.
qelmediatypes::AudioChannelLayout SDKAudioChannelTypeToBEAudioChannelLayout(int32_t channelType);

// `count` SDK labels (ZpAudioChannelLabel) as a layout; an unlabelled channel, or a label the
// host does not know, becomes the discrete channel of its place. Empty for count <= 0 or null.
qelmediatypes::AudioChannelLayout SDKToBEAudioChannelLayout(int32_t count, const int32_t* labels);

// A layout as SDK labels: `count` comes in as the room in `labels` and goes out as the number
// of labels written (at most the room). Channels without an SDK position become discrete.
void BEToSDKAudioChannelLayout(const qelmediatypes::AudioChannelLayout& layout, int32_t& count, int32_t* labels);

}  // namespace GV
