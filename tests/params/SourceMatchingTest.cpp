// Source matching at post-processing: the host's description of the source in, the codec
// chosen out, and the host's memory handed back.
#include "DialogTestSupport.h"
#include "Export/FramePipeline.h"
#include "Pallant/DNxHD.h"
#include "Pallant/Testing.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using dialogtest::Dialog;
using Description = hostsim::ExportHost::SourceCodecDescription;
using qelmediatypes::PixelFormatName;
using Wrenfield::CompressedFrameFormatName;

// Frame durations in ticks, at 254016000000 ticks a second: divided by 25 that is 10160640000, and
// multiplied by 1001/24000 it is 10594584000.
constexpr int64_t k23976 = 10594584000, k2997 = 8475667200, k25 = 10160640000;

// Turns a table's text into its code. The text must have exactly four characters, since the cast
// reads it as a five-char array.
uint32_t Code(const char* text) { return FourCC(*reinterpret_cast<const char(*)[5]>(text)); }

// The parameter type admits only a char array of five, so a name of another length does not
// compile. Only the pixel format list is filled; the compressed list and the settings stay empty.
Description Pixels(const char (&name)[5]) {
    Description d;
    d.pixelFormats = {PixelFormatName(name)};
    return d;
}

// Takes the frame format value itself, not a codec code: callers pass either a literal value or
// the result of CompressedFrameFormatName.
Description Compressed(uint32_t format) {
    Description d;
    d.compressedFormats = {format};
    return d;
}

// Builds DNx frames with a settings block: the compression ID at byte 0, the alpha at byte 4,
// zeros after that. The size must be at least 8, or the two copies would run past the buffer; the
// tests use 32 and, for a block that is refused, 31.
Description DNxSettings(const qelcore::utility::Guid& guid, size_t size, uint32_t compressionID, uint32_t alpha) {
    Description d = Compressed(CompressedFrameFormatName(FourCC("AVdn")));
    guid.GuidToBytes(d.settingsGuid.data());
    d.settings.assign(size, 0);
    std::memcpy(d.settings.data(), &compressionID, 4);
    std::memcpy(d.settings.data() + 4, &alpha, 4);
    return d;
}

// A new preset whose frame rate and field order are set, and the host's request to match.
class SourceMatching : public ::testing::Test {
protected:
    void SetUp() override {
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        // The first byte holds bit 0x80 of the flag word, the one that asks for the source's
        // codec. Without it post-processing would not query the host at all.
        d.Params().SetArbData("CRVNVideoMatchSource", {0x80, 0, 0, 0});
    }
    void Settings(int64_t frameDuration, int32_t fieldType) {
        d.Params().SetInt64("CRVNVideoFPS", frameDuration);
        d.SetInt("CRVNVideoFieldType", fieldType);
    }
    // Replaces the host's description and runs post-processing once. An empty optional stands for
    // a host that has none, which differs from a Description whose lists are empty.
    zpResult Match(std::optional<Description> source, int32_t request = 1) {
        d.host.Export().sourceCodecInfo = std::move(source);
        return d.PostProcess(1, request);
    }
    // The parameter is stored as a signed integer; the cast lets it be compared with FourCC's
    // unsigned codes.
    uint32_t Codec() { return uint32_t(d.Int("CRVNVideoCodec")); }
    Dialog d;
};


