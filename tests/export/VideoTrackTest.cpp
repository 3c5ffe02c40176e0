// The video track's sample description, read back from the written movie.
#include "Host.h"
#include "Scrivel/QTWriter.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using scrivel_test::Box;

// An optional that stays empty means the box was not in the sample entry at all, which the tests
// tell apart from a box with other values.
struct Description {
    uint32_t dataFormat = 0;
    uint32_t vendor = 0;
    uint32_t spatialQuality = 0;
    uint16_t depth = 0;
    std::string name;
    std::optional<std::pair<uint32_t, uint32_t>> pasp;
    std::optional<std::pair<uint32_t, uint32_t>> clapWidth, clapHeight;
    bool colr = false;
    std::optional<std::vector<uint8_t>> aprg, adhr;
};

class VideoTrackTest : public scrivel_test::MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        object->AcquireSuites(host.StdParams());
        request.exporterID = host.ExporterID();
        object->mExportRequest = &request;
        // The catalogue is filled before any track is added, since the names in the descriptions
        // come from it.
        Wrenfield::BuildVideoCodecList(object->mVideoCodecCatalogue);
    }

    void Set(const char (&code)[5], int32_t width, int32_t height, uint32_t parN, uint32_t parD,
             int32_t bitDepth = 2, int32_t fieldType = 0) {
        auto& s = object->mSettings;
        s.videoCodec = FourCC(code);
        s.width = width;
        s.height = height;
        s.pixelAspectNumerator = parN;
        s.pixelAspectDenominator = parD;
        s.bitDepthCode = bitDepth;
        s.fieldType = fieldType;
        s.movieTimescale = 25;
    }

    // Adds the track, finishes the movie and reads the sample description back.
    Description Write(zpResult expected = 0) {
        auto writer = OpenWriter("track.mov", 600);
        uint64_t track = 0;
        EXPECT_EQ(object->AddVideoTrack(*writer, track), expected);
        // The movie is finished with 0 even when the track was refused; only the reading back is
        // skipped then.
        EXPECT_EQ(writer->Finish(), 0);
        Description d;
        if (expected != 0) return d;
        const scrivel_test::Movie movie = scrivel_test::ReadMovie(PathOf("track.mov"));
        const Box stsd = movie.Track(0).At("mdia/minf/stbl/stsd");
        const std::vector<Box> entries = stsd.Children(8);
        if (entries.empty()) {
            ADD_FAILURE() << "no sample entry";
            return d;
        }
        const Box& e = entries[0];
        d.dataFormat = e.type;
        // Offsets count from the start of the entry's payload: eight bytes that all sample entries
        // share, then the video fields, with the vendor at 12, the spatial quality at 20 and the
        // depth at 74. The name is a 32-byte field at 42 whose first byte is its length, and the
        // extension boxes begin at 78.
        d.vendor = e.U32(12);
        d.spatialQuality = e.U32(20);
        d.depth = e.U16(74);
        d.name.assign(reinterpret_cast<const char*>(e.Payload() + 43), e.Payload()[42]);
        for (const Box& child : e.Children(78)) {
            if (child.type == FourCC("pasp")) d.pasp = std::make_pair(child.U32(0), child.U32(4));
            if (child.type == FourCC("clap")) {
                d.clapWidth = std::make_pair(child.U32(0), child.U32(4));
                d.clapHeight = std::make_pair(child.U32(8), child.U32(12));
            }
            if (child.type == FourCC("colr")) d.colr = true;
            if (child.type == FourCC("APRG")) d.aprg.emplace(child.Payload(), child.Payload() + child.PayloadSize());
            if (child.type == FourCC("ADHR")) d.adhr.emplace(child.Payload(), child.Payload() + child.PayloadSize());
        }
        return d;
    }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
    ExportRequestRecord request{};
};

using Ratio = std::pair<uint32_t, uint32_t>;

TEST_F(VideoTrackTest, ProResTakesExactPixelAspectRatiosAndStandardDefinitionApertures) {
    Set("apcn", 720, 480, 10, 11);
    Description d = Write();
    EXPECT_EQ(d.dataFormat, FourCC("apcn"));
    EXPECT_EQ(d.name, "Apple ProRes 422");
    EXPECT_EQ(d.pasp, Ratio(10, 11));
    EXPECT_EQ(d.clapWidth, Ratio(704, 1));
    EXPECT_EQ(d.clapHeight, Ratio(480, 1));
    EXPECT_TRUE(d.colr);
    EXPECT_EQ(d.spatialQuality, 1023u);
    EXPECT_EQ(d.depth, 24);

    Set("apch", 720, 576, 768, 702);
    d = Write();
    // 768:702 is answered with the exact 59:54. The aperture keeps a display width of 768: 768 ×
    // 54 / 59 = 41472 / 59 stored pixels, about 703.
    EXPECT_EQ(d.pasp, Ratio(59, 54)) << "display width 787";
    EXPECT_EQ(d.clapWidth, Ratio(41472, 59));
}

