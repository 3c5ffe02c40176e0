// DV, DVCPRO 50 and DVCPRO HD frames made by Pixwold: movies of them that ffprobe and ffmpeg
// read, pictures that come back from every source layout, the field merge of the 24p pulldown,
// the DV100 720p channel numbering, and DV frames from the host's renderer and frame copies.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>
#include <thread>

#include "Pixwold/Pixwold.h"
#include "Quillet/VideoFrame.h"
#include "Renderer.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "support/MovieCheck.h"

namespace {

using qelmediatypes::PixelFormatName;
using Bytes = std::vector<uint8_t>;

// A DIF sequence is 150 blocks of 80 bytes. A DV25 NTSC frame of 120000 bytes holds 10 sequences,
// and a PAL frame of 144000 holds 12.
constexpr uint32_t kSequenceBytes = 12000;

// A BGRA picture of gradients with a saturated block, which tells the two matrices apart.
Bytes Pattern(uint32_t w, uint32_t h, uint8_t shift = 0) {
    Bytes p(size_t(4) * w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 4];
            // The bounds are exclusive: at 720 x 480 the block covers columns 241 to 359 and rows
            // 161 to 239.
            const bool block = x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2;
            q[0] = block ? 40 : uint8_t(255 * x / w);
            q[1] = block ? 40 : uint8_t(255 * y / h);
            // `shift` moves the red gradient and wraps at 256, which gives a second picture of the
            // same size. The block is not shifted.
            q[2] = block ? 220 : uint8_t((255 * (x + y) / (w + h) + shift) & 0xff);
            q[3] = 255;
        }
    }
    return p;
}