TEST(SourceMatchingTable, EachSourceChoosesItsCodec) {
    // Lives until the test ends, so it covers every row, including the two that expect CFHD.
    const dialogtest::CineFormAvailable cineForm;
    // The helpers above fill one list each, so a source with both lists is put together here. It
    // shows that frames win: ProRes is chosen although the "dvn2" pixels would give DV at this
    // rate and field order.
    const auto both = [] {
        Description d = Compressed(CompressedFrameFormatName(FourCC("apch")));
        d.pixelFormats = {PixelFormatName("dvn2")};
        return d;
    };
    const auto unknownThenBGRA = [] {
        Description d = Compressed(CompressedFrameFormatName(FourCC("zzzz")));
        d.pixelFormats = {PixelFormatName("bgra")};
        return d;
    };
    // The rate and field order belong to a row because the same pixels can lead to different
    // codecs. In the rows, field type 0 is progressive, 1 upper and 2 lower: "dvn1" with upper
    // field gives "dvh3" at 23.976 but "dvh6" at 29.97.
    struct Case {
        const char* what;
        Description source;
        int64_t frameDuration;
        int32_t fieldType;
        const char* codec;   // "rle " when nothing matches: the new preset's codec stays
        int32_t bitDepth;    // -1: not checked
    };
    const Case cases[] = {
        {"ProRes 422 HQ frames", Compressed(0x68637040), k25, 0, "apch", -1},
        {"ProRes 4444 frames", Compressed(CompressedFrameFormatName(FourCC("ap4h"))), k25, 0, "ap4h", -1},
        {"CineForm RGB frames", Compressed(0x48464340), k25, 0, "CFHD", 3},
        {"CineForm YUV frames", Compressed(0x59464340), k25, 0, "CFHD", 2},
        {"DNx frames without settings", Compressed(CompressedFrameFormatName(FourCC("AVdn"))), k25, 0, "rle ", -1},
        {"compressed frames before pixels", both(), k2997, 2, "apch", -1},
        {"unknown frames, then BGRA pixels", unknownThenBGRA(), k25, 0, "raw ", -1},
        {"DV NTSC, lower field", Pixels("dvn2"), k2997, 2, "dvc ", -1},
        {"DV NTSC, progressive", Pixels("dvn2"), k2997, 0, "rle ", -1},
        {"DV PAL", Pixels("dvp2"), k25, 2, "dvcp", -1},
        {"DV50 NTSC", Pixels("dvn5"), k2997, 2, "dv5n", -1},
        {"DV50 PAL", Pixels("dvp5"), k25, 2, "dv5p", -1},
        {"DVCPRO HD 1080 at 23.976, any field", Pixels("dvn1"), k23976, 1, "dvh3", -1},
        {"DVCPRO HD 1080 at 29.97, progressive", Pixels("dvn1"), k2997, 0, "dvh3", -1},
        {"DVCPRO HD 1080 at 29.97, upper field", Pixels("dvn1"), k2997, 1, "dvh6", -1},
        {"DVCPRO HD 1080 at 29.97, lower field", Pixels("dvn1"), k2997, 2, "rle ", -1},
        {"DVCPRO HD 1080i50, upper field", Pixels("dvp1"), k25, 1, "dvh5", -1},
        {"DVCPRO HD 1080i50, lower field", Pixels("dvp1"), k25, 2, "dvh2", -1},
        {"DVCPRO HD 720p60", Pixels("dvn7"), k2997, 0, "dvhp", -1},
        {"DVCPRO HD 720p50", Pixels("dvp7"), k25, 0, "dvhq", -1},
        {"BGRA pixels", Pixels("bgra"), k25, 0, "raw ", -1},
        {"other pixels", Pixels("2vuy"), k25, 0, "rle ", -1},
        {"DNx settings of another kind", DNxSettings(qelcore::utility::Guid::Create(), 32, 1235, 1), k25, 0, "rle ", -1},
        {"DNx settings of 31 bytes", DNxSettings(Wrenfield::kDNxSettingsBlobGuid, 31, 1235, 1), k25, 0, "rle ", -1},
        {"DNx settings with alpha 0", DNxSettings(Wrenfield::kDNxSettingsBlobGuid, 32, 1235, 0), k25, 0, "rle ", -1},
        {"DNx settings with alpha 3", DNxSettings(Wrenfield::kDNxSettingsBlobGuid, 32, 1235, 3), k25, 0, "rle ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each row, so the codec starts as the preset's "rle " and a match in one
        // row cannot pass for a match in the next.
        Dialog d;
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        d.Params().SetArbData("CRVNVideoMatchSource", {0x80, 0, 0, 0});
        d.Params().SetInt64("CRVNVideoFPS", c.frameDuration);
        d.SetInt("CRVNVideoFieldType", c.fieldType);
        d.host.Export().sourceCodecInfo = c.source;
        // No match is no failure: the preset keeps its codec, with that codec's lists.
        EXPECT_EQ(d.PostProcess(1, 1), 0);
        EXPECT_EQ(uint32_t(d.Int("CRVNVideoCodec")), Code(c.codec));
        // The instance's own note of the codec must follow the parameter, whether or not the
        // source matched.
        EXPECT_EQ(d.instance.lastVideoCodec, Code(c.codec));
        if (c.bitDepth >= 0) {
            EXPECT_EQ(d.Int("CRVNVideoBitDepth"), c.bitDepth);
        }
        // The host's callback asked the same question without storing anything.
        EXPECT_EQ(d.host.Export().sourceCallbackAnswer, std::optional<int32_t>(c.codec == std::string("rle ") ? 1 : 2));
        // The record, the lists and the settings went back to the host.
        EXPECT_EQ(d.host.Export().LiveBlocks(), 0u);
        EXPECT_EQ(d.host.Export().BadDisposals(), 0);
    }
}

// DNx settings choose DNx with their compression and alpha only where the machine has a DNx
// compressor; without one, or for a compression the tables lack, nothing matches.
TEST(SourceMatchingTable, DNxSettingsChooseTheirCompressionOnlyWithADNxCompressor) {
    using Pallant::testing::Availability;
    struct Case {
        const char* what;
        Availability dnx;
        uint32_t compressionID, alpha;
        const char* codec;
    };
    const Case cases[] = {
        {"DNxHD 1080p, no alpha", Availability::Available, 1235, 1, "AVdn"},
        {"DNxHD 1080p with alpha", Availability::Available, 1235, 2, "AVdn"},
        {"DNxHR HQ", Availability::Available, 1272, 1, "AVdn"},
        {"DNxHD 1080p without a DNx compressor", Availability::Unavailable, 1235, 1, "rle "},
        {"a compression the tables lack", Availability::Available, 9999, 1, "rle "},
    };
    // A destructor restores the availability even when an ASSERT leaves the test early; otherwise
    // later tests would run with the last row's setting.
    struct Restore {
        ~Restore() { Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Availability::Installed); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog is built, so its defaults and its post-processing both see this
        // row's availability.
        Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), c.dnx);
        Dialog d;
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        d.Params().SetArbData("CRVNVideoMatchSource", {0x80, 0, 0, 0});
        d.Params().SetInt64("CRVNVideoFPS", k25);
        d.host.Export().sourceCodecInfo = DNxSettings(Wrenfield::kDNxSettingsBlobGuid, 32, c.compressionID, c.alpha);
        EXPECT_EQ(d.PostProcess(1, 1), 0);
        EXPECT_EQ(uint32_t(d.Int("CRVNVideoCodec")), Code(c.codec));
        EXPECT_EQ(d.host.Export().sourceCallbackAnswer, std::optional<int32_t>(c.codec == std::string("rle ") ? 1 : 2));
        // The remaining checks need a table entry and DNx parameters. For compression 9999 the
        // lookup would find no entry and fail the ASSERT below.
        if (Code(c.codec) != FourCC("AVdn")) continue;
        const Pallant::DNxHDCompressionInfo* entry = Pallant::GetCompressionInfoForCompressionID(c.compressionID);
        ASSERT_NE(entry, nullptr);
        // The resolution parameter holds the entry's index in the table, not the compression ID
        // that came in the settings.
        EXPECT_EQ(uint32_t(d.Int("CRVNVideoResolution")), entry->index);
        // Alpha 1 in the settings becomes alpha type 0 with bit depth choice 2; alpha 2 becomes
        // type 1 with choice 3.
        EXPECT_EQ(d.Int("CRVNDNxHDAlphaType"), c.alpha == 2 ? 1 : 0);
        EXPECT_EQ(d.Int("CRVNVideoBitDepth"), c.alpha == 2 ? 3 : 2);
    }
}