struct DescriptionCase {
    const char code[5];
    int32_t width, height;
    uint32_t parN, parD;
    int32_t bitDepth;
    Ratio pasp;
    std::optional<Ratio> clapWidth;
    bool colr;
    uint32_t spatialQuality;
    uint16_t depth;
};

TEST_F(VideoTrackTest, DescriptionByCodec) {
    // The pixel aspect is display width over stored width, with the display width cut to an
    // integer: 720 × 10 / 11 = 654.5 gives 654:720 and 720 × 768 / 702 = 787.7 gives 787:720. The
    // apertures are display widths brought back to stored pixels: 1416 × 4 / 3 and 3776 / 3 × 3 /
    // 2 are both 1888.
    const DescriptionCase cases[] = {
        {"v210", 720, 480, 10, 11, 4, {654, 720}, std::nullopt, true, 1024, 24},
        {"raw ", 1920, 1080, 1, 1, 3, {1920, 1920}, std::nullopt, false, 1024, 32},
        {"raw ", 1920, 1080, 1, 1, 2, {1920, 1920}, std::nullopt, false, 1024, 24},
        {"rle ", 1920, 1080, 1, 1, 2, {1920, 1920}, std::nullopt, false, 1023, 24},
        {"dvh5", 1440, 1080, 4, 3, 2, {1920, 1440}, Ratio{1416, 1}, true, 1023, 24},
        {"dvh6", 1280, 1080, 3, 2, 2, {1920, 1280}, Ratio{3776, 3}, true, 1023, 24},
        {"dvhq", 960, 720, 4, 3, 2, {1280, 960}, Ratio{936, 1}, true, 1023, 24},
        {"dvc ", 720, 480, 10, 11, 2, {654, 720}, std::nullopt, true, 1023, 24},
        {"dv5p", 720, 576, 768, 702, 2, {787, 720}, Ratio{41472, 59}, true, 1023, 24},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " depth " << c.bitDepth);
        Set(c.code, c.width, c.height, c.parN, c.parD, c.bitDepth);
        const Description d = Write();
        EXPECT_EQ(d.pasp, c.pasp);
        // A case with std::nullopt demands that the box is missing, so an unexpected aperture
        // fails here too.
        EXPECT_EQ(d.clapWidth, c.clapWidth);
        EXPECT_EQ(d.colr, c.colr);
        EXPECT_EQ(d.spatialQuality, c.spatialQuality);
        EXPECT_EQ(d.depth, c.depth);
    }
}

TEST_F(VideoTrackTest, DNxHDCarriesItsExtensions) {
    Set("AVdn", 1920, 1080, 1, 1, 2, 1);
    const Description d = Write();
    EXPECT_EQ(d.dataFormat, FourCC("AVdn"));
    EXPECT_EQ(d.vendor, FourCC("AVID"));
    EXPECT_EQ(d.spatialQuality, 1024u);
    ASSERT_TRUE(d.aprg);
    // Field type 1 becomes the 2 in the big-endian number that follows the text 'APRG0001'.
    EXPECT_EQ(*d.aprg, (std::vector<uint8_t>{'A', 'P', 'R', 'G', '0', '0', '0', '1', 0, 0, 0, 2, 0, 0, 0, 0}))
        << "interlaced: 2";
    ASSERT_TRUE(d.adhr);
    ASSERT_EQ(d.adhr->size(), 28u);
    EXPECT_EQ(std::string(d.adhr->begin(), d.adhr->begin() + 4), "0002");
    EXPECT_EQ(d.adhr->back(), 1) << "not an RGB flavour";
}

// A DNxHR export runs as 'AVdh', which the catalogue lists under its one DNx item.
TEST_F(VideoTrackTest, DNxHDAndDNxHRTracksCarryTheDNxName) {
    const char codes[][5] = {"AVdn", "AVdh"};
    for (const auto& code : codes) {
        SCOPED_TRACE(code);
        Set(code, 1920, 1080, 1, 1);
        EXPECT_EQ(Write().name, "DNxHR/DNxHD");
    }
}

TEST_F(VideoTrackTest, ACodecMissingFromTheCatalogueHasNoName) {
    // The name is looked up in the catalogue when the track is added. Without a match the track is
    // still written, with a name of length 0.
    object->mVideoCodecCatalogue.clear();
    Set("apcn", 1920, 1080, 1, 1);
    EXPECT_EQ(Write().name, "");
}

TEST_F(VideoTrackTest, ATrackTheWriterRefusesIsAnError) {
    Set("apcn", 1920, 1080, 1, 1);
    // Set has just put 25 here, so the zero has to come after it. Write then expects the 3, still
    // finishes the movie, and returns before it looks for a track.
    object->mSettings.movieTimescale = 0;
    Write(3);
}

}  // namespace
