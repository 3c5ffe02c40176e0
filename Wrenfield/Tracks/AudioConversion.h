// PCM sample types and the conversion of the host's planar float audio into interleaved PCM.
#pragma once

#include "qelmediatypes/AudioChannelLayout.h"

#include <cstdint>
#include <vector>

namespace Wrenfield {

// The PCM sample format an export writes (`AudioSampleTypeCode`):
// 1 8-bit unsigned (offset 128), 2 8-bit signed, 3 16-bit LE, 4 24-bit LE, 5 32-bit LE,
// 6 32-bit float LE, 8 16-bit BE, 9 24-bit BE, 10 32-bit BE, 11 32-bit float BE.
// Any other code is no sample type.
uint32_t BytesPerSampleForType(int32_t code);           // 0 for no sample type
int32_t SoundDescriptionTypeForCode(int32_t code);      // the writer's sample type; -1 for none
bool IsFloatSampleType(int32_t code);

// The renderer buffer each channel of a track is read from: mono {0}, stereo {0, 1}, the 5.1
// layouts their channels in the host's 5.1 order, any other layout 0 .. n-1; each entry plus
// `channelOffset` (the channels of all earlier tracks).
void BuildChannelRemap(const qelmediatypes::AudioChannelLayout& layout, uint64_t channelOffset,
                       std::vector<uint64_t>& channelMap);

// Writes `sampleFrames` frames of `channelCount` channels, channel c of a frame taken from
// channelBuffers[channelMap[c]], as interleaved samples of `code` into `out` (room for
// sampleFrames x channelCount x BytesPerSampleForType(code) bytes). Integer types: 1.0 and
// above give the largest value, -1.0 and below the smallest, anything between is scaled and
// truncated toward zero; NaN gives 0 (for float types too). Nothing is written for a code that
// is no sample type, or for more than 32 channels.
void InterleaveAudioSamples(uint64_t sampleFrames, int32_t code, uint32_t channelCount, const uint64_t* channelMap,
                            const float* const* channelBuffers, uint8_t* out);

}  // namespace Wrenfield