// Only the host's request with a 4-byte flag word holding bit 0x80 asks the host for the source.
TEST_F(SourceMatching, OnlyAFourByteWordWithTheCodecBitMatches) {
    struct Case {
        int32_t request;
        std::vector<uint8_t> word;
        bool matched;
    };
    // Words of 3, 8 and 0 bytes fail on length, even where the first byte is 0x80. The word that
    // starts with 0x7F has the right length and every bit except the one that counts.
    const Case cases[] = {
        {1, {0x80, 0, 0, 0}, true},  {1, {0xFF, 0xFF, 0xFF, 0xFF}, true}, {0, {0x80, 0, 0, 0}, false},
        {1, {0x80, 0, 0}, false},    {1, {0x80, 0, 0, 0, 0, 0, 0, 0}, false}, {1, {0x7F, 0xFF, 0xFF, 0xFF}, false},
        {1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " " << c.word.size());
        // The rows share the fixture's dialog, so the codec and the callback's answer are reset
        // first. Otherwise "apcn" from a matching row would still be there when a later row
        // expects no match.
        d.SetInt("CRVNVideoCodec", int32_t(FourCC("rle ")));
        d.host.Export().sourceCallbackAnswer.reset();
        d.Params().SetArbData("CRVNVideoMatchSource", c.word);
        EXPECT_EQ(Match(Compressed(CompressedFrameFormatName(FourCC("apcn"))), c.request), 0);
        EXPECT_EQ(Codec(), c.matched ? FourCC("apcn") : FourCC("rle "));
        EXPECT_EQ(d.host.Export().sourceCallbackAnswer.has_value(), c.matched);
    }
}

