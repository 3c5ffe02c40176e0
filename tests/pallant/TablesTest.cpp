// The DNxHD/DNxHR compression table and the ProRes target frame sizes.
#include "support/CompressorCheck.h"

#include <algorithm>
#include <set>

#include "Pallant/CodecFactory.h"
#include "Pallant/DNxHD.h"
#include "Pallant/ProRes.h"
#include "qelmediatypes/PixelFormatProperties.h"

namespace pallant_test {
namespace {

// Checks the table against the functions that search it and against the compressor, so an entry
// added to only one of them is noticed.
TEST(DNxTable, EveryEntryIsFoundByIndexAndIdAndCanBeCompressed) {
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* infos = Pallant::GetAllCompressionInfos(&count);
    ASSERT_GT(count, 0u);
    // insert answers false in second for a value already present, which is how duplicates are
    // found.
    std::set<uint32_t> indices, ids;
    const auto dnx = Pallant::CodecFactory::MakeCompressor(FourCC("dnhd"));
    ASSERT_TRUE(dnx);
    // The list can be had from a codec that has not been initialised.
    const std::vector<qelmediatypes::PixelFormat> accepted = dnx->GetSupportedInputFormats();
    for (uint32_t i = 0; i < count; ++i) {
        const Pallant::DNxHDCompressionInfo& info = infos[i];
        const uint32_t id = info.compressionID;
        SCOPED_TRACE(id);
        EXPECT_TRUE(indices.insert(info.index).second) << "index used twice";
        EXPECT_TRUE(ids.insert(id).second) << "id listed twice";
        // Compares addresses: both lookups must lead to the table's own entry, not to a copy or to
        // another entry with the same values.
        EXPECT_EQ(Pallant::GetCompressionInfoFromIndex(info.index), &info);
        EXPECT_EQ(Pallant::GetCompressionInfoForCompressionID(id), &info);
        EXPECT_FALSE(Pallant::MakeDisplayString(&info).empty());
        // That value is kept for "match source", so no entry may use it as its index.
        EXPECT_NE(info.index, Pallant::kDNxCompressionID_MatchSource);
        // Fixed sizes for DNxHD, none for DNxHR.
        EXPECT_EQ(Pallant::IsResolutionIndependant(id), Pallant::IsDNxHR(id));
        // A size of 0 means that the compression has no fixed one. Callers have to choose a size
        // themselves.
        EXPECT_EQ(Pallant::GetWidth(id) == 0, Pallant::IsDNxHR(id));
        EXPECT_EQ(Pallant::GetHeight(id) == 0, Pallant::IsDNxHR(id));
        // The preferred format is a host format the compressor takes, of the compression's depth.
        const qelmediatypes::PixelFormat preferred = Pallant::GetPreferredPixelFormat(id, 0);
        // The flags in the preferred format must be those the format's name stands for, or
        // comparing it with formats looked up by name would fail.
        EXPECT_EQ(qelmediatypes::LookupPropertiesForName(preferred.format), preferred.flags);
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), preferred), accepted.end());
        EXPECT_EQ(Pallant::GetPreferredPixelFormat(id, 1), preferred) << "alpha cannot be compressed";
        EXPECT_EQ(info.pixelFormat == Pallant::kDNxRGBPixelFormat, Pallant::IsRGBFlavor(id));
        // Empty parameters are how MakeDNxHDCodecParams reports failure.
        EXPECT_FALSE(Pallant::MakeDNxHDCodecParams(preferred, id, 0, 0).empty());
    }
    // The entry exporters take for sources wider than 1920 pixels, and the default compression.
    ASSERT_NE(Pallant::GetCompressionInfoFromIndex(1016), nullptr);
    EXPECT_EQ(Pallant::GetCompressionInfoFromIndex(1016)->compressionID, Pallant::kDNxCompressionID_Default);
}

TEST(DNxTable, IdsOutsideTheTableAnswerAsTheDefault) {
    const qelmediatypes::PixelFormat fallback = Pallant::GetPreferredPixelFormat(Pallant::kDNxCompressionID_Default, 0);
    EXPECT_EQ(fallback, Format("uyv7"));
    // The match-source value, zero, and a number that no entry of the table has.
    for (uint32_t id : {Pallant::kDNxCompressionID_MatchSource, 0u, 1256u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Pallant::GetPreferredPixelFormat(id, 0), fallback);
        EXPECT_EQ(Pallant::GetPreferredPixelFormat(id, 1), fallback);
        EXPECT_EQ(Pallant::GetVideoBitDepth(id), 8u);
        EXPECT_EQ(Pallant::GetCompressionInfoForCompressionID(id), nullptr);
        EXPECT_EQ(Pallant::GetWidth(id), 0u);
        // The format falls back to the default but the parameters do not: they stay empty, and
        // Initialize then answers kCompressorErrBadParams. An unknown id therefore cannot be
        // compressed by accident as the default.
        EXPECT_TRUE(Pallant::MakeDNxHDCodecParams(fallback, id, 0, 0).empty());
    }
    EXPECT_EQ(Pallant::GetCompressionInfoFromIndex(Pallant::kDNxCompressionID_MatchSource), nullptr);
    EXPECT_TRUE(Pallant::MakeDisplayString(nullptr).empty());
}

