// The render pixel format per codec, depth and height, and selector 16's colour information.
#include "ParamsTestSupport.h"
#include "Module/RenderPixelFormat.h"
#include "qelcore/DebugDatabase.h"
#include "sdk/ExportColorInfoRecord.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qelmediatypes::PixelFormatPair;
using paramstest::ExporterWithHost;

// One row holds the four inputs of GetRenderPixelFormat in argument order, then the pair it must
// return. The code needs exactly four characters, padded with spaces where it is shorter, because
// the loop reads it as a five-char array.
struct PairCase {
    const char* code;
    int32_t choice;
    bool deep;
    int32_t height;
    PixelFormatPair expected;
};

// Neighbouring rows change few inputs, to show which ones count. CFHD at choice 2 without deep
// colour expects 0x37767975 at height 1080 but 0x79767975 at 576, so height alone can change the
// pair.
TEST(RenderPixelFormat, ByCodecDepthAndHeight) {
    ExporterWithHost env;
    const PairCase cases[] = {
        {"CFHD", 2, false, 1080, {0x37767975, 0x808a1}},
        {"CFHD", 2, false, 576, {0x79767975, 0x80881}},
        {"CFHD", 3, false, 2160, {0x61726762, 0x80120}},
        {"CFHD", 3, true, 480, {0x62677241, 0x82124}},
        {"CFHD", 4, true, 480, {0x30313276, 0x80883}},
        {"CFHD", 2, true, 720, {0x31313276, 0x808a3}},
        {"rle ", 2, false, 1080, {0x62677261, 0x82120}},
        {"apcn", 4, false, 720, {0x31313276, 0x808a3}},   // mode 1
        {"apcn", 3, false, 480, {0x79767975, 0x80881}},   // mode 6
        {"apch", 2, true, 1080, {0x31313276, 0x808a3}},   // mode 1
        {"ap4h", 5, false, 480, {0x61795556, 0x8019b}},   // mode 7: 'VUya'
        {"ap4x", 3, false, 1080, {0x41595556, 0x801a1}},  // mode 2: 'VUYA'
        {"ap4h", 2, false, 1080, {0x37787576, 0x803a1}},  // mode 0: 'vux7'
        {"v210", 2, false, 1080, {0x31313276, 0x808a3}},  // Pixwold 0xa51
        {"2vuy", 2, false, 576, {0x79767975, 0x80881}},   // Pixwold 0x811
        {"dvc ", 2, false, 480, {0x326e7664, 0x89081}},   // DV25 NTSC
        {"dvc ", 2, false, 576, qelmediatypes::kPixelFormatPair_Invalid},
        {"raw ", 2, false, 1080, qelmediatypes::kPixelFormatPair_Invalid},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " choice " << c.choice << " deep " << c.deep << " h " << c.height);
        // FourCC is given a five-char array, which is what a string literal is, but the table
        // keeps only a pointer. The cast restores the array type and holds only while the pointer
        // refers to four characters and their terminator.
        const uint32_t code = FourCC(*reinterpret_cast<const char(*)[5]>(c.code));
        EXPECT_EQ(GetRenderPixelFormat(*env.object, code, c.choice, c.deep, c.height), c.expected);
    }
}

TEST(RenderPixelFormat, CallbackFormatWinsForOtherCodecsAndAnimationNeedsItsEncoder) {
    ExporterWithHost env;
    // Without this setting "raw " has no pair and "v210" at 1080 gets 0x31313276, as the table
    // above shows; with it both answer the BGRA pair.
    env.object->mSettings.callbackPixelFormat = kPW_BGRA_4444_8u;
    EXPECT_EQ(GetRenderPixelFormat(*env.object, FourCC("raw "), 2, false, 1080), (PixelFormatPair{0x61726762, 0x80120}));
    EXPECT_EQ(GetRenderPixelFormat(*env.object, FourCC("v210"), 2, false, 1080), (PixelFormatPair{0x61726762, 0x80120}));
    qelcore::debug::DebugDatabase::Get().SetEntry("Brindle.AnimationNativeEncoderEnabled", "false");
    EXPECT_EQ(GetRenderPixelFormat(*env.object, FourCC("rle "), 2, false, 1080), (PixelFormatPair{0x61726762, 0x80120}));
    // The database is reached through a static Get, so an entry left behind could reach later
    // tests in the same process. The checks above are EXPECT, not ASSERT, so this line runs even
    // when one of them fails.
    qelcore::debug::DebugDatabase::Get().RemoveEntry("Brindle.AnimationNativeEncoderEnabled");
}