// The record is the host's memory, the query carries it, and every list the host filled goes
// back to the host before the record does; then the codec is written once.
TEST_F(SourceMatching, TheQueryBorrowsHostMemoryAndGivesItAllBack) {
    // The source fills both lists and the settings, so the host has three blocks to get back
    // besides the record.
    Description source = Compressed(CompressedFrameFormatName(FourCC("apcn")));
    source.pixelFormats = {PixelFormatName("bgra")};
    source.settings.assign(40, 1);
    // SetUp has already made suite and parameter calls; clearing both logs leaves only those of
    // this match.
    d.host.ClearSuiteCalls();
    d.Params().ClearCalls();
    EXPECT_EQ(Match(source), 0);
    std::vector<std::pair<std::string, std::vector<int32_t>>> calls;
    // Calls to the parameter suites are left out, so the list shows just the memory and export
    // info calls, in order.
    for (const hostsim::SuiteCall& c : d.host.SuiteCalls())
        if (c.suite != kExportStdParamSuiteName && c.suite != kExportAudioParamSuiteName)
            calls.emplace_back(c.suite + " " + std::to_string(c.slot), c.arguments);
    // The record is 68 bytes: its last field is the settings pointer, 8 bytes at offset 60. The
    // record goes back last because it holds the pointers to the other blocks.
    const std::vector<std::pair<std::string, std::vector<int32_t>>> expected = {
        {"Zephrin Memory Manager Suite 5", {68}},
        {"Tavrel Export Info Suite 0", {24, 10}},
        {"Zephrin Memory Manager Suite 11", {}},  // the pixel formats
        {"Zephrin Memory Manager Suite 11", {}},  // the compressed formats
        {"Zephrin Memory Manager Suite 11", {}},  // the settings
        {"Zephrin Memory Manager Suite 11", {}},  // the record
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(d.host.Export().LiveBlocks(), 0u);
    EXPECT_EQ(Codec(), FourCC("apcn"));
    int32_t codecWrites = 0;
    // Slot 5 is the call that writes a value. Each comparison adds 1 when true, so the sum is the
    // number of codec writes.
    for (const hostsim::ParamCall& call : d.Params().Calls())
        codecWrites += call.slot == 5 && call.identifier == "CRVNVideoCodec";
    EXPECT_EQ(codecWrites, 1);
}

TEST_F(SourceMatching, AHostWithoutADescriptionKeepsTheCodecAndItsStates) {
    // A codec other than the preset's "rle " shows that the current choice is kept, not reset to
    // the default.
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("v210")));
    EXPECT_EQ(Match(std::nullopt), 0);
    EXPECT_EQ(Codec(), FourCC("v210"));
    EXPECT_EQ(d.instance.lastVideoCodec, FourCC("v210"));
    // The bit depth list is still narrowed to v210's single choice, so the dependent states are
    // updated without a match.
    EXPECT_EQ(d.List("CRVNVideoBitDepth"), std::vector<int32_t>{4});
    // An empty description is no description either.
    EXPECT_EQ(Match(Description{}), 0);
    EXPECT_EQ(Codec(), FourCC("v210"));
    EXPECT_EQ(d.host.Export().LiveBlocks(), 0u);
}

