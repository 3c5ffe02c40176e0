// The CineForm encoder SDK of the platform layer: each input format encodes to a sample that
// libavcodec's cfhd decoder reads as the picture, with the metadata tuples in a chunk within
// its first 1024 bytes that the pass-through road finds.
#include "CFHDEncoder/CFHDEncoder.h"
#include "Codecs/CineFormMetadata.h"
#include "CineFormTestSupport.h"
#include "Pixwold/Pixwold.h"
#include "Renderer.h"
#include "support/ExportCompressorCheck.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using qelmediatypes::PixelFormatName;

// 96 is a multiple of 16 and 48 lines is above the 32 line minimum, so both the 4:2:2 and the RGB
// encoded formats take this size. The refusal test depends on that: a refused row fails for the
// one thing it changes, not for the base frame.
constexpr uint32_t kWidth = 96, kHeight = 48;

// The outcome of one pass: result is the first code in the chain that was not okay, and sample
// stays empty unless each step up to the fetch of the data succeeded.
struct Encoded {
    CFHD_Error result = kCFHD_ErrorOkay;
    std::vector<uint8_t> sample;
};

// Four characters and the terminator, so the same array serves as the argument to CFHD_MetadataTag
// and as a string key when the decoded tuples are looked up.
struct Tag {
    char name[5];
    uint32_t type;
    std::vector<uint8_t> value;
};

// One sample through the SDK's calls in the order the exporter makes them.
Encoded Encode(uint32_t width, uint32_t height, CFHD_PixelFormat input, CFHD_EncodedFormat format, uint32_t quality,
               const void* pixels, int32_t pitch, const std::vector<Tag>& tags) {
    Encoded e;
    CFHD_EncoderRef encoder = nullptr;
    CFHD_MetadataRef metadata = nullptr;
    // A function that returns a value cannot use gtest's ASSERT macros, so a failure to open or to
    // add a tag is recorded with EXPECT and the helper goes on.
    EXPECT_EQ(CFHD_OpenEncoder(&encoder, nullptr), kCFHD_ErrorOkay);
    EXPECT_EQ(CFHD_MetadataOpen(&metadata), kCFHD_ErrorOkay);
    // Tags go in before the attach and in the order given, repeats included; the replacement test
    // needs its second UFRM to arrive after the first.
    for (const Tag& t : tags)
        EXPECT_EQ(CFHD_MetadataAdd(metadata, CFHD_MetadataTag(t.name), t.type, t.value.size(), t.value.data(), false),
                  kCFHD_ErrorOkay);
    // From here each call runs only while the result is still okay. The first refusal is thus the
    // code the caller sees, and no later step can overwrite it.
    e.result = CFHD_PrepareToEncode(encoder, width, height, input, format, 0, quality);
    if (e.result == kCFHD_ErrorOkay) e.result = CFHD_MetadataAttach(encoder, metadata);
    if (e.result == kCFHD_ErrorOkay) e.result = CFHD_EncodeSample(encoder, pixels, pitch);
    void* data = nullptr;
    size_t size = 0;
    if (e.result == kCFHD_ErrorOkay) e.result = CFHD_GetSampleData(encoder, &data, &size);
    // Copied out before the encoder is closed below, so the returned sample does not depend on
    // memory reached through the encoder.
    if (e.result == kCFHD_ErrorOkay) e.sample.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // There is no early return above, so both handles are closed after a refused encode as well.
    CFHD_MetadataClose(metadata);
    CFHD_CloseEncoder(encoder);
    return e;
}

// The host's test pattern of frame `index` in a host format.
struct Picture {
    // Keeps the pixel memory alive: the address below points into this frame, so a Picture must
    // outlive each use of its pixels.
    GV::IVideoFrameRef frame;
    uint8_t* pixels = nullptr;
    int64_t rowBytes = 0;
};
// The parameter is a reference to an array of five, so only a four character name with its
// terminator compiles.
Picture Pattern(const char (&name)[5], int32_t index) {
    Picture p;
    const qelmediatypes::PixelFormat format = qelmediatypes::LookupPixelFormat(PixelFormatName(name));
    p.frame = hostsim::Renderer::RenderPattern(index, format, kWidth, kHeight, {1, 1});
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(p.frame);
    p.pixels = memory->GetPixelAddress();
    p.rowBytes = QL::Get2DPixelMemoryAccess(p.frame)->GetRowBytes();
    return p;
}