// Peak signal to noise of the colour channels of two BGRA pictures.
double PSNR(const Bytes& a, const Bytes& b) {
    // Pictures that differ in size, or are empty, score 0. A decode that came back short then
    // fails the caller's bound and the loop never reads past the end.
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Byte 3 of each BGRA pixel is alpha, which DV does not carry.
        if (i % 4 == 3) continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    // Equal pictures would divide by zero, so they score 99. For scale, an error of 3 in every
    // channel gives 10 log10(65025 / 9), about 38.6 dB, just above the 38 most tests ask for.
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// Makes one whole DV frame from a tightly packed BGRA picture, with the buffer sized by the
// library. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
Bytes Encode(PW_PixelFormat format, const Bytes& bgra, uint32_t w, uint32_t h) {
    Bytes dv(PW_GetDVFrameSize(format, nullptr, nullptr));
    // DV has no rows, so the row bytes on the DV side carry the length of the whole frame.
    EXPECT_EQ(PW_Convert(bgra.data(), 4 * int64_t(w), kPW_BGRA_4444_8u, dv.data(), int64_t(dv.size()), format, w, h, 4),
              kPW_Success);
    return dv;
}

// The reverse of Encode: the length of `dv` goes in as its row bytes, and the picture comes out
// without row padding.
Bytes DecodeToBGRA(PW_PixelFormat format, const Bytes& dv, uint32_t w, uint32_t h) {
    Bytes bgra(size_t(4) * w * h);
    EXPECT_EQ(PW_Convert(dv.data(), int64_t(dv.size()), format, bgra.data(), 4 * int64_t(w), kPW_BGRA_4444_8u, w, h, 4),
              kPW_Success);
    return bgra;
}

// What one DV format must give: its frame size, the sample code and pixel format that ffprobe
// reports, and the frame rate as timescale over duration, so 30000 over 1001 is 29.97.
struct DVCase {
    const char* name;
    PW_PixelFormat format;
    uint32_t width, height, bytes;
    const char* code;
    const char* pixelFormat;
    uint32_t timescale, duration;
};

// The HD widths are the stored ones, 1280 or 1440 for 1080 lines and 960 for 720, since DVCPRO HD
// squeezes the picture horizontally. Each byte count is a whole number of 12000-byte sequences,
// from 10 to 48.
const DVCase kCases[] = {
    {"DV25NTSC", kPW_DV25_NTSC, 720, 480, 120000, "dvc ", "yuv411p", 30000, 1001},
    {"DV25PAL", kPW_DV25_PAL, 720, 576, 144000, "dvcp", "yuv420p", 25, 1},
    {"DV50NTSC", kPW_DV50_NTSC, 720, 480, 240000, "dv5n", "yuv422p", 30000, 1001},
    {"DV50PAL", kPW_DV50_PAL, 720, 576, 288000, "dv5p", "yuv422p", 25, 1},
    {"DVCPROHD1080NTSC", kPW_DV100_1080_NTSC, 1280, 1080, 480000, "dvh6", "yuv422p", 30000, 1001},
    {"DVCPROHD1080PAL", kPW_DV100_1080_PAL, 1440, 1080, 576000, "dvh5", "yuv422p", 25, 1},
    {"DVCPROHD720NTSC", kPW_DV100_720_NTSC, 960, 720, 240000, "dvhp", "yuv422p", 60000, 1001},
    {"DVCPROHD720PAL", kPW_DV100_720_PAL, 960, 720, 288000, "dvhq", "yuv422p", 50, 1},
};

// The tallest standard definition picture has 576 lines, so anything above that uses the HD
// matrix.
bool IsHD(const DVCase& c) { return c.height > 576; }

// The first character goes into the top byte. The casts through uint8_t stop a negative char from
// spreading its sign into the other bytes, and the space in "dvc " counts as a character.
uint32_t CodeOf(const char* c) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

class DVMovie : public scrivel_test::MovieTest, public ::testing::WithParamInterface<DVCase> {};

TEST_P(DVMovie, EncodedFramesAreWholeDVThatReadersDecodeBackToThePicture) {
    const DVCase& c = GetParam();
    uint32_t w = 0, h = 0;
    // Size and dimensions are checked first, because the picture and the sequence loop below are
    // laid out from them.
    ASSERT_EQ(PW_GetDVFrameSize(c.format, &w, &h), c.bytes);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    const Bytes picture = Pattern(w, h);
    const Bytes dv = Encode(c.format, picture, w, h);

    // The header's 625-line flag, and the VAUX source-control packs the sample writer patches.
    EXPECT_EQ((dv[3] & 0x80) != 0, c.height == 576 || c.format == kPW_DV100_1080_PAL || c.format == kPW_DV100_720_PAL);
    for (uint32_t s = 0; s < c.bytes / kSequenceBytes; ++s) {
        // 453 is 5 x 80 + 53: block 5 of the sequence, past its 3-byte ID and ten 5-byte packs.
        // 248 is 3 x 80 + 8: block 3, past the ID and one pack. 0x61 is the pack's own identifier.
        EXPECT_EQ(dv[s * kSequenceBytes + 453], 0x61) << "sequence " << s;
        EXPECT_EQ(dv[s * kSequenceBytes + 248], 0x61) << "sequence " << s;
    }

    auto writer = OpenWriter("dv.mov", c.timescale);
    const uint64_t track = scrivel_test::AddVideoTrack(*writer, CodeOf(c.code), int32_t(w), int32_t(h), 24, c.timescale);
    // The same frame goes in twice, which is why ffprobe must count 2 frames.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(writer->AddSample(track, dv.data(), dv.size(), 1, c.duration, 0, 0, 0), 0);
    // The movie has to be finished before ffprobe and ffmpeg open it.
    ASSERT_EQ(writer->Finish(), 0);

    const std::string path = PathOf("dv.mov");
    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "codec_name"), "dvvideo");
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "codec_tag_string"), c.code);
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "width"), std::to_string(w));
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "height"), std::to_string(h));
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "pix_fmt"), c.pixelFormat);
    EXPECT_EQ(scrivel_test::StreamValue(p, 0, "nb_frames"), "2");

    // ffmpeg's picture, read with the format's matrix (BT.601 for standard definition, BT.709
    // for DVCPRO HD), and Pixwold's own decode.
    const std::string matrix = IsHD(c) ? "bt709" : "bt601";
    // Only the first frame is decoded, so the result has the size of `picture`; with both frames
    // PSNR would see different sizes and return 0.
    const Bytes read = scrivel_test::DecodeRaw(
        path, "0:v:0", "-frames:v 1 -vf scale=in_color_matrix=" + matrix + " -f rawvideo -pix_fmt bgra");
    EXPECT_GT(PSNR(read, picture), 38.0);
    const Bytes decoded = DecodeToBGRA(c.format, dv, w, h);
    EXPECT_GT(PSNR(decoded, picture), 38.0);
    // The bound is tighter than the two above because both decoders start from the same bytes: the
    // encoding loss is common to them and only their rounding and chroma handling differ.
    EXPECT_GT(PSNR(decoded, read), 42.0) << "Pixwold and ffmpeg decode the same picture";
}

