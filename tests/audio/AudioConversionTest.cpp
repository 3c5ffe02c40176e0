// Sample conversion, channel remapping and the channel layouts of the host and its SDK.
#include "Tracks/AudioConversion.h"
#include "Gravis/AudioChannelLayouts.h"
#include "qelmediatypes/AudioChannelLayout.h"
#include "sdk/ExportAudioParamSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace qmt = qelmediatypes;
using Wrenfield::InterleaveAudioSamples;

// One sample of `code` from x, as the bytes written.
std::vector<uint8_t> Convert(int32_t code, float x) {
    // The 0xEE filling makes a byte that the conversion leaves out show up in the comparison. The
    // size comes from BytesPerSampleForType, so these tests depend on that function as well.
    std::vector<uint8_t> out(Wrenfield::BytesPerSampleForType(code), 0xEE);
    const float* buffers[] = {&x};
    const uint64_t map[] = {0};
    InterleaveAudioSamples(1, code, 1, map, buffers, out.data());
    return out;
}

// Takes b[0] as the least significant byte, so the expected values hold on a little-endian
// machine.
std::vector<uint8_t> FloatBytes(float x, bool bigEndian) {
    uint8_t b[4];
    std::memcpy(b, &x, 4);
    return bigEndian ? std::vector<uint8_t>{b[3], b[2], b[1], b[0]} : std::vector<uint8_t>{b[0], b[1], b[2], b[3]};
}

// The small and near-limit values pin down rounding toward zero. As 16-bit, -0.00004 is about
// -1.31 steps and must give -1 (0xFFFF), where rounding down would give -2. As unsigned 8-bit,
// -0.999 is about -127.9 steps, so -127 + 128 = 1. Positive full scale has no exact integer value
// and must stop at the largest one, such as 0x7FFF.
TEST(InterleaveAudioSamples, ClipsScalesAndTruncatesEverySampleType) {
    const float nan = std::nanf("");
    struct Case {
        int32_t code;
        float x;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        // 8-bit unsigned, offset 128
        {1, 0.0f, {128}}, {1, -1.0f, {0}}, {1, 1.0f, {255}}, {1, 1.3f, {255}}, {1, -1.3f, {0}},
        {1, 0.999f, {255}}, {1, -0.999f, {1}}, {1, 0.5f, {192}}, {1, nan, {128}},
        // 8-bit signed
        {2, 1.0f, {127}}, {2, -1.0f, {0x80}}, {2, -0.5f, {0xC0}}, {2, nan, {0}},
        // 16-bit little- and big-endian
        {3, 0.5f, {0x00, 0x40}}, {3, -0.5f, {0x00, 0xC0}}, {3, 1.0f, {0xFF, 0x7F}}, {3, 1.3f, {0xFF, 0x7F}},
        {3, -1.0f, {0x00, 0x80}}, {3, -1.3f, {0x00, 0x80}}, {3, nan, {0, 0}},
        {3, 0.00004f, {1, 0}}, {3, -0.00004f, {0xFF, 0xFF}}, {3, 0.00001f, {0, 0}}, {3, -0.00001f, {0, 0}},
        {8, 0.5f, {0x40, 0x00}}, {8, -1.0f, {0x80, 0x00}},
        // 24-bit: the top 24 bits of the 32-bit value
        {4, 0.5f, {0x00, 0x00, 0x40}}, {4, 1.0f, {0xFF, 0xFF, 0x7F}}, {4, -1.0f, {0x00, 0x00, 0x80}},
        {4, -0.5f, {0x00, 0x00, 0xC0}}, {4, nan, {0, 0, 0}},
        {9, 0.5f, {0x40, 0x00, 0x00}}, {9, 2.0f, {0x7F, 0xFF, 0xFF}},
        // 32-bit
        {5, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}}, {5, -1.0f, {0x00, 0x00, 0x00, 0x80}},
        {5, 0.5f, {0x00, 0x00, 0x00, 0x40}}, {5, nan, {0, 0, 0, 0}},
        {10, -1.3f, {0x80, 0x00, 0x00, 0x00}}, {10, 0.25f, {0x20, 0x00, 0x00, 0x00}},
        // float: the bits, unclipped; NaN as 0
        {6, 0.25f, FloatBytes(0.25f, false)}, {6, 1.5f, FloatBytes(1.5f, false)}, {6, nan, FloatBytes(0.0f, false)},
        {11, -0.75f, FloatBytes(-0.75f, true)},
    };
    // NaN must come out as silence, which is 128 for unsigned 8-bit and zero for the other types
    // tested.
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.code, c.x), c.bytes) << "code " << c.code << ", x " << c.x;
}