TEST(DNxTable, FlavourQueriesAndLegacyIndices) {
    struct Case {
        uint32_t id;
        bool progressive, dnxhr, is444, rgb;
        // depthCode is 0 for 8 bits and 1 for 10 bits in each row below.
        uint32_t bits, depthCode;
    };
    for (const Case& c : {Case{1235, true, false, false, false, 10, 1}, Case{1243, false, false, false, false, 8, 0},
                          Case{1260, false, false, false, false, 8, 0}, Case{1274, true, true, false, false, 8, 0},
                          Case{1271, true, true, false, false, 10, 1}, Case{1270, true, true, true, true, 10, 1}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Pallant::IsProgressive(c.id), c.progressive);
        EXPECT_EQ(Pallant::IsDNxHR(c.id), c.dnxhr);
        EXPECT_EQ(Pallant::IsDNxHR_444(c.id), c.is444);
        EXPECT_EQ(Pallant::IsRGBFlavor(c.id), c.rgb);
        EXPECT_EQ(Pallant::GetVideoBitDepth(c.id), c.bits);
        EXPECT_EQ(Pallant::DNxHRFlavorToBitDepthCode(c.id), c.depthCode);
    }
    // Legacy indices 1 to 14 map to 1000 to 1013, which is the index plus 999. The two ends are
    // checked here.
    EXPECT_EQ(Pallant::RemapLegacyIndexToCurrentIndex(1), 1000u);
    EXPECT_EQ(Pallant::RemapLegacyIndexToCurrentIndex(14), 1013u);
    // 0 means no counterpart. 1016 is a current index, not a legacy one, so an index that has been
    // remapped must not be remapped again.
    for (uint32_t none : {0u, 15u, 1016u}) EXPECT_EQ(Pallant::RemapLegacyIndexToCurrentIndex(none), 0u) << none;
}

TEST(ProResTargetFrameSize, FollowsFlavourAndFrameSize) {
    // Initialises a fresh codec at the given size, because the target depends on it. The checks
    // are EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to
    // return one.
    const auto target = [](const char* code, uint32_t w, uint32_t h) {
        const auto codec = Pallant::CodecFactory::MakeCompressor(FourCC(code));
        // The third character tells "ap4h" and "ap4x" from the 4:2:2 codes, which have a 'c'
        // there. The two groups refuse each other's input formats.
        const bool is4444 = code[1] == 'p' && code[2] == '4';
        EXPECT_EQ(codec->Initialize(w, h, 0, 1, Format(is4444 ? "VUYA" : "v211"),
                                    Pallant::MakeProResCompressorParams(0, 1, 1, 1)),
                  Pallant::kCompressorOK);
        uint32_t bytes = 0;
        EXPECT_EQ(Pallant::GetProResTargetFrameSize(codec, &bytes), Pallant::kCompressorOK);
        return bytes;
    };
    // 220 Mb/s at 30000/1001 frames a second.
    EXPECT_NEAR(target("apch", 1920, 1080), 220e6 / 8 * 1001 / 30000, 1);
    // The codes below run from the lowest data rate to the highest, and each target must be
    // strictly larger than the one before. Starting from 0 also requires the first to be more than
    // nothing.
    uint32_t previous = 0;
    for (const char* code : {"apco", "apcs", "apcn", "apch", "ap4h", "ap4x"}) {
        const uint32_t bytes = target(code, 1280, 720);
        EXPECT_GT(bytes, previous) << code;
        previous = bytes;
    }
    // With the flavour fixed, a larger picture gets a larger target.
    EXPECT_LT(target("apcn", 720, 480), target("apcn", 720, 576));
    EXPECT_LT(target("apcn", 720, 576), target("apcn", 1280, 720));

    // A value other than 0, to show that a failed call clears it.
    uint32_t bytes = 5;
    EXPECT_NE(Pallant::GetProResTargetFrameSize(Pallant::CodecFactory::MakeCompressor(FourCC("apcn")), &bytes),
              Pallant::kCompressorOK)
        << "not initialised";
    EXPECT_EQ(bytes, 0u);
    const auto animation = Pallant::CodecFactory::MakeCompressor(FourCC("anim"));
    // Initialised, so the refusal below is for not being ProRes and not for a missing Initialize.
    ASSERT_EQ(animation->Initialize(64, 48, 0, 1, Format("argb"), {}), Pallant::kCompressorOK);
    EXPECT_NE(Pallant::GetProResTargetFrameSize(animation, &bytes), Pallant::kCompressorOK);
    EXPECT_NE(Pallant::GetProResTargetFrameSize(nullptr, &bytes), Pallant::kCompressorOK);
}

}  // namespace
}  // namespace pallant_test