// The case name becomes part of the test name, which GoogleTest allows only letters, digits and
// underscores, so the names in the table have no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Formats, DVMovie, ::testing::ValuesIn(kCases), [](const auto& tp) { return tp.param.name; });

// Every uncompressed source layout, into an SD or an HD format by turns (the two matrices).
// Each source is made from the pattern by Pixwold's own conversion.
TEST(DVSources, EveryUncompressedLayoutEncodesThePicture) {
    struct Source {
        PW_PixelFormat format;
        int64_t bytesPerPixel;  // 0: 4:2:2 layouts, rows given below
    };
    // Even entries go to DV50 (BT.601), odd ones to DVCPRO HD 720p (BT.709).
    const Source sources[] = {{kPW_BGRA_4444_8u, 4},       {kPW_ARGB_4444_8u, 4},      {kPW_ARGB_4444_16u, 8},
                              {kPW_BGRA_4444_32f, 16},     {kPW_VUYX_4444_8u_709, 4},  {kPW_VUYA_4444_8u_601, 4},
                              {kPW_VUYA_4444_32f_709, 16}, {kPW_UYVY_422_8u_709, 2},   {kPW_UYVY_422_8u_601, 2},
                              {kPW_V210_422_10u_709, 0}};
    const PW_PixelFormat dvFormats[] = {kPW_DV50_NTSC, kPW_DV100_720_PAL};
    Bytes pictures[2] = {Pattern(720, 480), Pattern(960, 720)};
    for (size_t i = 0; i < std::size(sources); ++i) {
        const Source& s = sources[i];
        const PW_PixelFormat dvFormat = dvFormats[i % 2];
        const Bytes& picture = pictures[i % 2];
        uint32_t w = 0, h = 0;
        PW_GetDVFrameSize(dvFormat, &w, &h);
        // v210 packs 48 pixels into 128 bytes and rounds a row up to a whole group. It is entry 9
        // and so 960 wide: (960 + 47) / 48 is 20 groups, or 2560 bytes.
        const int64_t rowBytes = s.bytesPerPixel ? s.bytesPerPixel * w : (int64_t(w) + 47) / 48 * 128;
        Bytes rows(size_t(rowBytes) * h);
        // First the pattern is turned into the source layout, then that layout is encoded. The
        // bound at the end takes in the loss of both steps.
        ASSERT_EQ(
            PW_Convert(picture.data(), 4 * int64_t(w), kPW_BGRA_4444_8u, rows.data(), rowBytes, s.format, w, h, 4),
            kPW_Success);
        Bytes dv(PW_GetDVFrameSize(dvFormat, nullptr, nullptr));
        ASSERT_EQ(PW_Convert(rows.data(), rowBytes, s.format, dv.data(), int64_t(dv.size()), dvFormat, w, h, 4),
                  kPW_Success)
            << PW_PixelFormatToStr(s.format);
        EXPECT_GT(PSNR(DecodeToBGRA(dvFormat, dv, w, h), picture), 38.0)
            << PW_PixelFormatToStr(s.format) << " into " << PW_PixelFormatToStr(dvFormat);
    }
}

