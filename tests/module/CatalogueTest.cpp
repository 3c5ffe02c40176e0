// The video codec catalogue.
#include "Module/DebugSettings.h"
#include "Pallant/Testing.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Wrenfield;
using Pallant::testing::Availability;

// Builds the video codec catalogue under chosen codec availability and checks its entries, their
// order and their constraints, then the queries that work on codec codes. SetAvailability has to
// run before BuildVideoCodecList, because the build reads switches that belong to the whole
// process. The result is compared as four-character texts through Codes, or entry by entry through
// Find. The DV test fills single items without a catalogue, and the last test looks codes up in an
// exporter object's own copy.
std::string CodeText(uint32_t c) {
    return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

std::vector<std::string> Codes(const std::vector<VideoCodecItem>& catalogue) {
    std::vector<std::string> codes;
    for (const auto& item : catalogue) codes.push_back(CodeText(item.code));
    return codes;
}

// Sets all three switches on every call, so no case inherits one from the case before. They are of
// different kinds: DNx depends on a compressor, CineForm on a decompressor, and Animation on a
// debug-database entry that must read exactly "true".
void SetAvailability(bool dnx, bool animation, bool cineform) {
    Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), dnx ? Availability::Available : Availability::Unavailable);
    qelcore::debug::DebugDatabase::Get().SetEntry(kDebugAnimationNativeEncoderEnabled, animation ? "true" : "false");
    Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), cineform ? Availability::Available : Availability::Unavailable);
}

// The result points into the vector passed in, so it holds only until that catalogue is rebuilt or
// destroyed. Null means the code is not listed. The array parameter accepts only literals of four
// characters plus the terminator.
const VideoCodecItem* Find(const std::vector<VideoCodecItem>& catalogue, const char (&code)[5]) {
    for (const auto& item : catalogue)
        if (item.code == FourCC(code)) return &item;
    return nullptr;
}

// The 21 codes listed when none of the three optional codecs is available. The positions given to
// the inserts below count in this list: 6 is "dvc " and 17 is "avc1".
const std::vector<std::string> kCoreOrder = {
    "apcn", "apch", "apcs", "apco", "ap4h", "ap4x", "dvc ", "pr24", "dvcp", "dv5n", "dv5p",
    "dvh5", "dvh6", "dvh2", "dvh3", "dvhq", "dvhp", "avc1", "raw ", "v210", "2vuy"};

struct AvailabilityCase {
    bool dnx, animation, cineform;
    std::vector<std::string> codes;  // in catalogue order
};

TEST(VideoCodecCatalogue, EntriesAndOrderFollowWhatIsAvailable) {
    auto with = [](std::vector<std::pair<size_t, std::string>> inserts) {
        std::vector<std::string> codes = kCoreOrder;
        // Inserts from the last pair to the first, so every position still counts in kCoreOrder;
        // the pairs must therefore be in ascending order. With all three, "CFHD" goes in at 17,
        // "AVdn" at 6 and "rle " at 0, and they end up at 19, 7 and 0.
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) codes.insert(codes.begin() + long(it->first), it->second);
        return codes;
    };
    // By display name: "Animation" first, "DNxHR/DNxHD" before the "DV" ones,
    // "GoPro CineForm" before "H.264".
    const AvailabilityCase cases[] = {
        {false, false, false, kCoreOrder},
        {true, false, false, with({{6, "AVdn"}})},
        {false, true, false, with({{0, "rle "}})},
        {false, false, true, with({{17, "CFHD"}})},
        {true, true, true, with({{0, "rle "}, {6, "AVdn"}, {17, "CFHD"}})},
    };
    for (const AvailabilityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dnx " << c.dnx << " animation " << c.animation << " cineform " << c.cineform);
        SetAvailability(c.dnx, c.animation, c.cineform);
        // A new vector for each case, because a build keeps entries it finds there even when their
        // codec is no longer available.
        std::vector<VideoCodecItem> catalogue;
        BuildVideoCodecList(catalogue);
        EXPECT_EQ(Codes(catalogue), c.codes);
    }
}