TEST(RenderPixelFormat, UncompressedFormatsOnlyAtTheirHeights) {
    ExporterWithHost env;
    struct Case {
        const char* code;
        int32_t height;
        PW_PixelFormat expected;
    };
    // An expected 0 means the codec has no uncompressed format at that height. The rows at 576 and
    // 577 mark a boundary: 0x811 becomes 0xa11, the same step of 0x200 that separates "v210" at
    // 486 (0x851) from 1080 (0xa51).
    const Case cases[] = {
        {"dvc ", 480, 0x1000821}, {"pr24", 480, 0x1000821}, {"dvc ", 576, 0}, {"dvcp", 576, 0x2000821},
        {"dv5n", 480, 0x7000821}, {"dv5p", 576, 0x8000821}, {"dvh2", 1080, 0x6000a21}, {"dvh5", 1080, 0x6000a21},
        {"dvh3", 1080, 0x5000a21}, {"dvh6", 1080, 0x5000a21}, {"dvh6", 720, 0}, {"dvhp", 720, 0x3000a21},
        {"dvhq", 720, 0x4000a21}, {"2vuy", 576, 0x811}, {"uyvy", 577, 0xa11}, {"v210", 1080, 0xa51},
        {"v210", 486, 0x851}, {"apcn", 1080, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.height);
        const uint32_t code = FourCC(*reinterpret_cast<const char(*)[5]>(c.code));
        EXPECT_EQ(GetUncompressedRenderFormat(*env.object, code, c.height), c.expected);
        // Each format returned must also convert to a valid pair, or a render could not be
        // described with it. The rows that expect 0 have nothing to convert.
        if (c.expected) {
            EXPECT_NE(PW_PWPixelFormatToQELPixelFormat(c.expected), qelmediatypes::kPixelFormatPair_Invalid);
        }
    }
}

// Selector 16 as the host sends it, to the loaded module.
class ColorInfoTest : public ::testing::Test, protected moduletest::LoadedModule {
protected:
    void SetUp() override {
        ASSERT_EQ(plugin.Call(host, 0, startup.data()), 0);
        host.Params().SetInt("CRVNVideoHeight", 1080);
        host.Params().SetInt("CRVNVideoBitDepth", 2);
        host.Params().SetInt("CRVNExportColorSpace", 0);
        // The fill value marks bytes the module has not written; Untouched and the checks at 0x58
        // depend on it. The exporter ID then replaces the first four bytes, so it must be copied
        // after the fill.
        record.fill(0x5a);
        const uint32_t id = host.ExporterID();
        std::memcpy(record.data(), &id, sizeof id);
    }
    // Sets the codec and deep colour, then sends the record. It does not refill the record, so
    // fields from an earlier successful call stay until they are overwritten.
    zpResult Ask(const char* codec, int32_t deep) {
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(codec))));
        host.Params().SetInt("CRVNRenderDeepColor", deep);
        return plugin.Call(host, 16, record.data());
    }
    // Copies the bytes out because the record is a plain byte array, not an int32_t object. The
    // offset plus 4 must stay within the array.
    int32_t At(size_t offset) const {
        int32_t v;
        std::memcpy(&v, record.data() + offset, sizeof v);
        return v;
    }
    // Starts at 4 because SetUp puts the exporter ID in the first four bytes.
    bool Untouched() const {
        for (size_t i = 4; i < record.size(); ++i)
            if (record[i] != 0x5a) return false;
        return true;
    }

    std::array<unsigned char, 4096> startup{};
    // The 16 extra bytes lie behind the real record and keep the fill value, so a write past its
    // end shows up.
    std::array<unsigned char, sizeof(zpExportColorInfoRecord) + 16> record{};
};