TEST(CineFormEncoder, EachInputFormatDecodesToThePictureWithTheMetadataInFront) {
    struct Case {
        CFHD_PixelFormat input;
        CFHD_EncodedFormat format;
        char host[5];       // the host format whose rows are the input's
        bool widen;         // the host's 15-bit range widened, rows given bottom row first
        // Whether the decoded stream should report alpha. It follows the encoded format, not the
        // input.
        bool alpha;
        double psnr;  // RGB goes through the decoder's 12-bit planes and a point conversion to 8 bits
    };
    // The two BGRA rows feed identical pixels and differ only in the encoded format: RGBA4444 must
    // keep the alpha and RGB444 must drop it.
    const Case cases[] = {
        {kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, "uyvy", false, false, 40},
        {kCFHD_PixelFormatV210, kCFHD_EncodedFormatYUV422, "v210", false, false, 40},
        {kCFHD_PixelFormatBGRA, kCFHD_EncodedFormatRGBA4444, "bgra", false, true, 34},
        {kCFHD_PixelFormatBGRA, kCFHD_EncodedFormatRGB444, "bgra", false, false, 34},
        {kCFHD_PixelFormatB64A, kCFHD_EncodedFormatRGBA4444, "Argb", true, true, 34},
    };
    // The UFRM value is 3 in four bytes, low byte first, matching the pattern frame used below.
    // TIMC has 11 bytes, not a multiple of 4, so comparing it whole also shows that no padding is
    // read as part of the value.
    const std::vector<Tag> tags = {{"TIMC", 1, {'0', '1', ':', '0', '0', ':', '0', '0', ':', '0', '3'}},
                                   {"UFRM", 2, {3, 0, 0, 0}},
                                   {"GUID", 7, std::vector<uint8_t>(16, 0x5A)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        Picture p = Pattern(c.host, 3);
        const uint8_t* source = p.pixels;
        int32_t pitch = int32_t(p.rowBytes);
        if (c.widen) {
            // Changes the rendered frame itself, so both encodes below read the widened rows.
            PW_Convert_15u_To_16u_InPlace(p.pixels, p.rowBytes, kWidth, kHeight);
            source = p.pixels + (kHeight - 1) * p.rowBytes;  // the last row first, rows running up
            // Input row n is now read at source - n * rowBytes: n = 0 is the bottom row and n = 47
            // lands on p.pixels, so the walk stays inside the buffer.
            pitch = -pitch;
        }
        const Encoded with = Encode(kWidth, kHeight, c.input, c.format, 5, source, pitch, tags);
        ASSERT_EQ(with.result, kCFHD_ErrorOkay);
        // The same rows, formats and quality with no tags. The size and picture comparisons below
        // are meaningful only because the metadata is the sole difference.
        const Encoded without = Encode(kWidth, kHeight, c.input, c.format, 5, source, pitch, {});
        ASSERT_EQ(without.result, kCFHD_ErrorOkay);

        const std::optional<Wrenfield::CineFormChunk> chunk =
            Wrenfield::FindCineFormMetadataChunk(with.sample.data(), with.sample.size());
        ASSERT_TRUE(chunk);
        EXPECT_FALSE(Wrenfield::FindCineFormMetadataChunk(without.sample.data(), without.sample.size()));
        // The four bytes that follow the chunk count towards the search limit too, hence the + 4.
        EXPECT_LE(chunk->end + 4, kCFHD_MetadataChunkSearchBytes);
        const auto tuples = cineform_test::ChunkTuples(with.sample);
        // With the counts equal, finding each tag below proves that the chunk holds these tuples
        // and no others.
        ASSERT_EQ(tuples.size(), tags.size());
        for (const Tag& t : tags) {
            EXPECT_EQ(tuples.at(t.name).type, t.type) << t.name;
            EXPECT_EQ(tuples.at(t.name).bytes, t.value) << t.name;
        }
        // The chunk and the four bytes after it are all the sample adds.
        EXPECT_EQ(with.sample.size(), without.sample.size() + (chunk->end - chunk->offset) + 4);

        // Filled in by DecodedPSNR, so it can be compared only after the first decode.
        bool alpha = false;
        const qelmediatypes::PixelFormat matrix = qelmediatypes::LookupPixelFormat(PixelFormatName(c.host));
        EXPECT_GE(compressors_test::DecodedPSNR("cfhd", with.sample, 0, 0, kWidth, kHeight, 3, matrix, alpha), c.psnr);
        EXPECT_EQ(alpha, c.alpha);
        // Exact equality of two doubles is intended: identical decoded pixels give an identical
        // figure.
        EXPECT_EQ(compressors_test::DecodedPSNR("cfhd", without.sample, 0, 0, kWidth, kHeight, 3, matrix, alpha),
                  compressors_test::DecodedPSNR("cfhd", with.sample, 0, 0, kWidth, kHeight, 3, matrix, alpha))
            << "the chunk changes the picture";
    }
}

TEST(CineFormEncoder, QualityRaisesTheSampleSize) {
    const Picture p = Pattern("uyvy", 1);
    // Starting at 0 makes the first pass require a sample that is not empty; later passes require
    // strict growth over the quality before.
    size_t last = 0;
    for (uint32_t quality : {1u, 3u, 5u}) {
        const Encoded e = Encode(kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, quality, p.pixels,
                                 int32_t(p.rowBytes), {});
        ASSERT_EQ(e.result, kCFHD_ErrorOkay);
        EXPECT_GT(e.sample.size(), last) << "quality " << quality;
        last = e.sample.size();
    }
    const Encoded above = Encode(kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 100, p.pixels,
                                 int32_t(p.rowBytes), {});
    // last still holds the size from quality 5, the final value of the loop.
    EXPECT_EQ(above.sample.size(), last) << "a quality above 5 is 5";
}

TEST(CineFormEncoder, RefusesWhatItCannotEncode) {
    const Picture p = Pattern("uyvy", 0);
    const int32_t pitch = int32_t(p.rowBytes);
    struct Case {
        const char* what;
        uint32_t width, height;
        CFHD_PixelFormat input;
        CFHD_EncodedFormat format;
        uint32_t quality;
        int32_t pitch;
        CFHD_Error result;
    };
    // Each row departs in one respect from a request that encodes: 96 x 48, 2VUY to 4:2:2, quality
    // 1, the frame's own pitch. Width 88 is 5.5 times 16. 48 x 34 passes both the width and the
    // line rule, yet 4:2:2 refuses it. The short pitch is 190 bytes where 96 pixels of two bytes
    // need 192.
    const Case cases[] = {
        {"quality 0", kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 0, pitch,
         kCFHD_ErrorInvalidArgument},
        {"RGB rows for 4:2:2", kWidth, kHeight, kCFHD_PixelFormatBGRA, kCFHD_EncodedFormatYUV422, 1, pitch,
         kCFHD_ErrorInvalidArgument},
        {"YUV rows for RGB", kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatRGB444, 1, pitch,
         kCFHD_ErrorInvalidArgument},
        {"an unknown encoded format", kWidth, kHeight, kCFHD_PixelFormat2VUY, 3, 1, pitch, kCFHD_ErrorInvalidArgument},
        {"an unknown input", kWidth, kHeight, 0x79757679, kCFHD_EncodedFormatYUV422, 1, pitch,
         kCFHD_ErrorInvalidArgument},
        {"a width not a multiple of 16", 88, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 1, pitch,
         kCFHD_ErrorBadFrameSize},
        {"fewer than 32 lines", kWidth, 30, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 1, pitch,
         kCFHD_ErrorBadFrameSize},
        {"4:2:2 at 48 x 34", 48, 34, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 1, pitch,
         kCFHD_ErrorBadFrameSize},
        {"rows shorter than the width", kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 1,
         2 * int32_t(kWidth) - 2, kCFHD_ErrorInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.width, c.height, c.input, c.format, c.quality, p.pixels, c.pitch, {}).result, c.result);
    }
    // The size rule can be asked without an encoder and depends on the encoded format: RGB takes
    // 48 x 34 and 32 x 32, sizes that 4:2:2 turns down.
    EXPECT_TRUE(CFHD_TakesFrameSize(kCFHD_EncodedFormatRGB444, 48, 34));
    EXPECT_TRUE(CFHD_TakesFrameSize(kCFHD_EncodedFormatRGB444, 32, 32));
    EXPECT_FALSE(CFHD_TakesFrameSize(kCFHD_EncodedFormatYUV422, 32, 32));

    // Tuples that do not fit the sample's first 1024 bytes.
    const Encoded large = Encode(kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 1, p.pixels, pitch,
                                 {{"BIGV", 1, std::vector<uint8_t>(1000, 'x')}});
    // 1000 bytes alone are below 1024, but the tuple's tag and size, the chunk header and the
    // sample bytes ahead of the chunk count as well.
    EXPECT_EQ(large.result, kCFHD_ErrorMetadataTooLarge);
}

TEST(CineFormEncoder, AddingATagAgainReplacesItsValue) {
    const Picture p = Pattern("uyvy", 0);
    const Encoded e = Encode(kWidth, kHeight, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 2, p.pixels,
                             int32_t(p.rowBytes),
                             {{"UFRM", 2, {0, 0, 0, 0}}, {"VCHN", 2, {1, 0, 0, 0}}, {"UFRM", 2, {9, 0, 0, 0}}});
    ASSERT_EQ(e.result, kCFHD_ErrorOkay);
    const auto tuples = cineform_test::ChunkTuples(e.sample);
    // Three adds leave two tuples. VCHN stands between the two UFRM entries, so the replacement
    // must go by tag and not merely by the last one added.
    ASSERT_EQ(tuples.size(), 2u);
    EXPECT_EQ(tuples.at("UFRM").bytes, (std::vector<uint8_t>{9, 0, 0, 0}));
}

}  // namespace