TEST(VideoCodecCatalogue, EntriesCarryTheirConstraints) {
    SetAvailability(true, true, true);
    std::vector<VideoCodecItem> catalogue;
    BuildVideoCodecList(catalogue);

    const VideoCodecItem* pr24 = Find(catalogue, "pr24");
    ASSERT_TRUE(pr24);
    EXPECT_EQ(pr24->displayName, u"DV25 NTSC 24p");
    EXPECT_EQ(pr24->vendor, FourCC("crvn"));
    EXPECT_EQ(pr24->minWidth, 720u);
    EXPECT_EQ(pr24->maxHeight, 480u);
    EXPECT_EQ(pr24->frameDurations, std::vector<int64_t>{10594584000});
    EXPECT_EQ(pr24->fieldOrder, 0);
    EXPECT_EQ(pr24->pixelAspectRatios.size(), 2u);

    const VideoCodecItem* ap4x = Find(catalogue, "ap4x");
    ASSERT_TRUE(ap4x);
    EXPECT_EQ(ap4x->vendor, FourCC("appl"));
    EXPECT_EQ(ap4x->bitDepths, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(ap4x->fieldOrder, 4);
    EXPECT_EQ(ap4x->minWidth, 0u);

    EXPECT_EQ(Find(catalogue, "raw ")->bitDepths, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(Find(catalogue, "avc1")->allowsKeyFrameInterval, 1);
    EXPECT_EQ(Find(catalogue, "v210")->bitDepths, std::vector<int32_t>{4});
    for (const char* code : {"AVdn", "rle ", "CFHD"}) {
        // The loop variable is a plain pointer while Find wants an array of five characters. Each
        // text in the loop has four characters and a terminator, which is what the cast relies on.
        const VideoCodecItem* item = Find(catalogue, *reinterpret_cast<const char(*)[5]>(code));
        ASSERT_TRUE(item) << code;
        EXPECT_EQ(item->vendor, 0u);
        EXPECT_EQ(item->forcesUncompressedAudio, 1) << code;
        // The comparison on the right gives the expected value: 1 for "CFHD" and 0 for the other
        // two.
        EXPECT_EQ(item->allowsQuality, std::string(code) == "CFHD") << code;
        EXPECT_EQ(item->bitDepths, (std::vector<int32_t>{2, 3}));
    }
}

TEST(VideoCodecCatalogue, AnEntryNoLongerAvailableSurvivesTheRebuild) {
    SetAvailability(false, false, true);
    std::vector<VideoCodecItem> catalogue;
    BuildVideoCodecList(catalogue);
    // Only CineForm changes between the two builds. The second one must keep its entry and add
    // none of the others again: 21 core codes and "CFHD" make 22.
    SetAvailability(false, false, false);
    BuildVideoCodecList(catalogue);
    ASSERT_TRUE(Find(catalogue, "CFHD"));
    EXPECT_EQ(catalogue.size(), 22u) << "no duplicates after two builds";
}

TEST(VideoCodecCatalogue, AnOldDNxHDEntryGivesWayToTheNativeOne) {
    SetAvailability(true, false, false);
    // The catalogue starts with one entry under the old code, as if left by an earlier build. The
    // build has to remove it as well as add "AVdn".
    std::vector<VideoCodecItem> catalogue(1);
    catalogue[0].code = FourCC("AVdh");
    catalogue[0].displayName = u"DNxHD (old)";
    BuildVideoCodecList(catalogue);
    EXPECT_FALSE(Find(catalogue, "AVdh"));
    EXPECT_TRUE(Find(catalogue, "AVdn"));
}

struct DVCase {
    const char code[5];
    uint32_t width, height;
    std::vector<int64_t> durations;
    std::vector<qelmediatypes::PixelAspectRatio> ratios;
    int32_t fieldOrder;
};

TEST(VideoCodecCatalogue, DVFormats) {
    using namespace qelmediatypes;
    const DVCase cases[] = {
        {"dvc ", 720, 480, {8475667200}, {kPixelAspectRatio_DVNTSC, kPixelAspectRatio_DVNTSCWide}, 2},
        {"dv5n", 720, 480, {8475667200}, {kPixelAspectRatio_DVNTSC, kPixelAspectRatio_DVNTSCWide}, 2},
        {"dvcp", 720, 576, {10160640000}, {kPixelAspectRatio_DVPAL, kPixelAspectRatio_DVPALWide}, 2},
        {"dv5p", 720, 576, {10160640000}, {kPixelAspectRatio_DVPAL, kPixelAspectRatio_DVPALWide}, 2},
        {"dvh6", 1280, 1080, {8475667200}, {kPixelAspectRatio_DVCProHD}, 1},
        {"dvh3", 1280, 1080, {8475667200, 10594584000}, {kPixelAspectRatio_DVCProHD}, 0},
        {"dvh5", 1440, 1080, {10160640000}, {kPixelAspectRatio_HDAnamorphic1080}, 1},
        {"dvh2", 1440, 1080, {10160640000}, {kPixelAspectRatio_HDAnamorphic1080}, 0},
        {"dvhp", 960, 720, {4237833600, 8475667200, 10594584000}, {kPixelAspectRatio_HDAnamorphic1080}, 0},
        {"dvhq", 960, 720, {5080320000, 10160640000}, {kPixelAspectRatio_HDAnamorphic1080}, 0},
        {"apcn", 0, 0, {}, {}, 4},
    };
    for (const DVCase& c : cases) {
        SCOPED_TRACE(c.code);
        VideoCodecItem item;
        item.code = FourCC(c.code);
        // Start values that no case expects. They show that the call replaces both lists, and for
        // "apcn", which is no DV format, that it empties them instead of leaving them alone.
        item.frameDurations = {1};
        item.pixelAspectRatios = {{9, 9}};
        FillDVCodecFormats(item);
        EXPECT_EQ(item.minWidth, c.width);
        EXPECT_EQ(item.maxWidth, c.width);
        EXPECT_EQ(item.minHeight, c.height);
        EXPECT_EQ(item.maxHeight, c.height);
        EXPECT_EQ(item.frameDurations, c.durations);
        EXPECT_EQ(item.pixelAspectRatios, c.ratios);
        EXPECT_EQ(item.fieldOrder, c.fieldOrder);
    }
    // The ratios give the display widths of the formats.
    EXPECT_EQ(720 * kPixelAspectRatio_DVNTSC.numerator / kPixelAspectRatio_DVNTSC.denominator, 654);
    // Multiplying comes first because the division is between integers. 872 / 720 is about 1.2,
    // which would be cut to 1 if the ratio were divided out on its own.
    EXPECT_EQ(720 * kPixelAspectRatio_DVNTSCWide.numerator / kPixelAspectRatio_DVNTSCWide.denominator, 872);
    EXPECT_EQ(720 * kPixelAspectRatio_DVPAL.numerator / kPixelAspectRatio_DVPAL.denominator, 787);
    EXPECT_EQ(720 * kPixelAspectRatio_DVPALWide.numerator / kPixelAspectRatio_DVPALWide.denominator, 1050);
}

TEST(VideoCodecCatalogue, CodeQueries) {
    // These two codes differ in their first and last characters and still count as the same codec.
    EXPECT_TRUE(CodecFourCCsMatch(FourCC("AVdh"), FourCC("@Vdn")));
    EXPECT_FALSE(CodecFourCCsMatch(FourCC("AVdn"), FourCC("apcn")));
    EXPECT_TRUE(IsH26xCodec(FourCC("HEVC")));
    // The query goes by particular codes: "HEVC" is one of them, "hvc1" is not.
    EXPECT_FALSE(IsH26xCodec(FourCC("hvc1")));
    EXPECT_TRUE(IsProResHQOr4444(FourCC("ap4x"), true));
    EXPECT_FALSE(IsProResHQOr4444(FourCC("apch"), false));

    // With support on, the answer depends on the codec and the second argument: "apcn" is refused
    // even with true, "apch" needs true, and "avc1" is allowed without it. With support off, the
    // two combinations that need nothing else are refused too.
    sColorManagementSupported = true;
    EXPECT_FALSE(CodecAllowsColorManagedOutput(FourCC("apcn"), true));
    EXPECT_TRUE(CodecAllowsColorManagedOutput(FourCC("apch"), true));
    EXPECT_FALSE(CodecAllowsColorManagedOutput(FourCC("apch"), false));
    EXPECT_TRUE(CodecAllowsColorManagedOutput(FourCC("avc1"), false));
    sColorManagementSupported = false;
    EXPECT_FALSE(CodecAllowsColorManagedOutput(FourCC("apch"), true));
    EXPECT_FALSE(CodecAllowsColorManagedOutput(FourCC("avc1"), true));
}

TEST(VideoCodecCatalogue, IsCodecInListOfTheObjectsCopy) {
    SetAvailability(true, false, false);
    // The shared catalogue must be filled before the object is made, since the object copies it
    // when built and the queries below look in that copy.
    BuildVideoCodecList(sVideoCodecCatalogue);
    Wrenfield::Wrenfield::Reference object(new Wrenfield::Wrenfield);
    EXPECT_TRUE(IsCodecInList(*object, true, FourCC("AVdh"))) << "the DNx codes count as one";
    EXPECT_TRUE(IsCodecInList(*object, true, FourCC("apch")));
    EXPECT_FALSE(IsCodecInList(*object, true, FourCC("rle ")));
    // Code 0 counts as listed whichever list the flag selects.
    EXPECT_TRUE(IsCodecInList(*object, true, 0));
    EXPECT_TRUE(IsCodecInList(*object, false, 0));
    EXPECT_FALSE(IsCodecInList(*object, false, FourCC("lpcm")));
}

}  // namespace