TEST(InterleaveAudioSamples, TakesEachChannelFromItsMappedBufferFrameByFrame) {
    const float a[] = {0.5f, -0.5f, 0.25f}, b[] = {-1.0f, 1.0f, 0.0f}, c[] = {0.125f, 0.0f, -0.25f};
    const float* buffers[] = {a, b, c};
    // Output channel 0 reads buffer 2 and channel 1 reads buffer 0. Buffer b is left out, and its
    // full-scale samples would stand out if it were read by mistake.
    const uint64_t map[] = {2, 0};
    // Three frames of two 2-byte channels, and one guard byte.
    std::vector<uint8_t> out(3 * 2 * 2 + 1, 0xEE);
    InterleaveAudioSamples(3, 8, 2, map, buffers, out.data());
    // Code 8 is 16-bit big-endian. The first frame is c = 0.125, which is 4096 or 0x1000, then a =
    // 0.5, which is 0x4000. In the last frame -0.25 gives 0xE000.
    const std::vector<uint8_t> expected{0x10, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x00,
                                        0xE0, 0x00, 0x20, 0x00, 0xEE};
    EXPECT_EQ(out, expected) << "frames of {c, a}; nothing past the last frame";

    // No sample type, or more channels than the renderer has buffers: nothing is written.
    std::vector<uint8_t> untouched(8, 0xEE);
    InterleaveAudioSamples(3, 7, 2, map, buffers, untouched.data());
    // 33 is one more than the 32 buffers. The map has only two entries here, so the count must be
    // refused before the map is read.
    InterleaveAudioSamples(1, 3, 33, map, buffers, untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(8, 0xEE));
}

TEST(AudioSampleTypeCode, BytesAndSoundDescriptionTypes) {
    struct Case {
        int32_t code;
        uint32_t bytes;
        int32_t type;
    };
    // Codes 1 to 6 keep their number as the description type, and 8 to 11 become 11 to 14. The gap
    // at 7 and the values outside the range must give 0 bytes and type -1.
    const Case cases[] = {{1, 1, 1},   {2, 1, 2},   {3, 2, 3},   {4, 3, 4},  {5, 4, 5},  {6, 4, 6}, {8, 2, 11},
                          {9, 3, 12}, {10, 4, 13}, {11, 4, 14}, {0, 0, -1}, {7, 0, -1}, {12, 0, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Wrenfield::BytesPerSampleForType(c.code), c.bytes) << c.code;
        EXPECT_EQ(Wrenfield::SoundDescriptionTypeForCode(c.code), c.type) << c.code;
    }
}

// Each expected entry is the track's offset plus the channel's place in the host's 5.1 order, L R
// C LFE Ls Rs. The legacy layout L R Ls Rs C LFE has places 0 1 4 5 2 3, and offset 2 makes them 2
// 3 6 7 4 5. Layouts other than 5.1 just count up from the offset.
TEST(BuildChannelRemap, FiveOneTracksReadTheHostsOrderAndLaterTracksTheirOffset) {
    struct Case {
        const char* what;
        qmt::AudioChannelLayout layout;
        uint64_t offset;
        std::vector<uint64_t> map;
    };
    const Case cases[] = {
        {"mono", qmt::CreateMonoChannelLayout(), 3, {3}},
        {"stereo after a 5.1 track", qmt::CreateStereoChannelLayout(), 6, {6, 7}},
        {"broadcast 5.1", qmt::CreateBroadcast51ChannelLayout(), 0, {0, 1, 2, 3, 4, 5}},
        {"L C R Ls Rs LFE", qmt::Create_L_C_R_Ls_Rs_LFE_ChannelLayout(), 0, {0, 2, 1, 4, 5, 3}},
        {"legacy 5.1 after a stereo track", GV::kAudioChannelLayout_Legacy51, 2, {2, 3, 6, 7, 4, 5}},
        {"SMPTE DTV: as it stands", qmt::CreateSmpteDtvChannelLayout(), 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"discrete", qmt::CreateMultichannelLayout(3), 2, {2, 3, 4}},
        {"empty", {}, 4, {}},
    };
    for (const Case& c : cases) {
        // The stale 99 shows that the map is replaced and not appended to. The empty layout must
        // clear it as well.
        std::vector<uint64_t> map{99};
        Wrenfield::BuildChannelRemap(c.layout, c.offset, map);
        EXPECT_EQ(map, c.map) << c.what;
    }
}