TEST(DVSources, BottomUpRowsGiveTheSameFrame) {
    const uint32_t w = 720, h = 480;
    const Bytes picture = Pattern(w, h);
    Bytes stored(picture.size());  // last row first in memory
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&stored[size_t(h - 1 - y) * w * 4], &picture[size_t(y) * w * 4], size_t(w) * 4);
    Bytes dv(120000);
    // The source pointer is at the last row in memory, which is the top of the picture, and the
    // negative row bytes step back from there. At 2880 bytes a row it starts 479 x 2880 = 1379520
    // bytes in.
    ASSERT_EQ(PW_Convert(&stored[size_t(h - 1) * w * 4], -4 * int64_t(w), kPW_BGRA_4444_8u, dv.data(), 120000,
                         kPW_DV25_NTSC, w, h, 4),
              kPW_Success);
    // Compared byte for byte and not by PSNR: the direction of the rows must make no difference to
    // what the encoder sees.
    EXPECT_EQ(dv, Encode(kPW_DV25_NTSC, picture, w, h));
}

TEST(DVErrors, WrongSizesShortBuffersAndForeignBytesAreRefused) {
    // One pixel wider than DV allows, for the wrong-size case. The cases that claim 720 columns
    // still use its 2884-byte rows.
    const Bytes picture = Pattern(721, 576);
    const Bytes dv25 = Encode(kPW_DV25_NTSC, Pattern(720, 480), 720, 480);
    Bytes dv50(240000);
    std::memcpy(dv50.data(), Encode(kPW_DV50_NTSC, Pattern(720, 480), 720, 480).data(), dv50.size());
    // Room for the largest picture any case names, so a call that wrongly succeeds still writes
    // inside the buffer.
    Bytes out(size_t(4) * 721 * 576);
    struct Case {
        const char* what;
        const void* source;
        int64_t sourceRowBytes;
        PW_PixelFormat from, to;
        int64_t destinationRowBytes;
        uint32_t w, h;
        int32_t expected;
    };
    const Bytes zeros(240000);
    // The sizes sit close to the limits: 119999 is one byte short of a DV25 NTSC frame. The DV50
    // bytes offered as DV25 PAL are longer than the 144000 needed, so that refusal has to come
    // from the codec and not from the length.
    const Case cases[] = {
        {"a picture of another size", picture.data(), 4 * 721, kPW_BGRA_4444_8u, kPW_DV25_NTSC, 120000, 721, 480,
         kPW_WrongSize},
        {"too little room for the frame", picture.data(), 4 * 721, kPW_BGRA_4444_8u, kPW_DV25_NTSC, 119999, 720, 480,
         kPW_WrongSize},
        {"a DV source shorter than its frame", dv25.data(), 100000, kPW_DV25_NTSC, kPW_BGRA_4444_8u, 4 * 720, 720, 480,
         kPW_WrongSize},
        {"bytes that are not DV", zeros.data(), 120000, kPW_DV25_NTSC, kPW_BGRA_4444_8u, 4 * 720, 720, 480,
         kPW_CodecFailure},
        {"DV25 read as DV50", dv50.data(), 240000, kPW_DV25_PAL, kPW_BGRA_4444_8u, 4 * 720, 720, 576, kPW_CodecFailure},
        {"a 4:2:0 planar source", picture.data(), 720, kPW_YUV_420_8u_601, kPW_DV25_NTSC, 120000, 720, 480,
         kPW_Unsupported},
        {"no source", nullptr, 4 * 720, kPW_BGRA_4444_8u, kPW_DV25_NTSC, 120000, 720, 480, kPW_BadArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PW_Convert(c.source, c.sourceRowBytes, c.from, out.data(), c.destinationRowBytes, c.to, c.w, c.h, 4),
                  c.expected)
            << c.what;
    // DV50 NTSC bytes at a DV25 NTSC size: the decoder reads only the 120000 bytes it is given.
    EXPECT_EQ(PW_Convert(dv50.data(), 120000, kPW_DV25_NTSC, out.data(), 4 * 720, kPW_BGRA_4444_8u, 720, 480, 4),
              kPW_CodecFailure);
}

// Mean of the 8-bit luma of every other row, from `first`.
double RowsLuma(PW_PixelFormat format, const Bytes& dv, uint32_t w, uint32_t h, uint32_t first) {
    Bytes uyvy(size_t(2) * w * h);
    // The row layout uses the same matrix as the DV format, so luma comes through without a change
    // of matrix.
    const PW_PixelFormat rows = h > 576 ? kPW_UYVY_422_8u_709 : kPW_UYVY_422_8u_601;
    EXPECT_EQ(PW_Convert(dv.data(), int64_t(dv.size()), format, uyvy.data(), 2 * int64_t(w), rows, w, h, 4), 0);
    double sum = 0;
    // Starts at `first` and skips every second row, so it reads one field only. UYVY keeps luma in
    // the odd bytes, hence the + 1.
    for (uint32_t y = first; y < h; y += 2)
        for (uint32_t x = 0; x < w; ++x) sum += uyvy[size_t(y) * 2 * w + 2 * x + 1];
    return sum / (double(w) * (h / 2));
}

// The level fills all four bytes of each pixel, alpha included, which gives a flat grey whose luma
// is the same in both fields.
Bytes Grey(PW_PixelFormat format, uint8_t level) {
    uint32_t w = 0, h = 0;
    PW_GetDVFrameSize(format, &w, &h);
    return Encode(format, Bytes(size_t(4) * w * h, level), w, h);
}

TEST(DVMerge, TheFirstFieldComesFromThePreviousFrameAndTheSecondFromTheCurrent) {
    // 525-line DV shows the lower field (odd rows) first; 1080-line DVCPRO HD the upper one.
    for (PW_PixelFormat format : {kPW_DV25_NTSC, kPW_DV100_1080_NTSC}) {
        uint32_t w = 0, h = 0;
        const uint32_t size = PW_GetDVFrameSize(format, &w, &h);
        // The row parity of the first field: 1 for the 480-line format and 0 for the 1080-line
        // one. The other field is then 1 minus this.
        const uint32_t firstFieldRow = h == 1080 ? 0 : 1;
        // Levels far apart, so that the tolerance of 4 below cannot take one field for the other.
        Bytes previous = Grey(format, 40), current = Grey(format, 220);
        // Measured from the encoded frames and not taken as 40 and 220, since video range luma
        // puts them near 50 and 205.
        const double dark = RowsLuma(format, previous, w, h, 0), bright = RowsLuma(format, current, w, h, 0);
        Bytes merged(size);
        ASSERT_EQ(PW_MergeDV(previous.data(), current.data(), merged.data(), size, 4), kPW_Success);
        EXPECT_NEAR(RowsLuma(format, merged, w, h, firstFieldRow), dark, 4.0) << PW_PixelFormatToStr(format);
        EXPECT_NEAR(RowsLuma(format, merged, w, h, 1 - firstFieldRow), bright, 4.0) << PW_PixelFormatToStr(format);

        // Into one of its inputs.
        ASSERT_EQ(PW_MergeDV(previous.data(), current.data(), previous.data(), size, 4), kPW_Success);
        EXPECT_EQ(previous, merged);
    }
}

TEST(DVMerge, ProgressiveFramesWrongSizesAndForeignBytesAreRefused) {
    const Bytes p720 = Grey(kPW_DV100_720_NTSC, 100);
    Bytes out(240000);
    EXPECT_EQ(PW_MergeDV(p720.data(), p720.data(), out.data(), 240000, 4), kPW_Unsupported) << "720p has no fields";
    // Twice the size of a DV25 NTSC frame, with zeros after it, so the call can be told 240000
    // bytes without reading outside the buffer.
    Bytes dv25(240000);
    const Bytes frame = Grey(kPW_DV25_NTSC, 100);
    std::memcpy(dv25.data(), frame.data(), frame.size());
    EXPECT_EQ(PW_MergeDV(dv25.data(), dv25.data(), out.data(), 240000, 4), kPW_WrongSize)
        << "DV25 frames are 120000 bytes";
    const Bytes pal = Grey(kPW_DV25_PAL, 100);
    // A 525-line and a 625-line frame cannot share fields. The length given fits the first one and
    // covers only part of the second.
    EXPECT_EQ(PW_MergeDV(dv25.data(), pal.data(), out.data(), 120000, 4), kPW_CodecFailure)
        << "a PAL frame is not 120000 bytes";
    EXPECT_EQ(PW_MergeDV(nullptr, frame.data(), out.data(), 120000, 4), kPW_BadArgument);
}

// The channel of every DIF block of a frame, from its FSC and FSP bits.
std::vector<uint32_t> Channels(const Bytes& dv) {
    std::vector<uint32_t> channels;
    // Each DIF block is 80 bytes and byte 1 of its ID holds both bits. Bit 3 gives the low bit of
    // the channel, and a clear bit 2 adds 2: 0x0C reads as channel 1, and 0x08 as channel 3.
    for (size_t at = 0; at < dv.size(); at += 80)
        channels.push_back(((dv[at + 1] >> 3) & 1) | ((dv[at + 1] & 4) ? 0 : 2));
    return channels;
}

TEST(DV100720p, FramesTakeTheChannelsTheOffsetGives) {
    for (PW_PixelFormat format : {kPW_DV100_720_NTSC, kPW_DV100_720_PAL}) {
        const uint32_t size = PW_GetDVFrameSize(format, nullptr, nullptr);
        const Bytes picture = Pattern(960, 720);
        std::vector<uint32_t> expected[2];
        // The first half of the blocks is in the lower channel of the pair and the second half in
        // the upper. An NTSC frame has 3000 blocks, so offset 0 gives 1500 of channel 0 and then
        // 1500 of channel 1, and offset 2 gives channels 2 and 3.
        for (size_t b = 0; b < size / 80; ++b)
            for (uint32_t o : {0u, 1u}) expected[o].push_back(2 * o + (b < size / 160 ? 0 : 1));
        Bytes frames[2] = {Bytes(size), Bytes(size)};
        for (int32_t offset : {0, 2, 0}) {  // the codec's own frame count does not decide
            // Offsets 0 and 2 fill slots 0 and 1. The third pass writes slot 0 again, after a
            // frame with the other offset has been made.
            Bytes& dv = frames[offset / 2];
            ASSERT_EQ(PW_CompressDV100720pWithChannelOffset(picture.data(), 4 * 960, kPW_BGRA_4444_8u, 960, 720,
                                                            dv.data(), size, offset, format, 4),
                      kPW_Success);
            EXPECT_EQ(Channels(dv), expected[offset / 2]) << PW_PixelFormatToStr(format) << " offset " << offset;
        }
        // Plain conversion numbers the channels 0 and 1, however many frames came before.
        EXPECT_EQ(Encode(format, picture, 960, 720), frames[0]);

        // Both decode to the picture: the channels decide where the macroblocks lie.
        for (const Bytes& dv : frames) EXPECT_GT(PSNR(DecodeToBGRA(format, dv, 960, 720), picture), 38.0);

        // A DV100 720p frame in: copied when it is in those channels, else made again in them.
        Bytes out(size);
        // The source already has channels 2 and 3, so the output must be the same bytes; a second
        // encoding would be allowed to differ.
        ASSERT_EQ(PW_CompressDV100720pWithChannelOffset(frames[1].data(), size, format, 960, 720, out.data(), size, 2,
                                                        format, 4),
                  kPW_Success);
        EXPECT_EQ(out, frames[1]);
        ASSERT_EQ(PW_CompressDV100720pWithChannelOffset(frames[1].data(), size, format, 960, 720, out.data(), size, 0,
                                                        format, 4),
                  kPW_Success);
        EXPECT_EQ(Channels(out), expected[0]);
        // The picture has now been encoded twice, so the bound is 36 and not 38.
        EXPECT_GT(PSNR(DecodeToBGRA(format, out, 960, 720), picture), 36.0);
    }
    Bytes out(240000);
    const Bytes picture = Pattern(960, 720);
    // An odd offset would split a channel pair, and the call after it names a format that is not
    // 720p. Both are refused as bad arguments although the buffers are large enough.
    EXPECT_EQ(PW_CompressDV100720pWithChannelOffset(picture.data(), 4 * 960, kPW_BGRA_4444_8u, 960, 720, out.data(),
                                                    240000, 1, kPW_DV100_720_NTSC, 4),
              kPW_BadArgument);
    EXPECT_EQ(PW_CompressDV100720pWithChannelOffset(picture.data(), 4 * 960, kPW_BGRA_4444_8u, 960, 720, out.data(),
                                                    240000, 0, kPW_DV50_NTSC, 4),
              kPW_BadArgument);
}

TEST(DVThreads, FramesEncodedOnManyThreadsAtOnceMatchOneByOne) {
    // Both formats are 720 wide, which lets the threads use one row length, but they differ in
    // height and in frame size.
    const PW_PixelFormat formats[] = {kPW_DV25_PAL, kPW_DV50_NTSC};
    Bytes pictures[2], expected[2];
    for (int f = 0; f < 2; ++f) {
        uint32_t w = 0, h = 0;
        PW_GetDVFrameSize(formats[f], &w, &h);
        pictures[f] = Pattern(w, h, uint8_t(f * 50));
        // The expected frames are made one at a time before any thread starts.
        expected[f] = Encode(formats[f], pictures[f], w, h);
    }
    std::vector<std::thread> threads;
    // One slot for each thread, so the counts need no lock.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                // Neighbouring threads start on different formats and each thread changes format
                // at every step, so any state shared between encoders would mix the two.
                const int f = (t + i) % 2;
                // The buffer starts as zeros, so a conversion that wrote nothing also counts as a
                // mismatch.
                Bytes dv(expected[f].size());
                PW_Convert(pictures[f].data(), 4 * 720, kPW_BGRA_4444_8u, dv.data(), int64_t(dv.size()), formats[f],
                           720, f == 0 ? 576 : 480, 4);
                mismatches[size_t(t)] += dv != expected[f];
            }
        });
    }
    // All threads are joined before the counts are read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(Convert15To16, WidensTheHostRangeAndLeavesRowPaddingAlone) {
    const uint16_t in[] = {0, 1, 16384, 32767, 32768, 40000, 7, 7};
    // The converted values are v x 65535 / 32768, rounded: 16384 gives 32767.5 and becomes 32768,
    // and 32767 gives 65533.
    const uint16_t out[] = {0, 2, 32768, 65533, 65535, 65535, 7, 7};
    uint16_t rows[16];
    for (int r = 0; r < 2; ++r) std::memcpy(rows + 8 * r, in, sizeof in);
    // One pixel of four channels a row; the rest of each 16-byte row is padding.
    ASSERT_EQ(PW_Convert_15u_To_16u_InPlace(rows, 16, 1, 2), kPW_Success);
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[8 * r + i], i < 4 ? out[i] : in[i]) << "row " << r << " " << i;
}

