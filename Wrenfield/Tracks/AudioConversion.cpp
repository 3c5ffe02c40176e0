/*
 * Turns separate float channel buffers into one interleaved block of integer or float samples in
 * either byte order. BuildChannelRemap works out which source buffer feeds each output channel,
 * and InterleaveAudioSamples uses such a map to pick the buffers. A numeric type code then selects
 * a small storage type whose Put writes one sample, and the same codes drive the size and
 * sound-description lookups, so a new code has to be added to each of them.
 */
#include "Tracks/AudioConversion.h"

#include "Gravis/AudioChannelLayouts.h"

#include <cstring>
#include <limits>

namespace Wrenfield {

namespace {

namespace qmt = qelmediatypes;

constexpr uint32_t kMaxInterleavedChannels = 32;

// x in -1..1 to an integer of Scale steps a unit: clipped at the ends, truncated toward zero
// between them, NaN as 0.
template <int64_t Scale, int32_t Max, int32_t Min>
inline int32_t ToInteger(float x) {
    // The ends are handled before the multiplication because 1.0 times 2^31 does not fit an
    // int32_t. With Scale 32768, 0.5 gives 16384 and 1.0 gives 32767. NaN fails all three
    // comparisons and ends as 0.
    if (x >= 1.0f) return Max;
    if (x > -1.0f) return int32_t(x * float(Scale));
    return x <= -1.0f ? Min : 0;
}

constexpr int64_t k2Pow31 = int64_t(1) << 31;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// One sample type: its size and how one sample is stored.
struct UInt8 {
    static constexpr size_t kBytes = 1;
    // Unsigned 8-bit audio has its silence at 128: -1.0 is stored as 0, 0.0 as 128 and 1.0 as 255.
    static void Put(float x, uint8_t* p) { p[0] = uint8_t(ToInteger<128, 127, -128>(x) + 128); }
};
struct SInt8 {
    static constexpr size_t kBytes = 1;
    static void Put(float x, uint8_t* p) { p[0] = uint8_t(int8_t(ToInteger<128, 127, -128>(x))); }
};
template <bool BigEndian>
struct SInt16 {
    static constexpr size_t kBytes = 2;
    static void Put(float x, uint8_t* p) {
        const uint32_t v = uint32_t(ToInteger<32768, 32767, -32768>(x));
        p[BigEndian ? 1 : 0] = uint8_t(v);
        p[BigEndian ? 0 : 1] = uint8_t(v >> 8);
    }
};
template <bool BigEndian>
struct SInt24 {
    static constexpr size_t kBytes = 3;
    static void Put(float x, uint8_t* p) {
        // The sample is scaled to 32 bits and the low byte dropped: 0.5 becomes 0x40000000 and
        // then 0x400000, stored as 40 00 00 in big-endian order.
        const uint32_t v = uint32_t(ToInteger<k2Pow31, kInt32Max, kInt32Min>(x) >> 8);  // the top 24 bits
        p[BigEndian ? 2 : 0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[BigEndian ? 0 : 2] = uint8_t(v >> 16);
    }
};
inline void PutU32(uint32_t v, uint8_t* p, bool bigEndian) {
    // Byte i of the value, counted from the lowest, goes to position i or, for big-endian, to 3 -
    // i. Working by shifts gives the same result on any machine.
    for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = uint8_t(v >> (8 * i));
}
template <bool BigEndian>
struct SInt32 {
    static constexpr size_t kBytes = 4;
    static void Put(float x, uint8_t* p) { PutU32(uint32_t(ToInteger<k2Pow31, kInt32Max, kInt32Min>(x)), p, BigEndian); }
};
template <bool BigEndian>
struct Float32 {
    static constexpr size_t kBytes = 4;
    static void Put(float x, uint8_t* p) {
        // Only NaN differs from itself, so this stores it as silence. Values beyond -1..1 are not
        // clipped, unlike in the integer types.
        if (x != x) x = 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        PutU32(bits, p, BigEndian);
    }
};

template <class Type>
void Interleave(uint64_t frames, uint32_t channels, const float* const* sources, uint8_t* out) {
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c, out += Type::kBytes) Type::Put(sources[c][f], out);
}

}  // namespace

// Codes 8 to 11 are the big-endian forms of 3 to 6 and have the same sizes. An unknown code, 7
// included, gives 0.
uint32_t BytesPerSampleForType(int32_t code) {
    switch (code) {
        case 1: case 2: return 1;
        case 3: case 8: return 2;
        case 4: case 9: return 3;
        case 5: case 6: case 10: case 11: return 4;
        default: return 0;
    }
}

int32_t SoundDescriptionTypeForCode(int32_t code) {
    switch (code) {
        case 1: case 2: case 3: case 4: case 5: case 6: return code;
        // The big-endian codes move up by three, so 8 becomes 11 and 11 becomes 14.
        case 8: case 9: case 10: case 11: return code + 3;
        default: return -1;
    }
}

bool IsFloatSampleType(int32_t code) { return code == 6 || code == 11; }

// On return, entry c is the index of the source buffer for output channel c. The three 5.1 orders
// are reordered from kAudioChannelLayout_51, and any other layout keeps its channels in place.
void BuildChannelRemap(const qmt::AudioChannelLayout& layout, uint64_t channelOffset,
                       std::vector<uint64_t>& channelMap) {
    if (layout == qmt::CreateMonoChannelLayout()) {
        channelMap = {0};
    } else if (layout == qmt::CreateStereoChannelLayout()) {
        channelMap = {0, 1};
    } else if (layout == qmt::CreateBroadcast51ChannelLayout() ||
               layout == qmt::Create_L_C_R_Ls_Rs_LFE_ChannelLayout() ||
               layout == GV::kAudioChannelLayout_Legacy51) {
        channelMap = qmt::RemapChannelOrdering(GV::kAudioChannelLayout_51, layout);
    } else {
        channelMap.resize(layout.size());
        for (size_t c = 0; c < layout.size(); ++c) channelMap[c] = c;
    }
    // The offset moves the map to the track's first source channel: stereo at offset 2 gives {2,
    // 3}.
    for (uint64_t& index : channelMap) index += channelOffset;
}

// `channelMap` must hold `channelCount` entries, and `out` needs room for frames times channels
// times BytesPerSampleForType(code) bytes. With more than 32 channels or an unknown code, nothing
// is written.
void InterleaveAudioSamples(uint64_t sampleFrames, int32_t code, uint32_t channelCount, const uint64_t* channelMap,
                            const float* const* channelBuffers, uint8_t* out) {
    if (channelCount > kMaxInterleavedChannels) return;
    const float* sources[kMaxInterleavedChannels];
    for (uint32_t c = 0; c < channelCount; ++c) sources[c] = channelBuffers[channelMap[c]];
    switch (code) {
        case 1: Interleave<UInt8>(sampleFrames, channelCount, sources, out); break;
        case 2: Interleave<SInt8>(sampleFrames, channelCount, sources, out); break;
        case 3: Interleave<SInt16<false>>(sampleFrames, channelCount, sources, out); break;
        case 4: Interleave<SInt24<false>>(sampleFrames, channelCount, sources, out); break;
        case 5: Interleave<SInt32<false>>(sampleFrames, channelCount, sources, out); break;
        case 6: Interleave<Float32<false>>(sampleFrames, channelCount, sources, out); break;
        case 8: Interleave<SInt16<true>>(sampleFrames, channelCount, sources, out); break;
        case 9: Interleave<SInt24<true>>(sampleFrames, channelCount, sources, out); break;
        case 10: Interleave<SInt32<true>>(sampleFrames, channelCount, sources, out); break;
        case 11: Interleave<Float32<true>>(sampleFrames, channelCount, sources, out); break;
        default: break;
    }
}

}  // namespace Wrenfield