// Counts below 0 count as 0 and a list with a count but no pointer is empty: the other list
// still decides, and nothing is read from a missing pointer.
TEST_F(SourceMatching, BadCountsAndMissingPointersReadAsEmpty) {
    // The edit changes raw bytes of the record after the host's description is set up. The offsets
    // used are 24 for the pixel format count, 36 for the compressed count, 56 for the settings
    // size and 60 for the settings pointer.
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> edit;
        Description source;
        const char* codec;
    };
    const int32_t negative = -3, many = 1000;
    const uint32_t bigSettings = 1u << 20;
    const void* null = nullptr;
    Description both = Compressed(CompressedFrameFormatName(FourCC("apcn")));
    both.pixelFormats = {PixelFormatName("bgra")};
    // In the first row the compressed count becomes -3, so the "apcn" frames no longer count and
    // the BGRA pixels choose "raw ". In the second the pixel count becomes -3 and no other list is
    // left, so "rle " stays.
    const Case cases[] = {
        {"compressed count below 0", [&](uint8_t* r) { std::memcpy(r + 36, &negative, 4); }, both, "raw "},
        {"pixel count below 0", [&](uint8_t* r) { std::memcpy(r + 24, &negative, 4); }, Pixels("bgra"), "rle "},
        {"compressed count without a list", [&](uint8_t* r) { std::memcpy(r + 36, &many, 4); }, Pixels("bgra"), "raw "},
        {"pixel count without a list", [&](uint8_t* r) { std::memcpy(r + 24, &many, 4); },
         Compressed(CompressedFrameFormatName(FourCC("apcn"))), "apcn"},
        {"settings size without settings",
         [&](uint8_t* r) {
             std::memcpy(r + 56, &bigSettings, 4);
             std::memcpy(r + 60, &null, 8);
         },
         Description{}, "rle "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.SetInt("CRVNVideoCodec", int32_t(FourCC("rle ")));
        d.host.Export().editSourceCodecRecord = c.edit;
        EXPECT_EQ(Match(c.source), 0);
        EXPECT_EQ(Codec(), Code(c.codec));
    }
    // The edits capture this test's local variables by reference, and the fixture's dialog
    // outlives them, so the hook is cleared before they go.
    d.host.Export().editSourceCodecRecord = nullptr;
}

TEST_F(SourceMatching, TheCallbackWithoutAContextAnswersZeroAndStoresNothing) {
    EXPECT_EQ(Wrenfield::Wrenfield::MatchSourceCodecCallback(nullptr, nullptr), 0);
    // Laid out as the context the callback reads: the exporter pointer first, then the ID. With no
    // exporter the answer is 0, as for no context, and differs from the 1 that means the source
    // did not match.
    const struct {
        Wrenfield::Wrenfield* exporter;
        uint32_t id;
    } noExporter{nullptr, d.ID()};
    // The context is a const object while the callback takes a plain void pointer, hence the two
    // casts.
    EXPECT_EQ(Wrenfield::Wrenfield::MatchSourceCodecCallback(const_cast<void*>(static_cast<const void*>(&noExporter)),
                                                             nullptr),
              0);
    // A context without a description asks about nothing: no match, nothing written.
    d.Params().ClearCalls();
    const struct {
        Wrenfield::Wrenfield* exporter;
        uint32_t id;
    } context{d.object.Get(), d.ID()};
    EXPECT_EQ(Wrenfield::Wrenfield::MatchSourceCodecCallback(const_cast<void*>(static_cast<const void*>(&context)),
                                                             nullptr),
              1);
    // Reading parameters is allowed; only slot 5, the write, must not appear.
    for (const hostsim::ParamCall& call : d.Params().Calls()) EXPECT_NE(call.slot, 5) << call.identifier;
}

}  // namespace