// Taking an array of exactly five characters means that a name without four letters does not
// compile.
qelmediatypes::PixelFormat Host(const char (&name)[5]) { return qelmediatypes::LookupPixelFormat(PixelFormatName(name)); }

TEST(DVFrames, TheHostRendersDVAndFrameCopiesEncodeAndDecodeIt) {
    const GV::IVideoFrameRef dv = hostsim::Renderer::RenderPattern(3, Host("dvn2"), 720, 480, {10, 11});
    ASSERT_TRUE(dv);
    EXPECT_EQ(dv->GetPixelFormat(), Host("dvn2"));
    EXPECT_EQ(QL::Get2DPixelMemoryAccess(dv), nullptr) << "DV bytes have no rows";
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(dv);
    // A DV frame reports its whole length as one row, the same convention PW_Convert uses.
    ASSERT_EQ(memory->GetRowBytes(), 120000);
    // The same pattern and index as the DV frame, rendered as BGRA, so that encoding it here must
    // give the very bytes the renderer made.
    const GV::IVideoFrameRef bgra = hostsim::Renderer::RenderPattern(3, Host("bgra"), 720, 480, {10, 11});
    // Used below as one block of 4 x 720 x 480 bytes, which relies on rows of 2880 bytes without
    // padding.
    const uint8_t* pattern = QL::GetMemoryAccess(bgra)->GetPixelAddress();
    EXPECT_EQ(Bytes(memory->GetPixelAddress(), memory->GetPixelAddress() + 120000),
              Encode(kPW_DV25_NTSC, Bytes(pattern, pattern + 4 * 720 * 480), 720, 480));
    EXPECT_FALSE(hostsim::Renderer::RenderPattern(3, Host("dvn2"), 64, 48, {1, 1})) << "DV only at its own size";

    // DVCPRO 25 PAL (4:1:1, application id 1) made by libavcodec, copied through 8-bit
    // Y'CbCr into DV PAL: the frame callback's way to turn DVCPRO into DV.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // 4:1:1 at 576 lines is what makes libavcodec write DVCPRO; plain DV PAL is 4:2:0.
    ctx->width = 720, ctx->height = 576, ctx->pix_fmt = AV_PIX_FMT_YUV411P, ctx->time_base = {1, 25};
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV411P, picture->width = 720, picture->height = 576;
    ASSERT_EQ(av_frame_get_buffer(picture, 0), 0);
    // A flat picture with luma 180 and neutral chroma. 4:1:1 keeps the full height in its chroma
    // planes, so 576 rows is right for all three.
    for (int p = 0; p < 3; ++p) std::memset(picture->data[p], p ? 128 : 180, size_t(picture->linesize[p]) * 576);
    AVPacket* packet = av_packet_alloc();
    ASSERT_EQ(avcodec_send_frame(ctx, picture), 0);
    ASSERT_EQ(avcodec_receive_packet(ctx, packet), 0);
    ASSERT_EQ(packet->size, 144000);
    GV::IVideoFrameRef dvcpro, yuv, dvPal;
    // DVCPRO PAL and DV PAL frames are both 144000 bytes, so the DVCPRO data can sit in a 'dvp2'
    // frame; only its header tells them apart.
    ASSERT_EQ(QL::CreateVideoFrame(dvcpro, Host("dvp2"), 720, 576, {1, 1}, {}, false, false), 0);
    // Copied out before the packet is freed, as the packet owns these bytes.
    std::memcpy(QL::GetMemoryAccess(dvcpro)->GetPixelAddress(), packet->data, 144000);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&ctx);
    // The low three bits of byte 4 hold the application id. It is 1 here and must be 0 in the
    // frame made at the end.
    EXPECT_EQ(QL::GetMemoryAccess(dvcpro)->GetPixelAddress()[4] & 7, 1);

    ASSERT_EQ(QL::CreateVideoFrame(yuv, Host("vuyx"), 720, 576, {1, 1}, {}, false, false), 0);
    ASSERT_EQ(QL::CreateVideoFrame(dvPal, Host("dvp2"), 720, 576, {1, 1}, {}, false, false), 0);
    // The first copy decodes DVCPRO to full rows and the second encodes those as DV, so the new
    // frame gets its own header and chroma layout.
    ASSERT_EQ(QL::VideoFrameManipulators::CopyFrame(dvcpro, yuv, 4, {}), 0);
    // The middle pixel, row 288 and column 360. Luma is the third byte of a VUYX pixel, hence the
    // + 2.
    EXPECT_NEAR(QL::GetMemoryAccess(yuv)->GetPixelAddress()[4 * (288 * 720 + 360) + 2], 180, 2) << "the luma";
    ASSERT_EQ(QL::VideoFrameManipulators::CopyFrame(yuv, dvPal, 4, {}), 0);
    const uint8_t* out = QL::GetMemoryAccess(dvPal)->GetPixelAddress();
    EXPECT_EQ(out[4] & 7, 0) << "DV, not DVCPRO";
    Bytes back(size_t(2) * 720 * 576);
    ASSERT_EQ(PW_Convert(out, 144000, kPW_DV25_PAL, back.data(), 2 * 720, kPW_UYVY_422_8u_601, 720, 576, 4), 0);
    // The same pixel in UYVY, at two bytes a pixel with luma second. The tolerance of 2 leaves
    // room for rounding in two lossy encodings.
    EXPECT_NEAR(back[2 * (288 * 720 + 360) + 1], 180, 2);
}

}  // namespace