TEST(ChannelLayouts, SDKLabelsConvertBothWays) {
    // Positions map one to one; unlabelled and unknown labels are the discrete channel of their place.
    const int32_t labels[] = {kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_Discrete,
                              kZpAudioChannelLabel_LowFrequency, 9999, kZpAudioChannelLabel_BackRight};
    const qmt::AudioChannelLayout layout = GV::SDKToBEAudioChannelLayout(5, labels);
    EXPECT_EQ(layout, (qmt::AudioChannelLayout{qmt::kAudioChannel_Left, qmt::DiscreteChannel(1), qmt::kAudioChannel_LFE,
                                               qmt::DiscreteChannel(3), qmt::kAudioChannel_RightSurround}));
    EXPECT_FALSE(qmt::HasChannelLabeling(layout));
    EXPECT_TRUE(GV::SDKToBEAudioChannelLayout(0, labels).empty());
    // Null labels give an empty layout even with a count above zero.
    EXPECT_TRUE(GV::SDKToBEAudioChannelLayout(2, nullptr).empty());

    int32_t back[8] = {};
    // The count goes in as the room in the array and comes back as the number of labels written.
    int32_t count = 8;
    GV::BEToSDKAudioChannelLayout(layout, count, back);
    ASSERT_EQ(count, 5);
    // The trip back loses the unknown label: 9999 became a discrete channel and returns as the
    // Discrete label.
    EXPECT_EQ(std::vector<int32_t>(back, back + 5),
              (std::vector<int32_t>{kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_Discrete,
                                    kZpAudioChannelLabel_LowFrequency, kZpAudioChannelLabel_Discrete,
                                    kZpAudioChannelLabel_BackRight}));
    // No more labels than the room.
    int32_t two[3] = {-1, -1, -1};
    count = 2;
    GV::BEToSDKAudioChannelLayout(qmt::CreateSmpteDtvChannelLayout(), count, two);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[2], -1);

    // Fully labelled layouts must survive the round trip unchanged. Eight places are enough for
    // the longest of them, the SMPTE one.
    for (const auto& l : {qmt::CreateMonoChannelLayout(), qmt::CreateStereoChannelLayout(),
                          qmt::CreateBroadcast51ChannelLayout(), qmt::Create_L_C_R_Ls_Rs_LFE_ChannelLayout(),
                          qmt::CreateLegacy51ChannelLayout(), qmt::CreateSmpteDtvChannelLayout()}) {
        int32_t sdk[8];
        int32_t n = 8;
        GV::BEToSDKAudioChannelLayout(l, n, sdk);
        EXPECT_EQ(GV::SDKToBEAudioChannelLayout(n, sdk), l);
        EXPECT_TRUE(qmt::HasChannelLabeling(l));
    }
}

// Other and the undefined type 0 have no layout of their own and must give an empty one, not a
// guess at stereo or mono.
TEST(ChannelLayouts, TheSDKChannelTypes) {
    EXPECT_EQ(GV::SDKAudioChannelTypeToBEAudioChannelLayout(kZpAudioChannelType_Mono), qmt::CreateMonoChannelLayout());
    EXPECT_EQ(GV::SDKAudioChannelTypeToBEAudioChannelLayout(kZpAudioChannelType_Stereo),
              qmt::CreateStereoChannelLayout());
    EXPECT_EQ(GV::SDKAudioChannelTypeToBEAudioChannelLayout(kZpAudioChannelType_51), GV::kAudioChannelLayout_51);
    EXPECT_TRUE(GV::SDKAudioChannelTypeToBEAudioChannelLayout(kZpAudioChannelType_Other).empty());
    EXPECT_TRUE(GV::SDKAudioChannelTypeToBEAudioChannelLayout(0).empty());
}

}  // namespace