TEST_F(ColorInfoTest, DeepProResAnswersTheColourSpacesCodes) {
    struct Case {
        int32_t colorSpace;
        int32_t primaries, transfer, matrix;
    };
    for (const Case& c : {Case{0, 1, 1, 1}, Case{1, 9, 18, 9}, Case{2, 9, 16, 9}}) {
        SCOPED_TRACE(c.colorSpace);
        host.Params().SetInt("CRVNExportColorSpace", c.colorSpace);
        ASSERT_EQ(Ask("apch", 1), 0);
        EXPECT_EQ(At(0x14), 3);
        EXPECT_EQ(At(0x3c), c.primaries);
        EXPECT_EQ(At(0x40), c.transfer);
        EXPECT_EQ(At(0x44), c.matrix);
        EXPECT_EQ(At(0x48), 10) << "'v211' carries 10-bit channels";
        EXPECT_EQ(At(0x4c), 0) << "video range";
        EXPECT_EQ(At(0x50), 0) << "Y'CbCr";
        EXPECT_EQ(At(0x54), 0);
        EXPECT_EQ(At(0x58), 0x5a5a5a5a) << "nothing written past the record";
    }
    // The colour space is still 2 from the last row; only the channel depth is checked here.
    host.Params().SetInt("CRVNVideoBitDepth", 5);
    ASSERT_EQ(Ask("ap4x", 1), 0);
    EXPECT_EQ(At(0x48), 32) << "'vUYa' carries float channels";
}

TEST_F(ColorInfoTest, RefusalsWriteNothing) {
    host.Params().SetInt("CRVNExportColorSpace", 3);
    EXPECT_EQ(Ask("apch", 1), 3);
    EXPECT_TRUE(Untouched());
    // Back to a colour space that is accepted, so the -100 answers below come from the codec or
    // the deep colour setting and not from the error 3 above.
    host.Params().SetInt("CRVNExportColorSpace", 0);
    EXPECT_EQ(Ask("apch", 0), -100) << "deep colour off";
    EXPECT_EQ(Ask("apcn", 1), -100);
    EXPECT_EQ(Ask("raw ", 1), -100);
    EXPECT_EQ(Ask("zzzz", 1), -100) << "not in the catalogue";
    EXPECT_TRUE(Untouched());
}

TEST_F(ColorInfoTest, NoRenderFormatIsAnError) {
    // Off the default invocation, with no GPU acceleration, ProRes 4444 has no render format.
    host.SetAcceleratedRenderInvocation("00000000-0000-0000-0000-000000000001");
    // SetUp's colour space 0 is one that deep ProRes accepts, so this 3 comes from the missing
    // render format.
    EXPECT_EQ(Ask("ap4h", 1), 3);
    EXPECT_TRUE(Untouched());
}

// The same parameter value maps differently here than for ProRes. Space 1 gives 9, 1, 9 instead of
// 9, 18, 9, and the codes ProRes has for spaces 1 and 2 belong to 2 and 3.
TEST_F(ColorInfoTest, H264AnswersTheColourCodesOfItsExportColourSpaceAndProfile) {
    struct Case {
        int32_t colorSpace, profile, deep;
        int32_t codes[7];  // primaries, transfer, matrix, bit depth, then three zero fields
    };
    const Case cases[] = {
        {0, 1, 0, {1, 1, 1, 8, 0, 0, 0}},
        {1, 4, 1, {9, 1, 9, 10, 0, 0, 0}},
        {2, 4, 0, {9, 18, 9, 10, 0, 0, 0}},
        {3, 4, 1, {9, 16, 9, 10, 0, 0, 0}},
        {2, 3, 0, {9, 18, 9, 8, 0, 0, 0}},
        {7, 4, 0, {1, 1, 1, 8, 0, 0, 0}},  // no H.26x colour space: the start values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.colorSpace << " profile " << c.profile);
        // A fresh fill for each row, so the zero fields must come from this call and not from the
        // row before.
        record.fill(0x5a);
        const uint32_t id = host.ExporterID();
        std::memcpy(record.data(), &id, sizeof id);
        host.Params().SetInt("CRVNExportColorSpace", c.colorSpace);
        host.Params().SetInt("CRVNVideoMPEGProfile", c.profile);
        // Unlike ProRes, this codec also answers with deep colour off, as the rows with deep 0
        // show.
        ASSERT_EQ(Ask("avc1", c.deep), 0);
        EXPECT_EQ(At(0x14), 3);
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(At(0x3c + 4 * i), c.codes[i]) << i;
        EXPECT_EQ(At(0x58), 0x5a5a5a5a) << "nothing written past the record";
    }
}

}  // namespace
