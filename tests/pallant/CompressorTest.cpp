// The codec library's compressors: each flavour compresses a known picture into one complete
// frame that ffprobe identifies and libavcodec decodes back to the picture.
#include "support/CompressorCheck.h"

#include <cstring>

#include "Pallant/CodecFactory.h"
#include "Pallant/DNxHD.h"
#include "Pallant/ProRes.h"
#include "Pallant/Testing.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "support/MovieCheck.h"

namespace pallant_test {
namespace {

using Pallant::CodecFactory;
using qelmediatypes::PixelFormat;

// Writes the frames as single-sample video tracks of movies small enough for ffprobe to find
// every stream, and answers what ffprobe says of each frame.
struct TrackFrame {
    uint32_t code;  // the sample-description code
    uint32_t width, height;
    int32_t depth;
    // One whole compressed frame, written as the only sample of its own track.
    std::vector<uint8_t> bytes;
};
struct ProbedStream {
    std::string codec, profile, tag, pixelFormat;
};

class CompressorMovieTest : public scrivel_test::MovieTest {
protected:
    // Answers one ProbedStream for each frame, in the order given, so callers can match the result
    // with their own tables by index. The frames are spread over as many movies as the size bound
    // asks for. Failures while writing are recorded but do not stop the loop.
    std::vector<ProbedStream> WriteAndProbe(const std::vector<TrackFrame>& frames) {
        std::vector<ProbedStream> streams;
        // There is no step here: the body sets first to end, and the inner loop takes at least one
        // frame, so each round moves forward. No frames give no movies and an empty answer.
        for (size_t first = 0; first < frames.size();) {
            // The index of the movie's first frame keeps the names within one call apart.
            const std::string name = "frames" + std::to_string(first) + ".mov";
            auto writer = OpenWriter(name, 2997);
            size_t bytes = 0, end = first;
            // Frames join the movie while their sum stays under 4 MiB. The test for end == first
            // lets a larger frame through alone. With frames of 3, 2 and 1 MiB the first movie
            // holds only the first, since 3 + 2 is over the bound, and the second holds the other
            // two.
            for (; end < frames.size() && (end == first || bytes + frames[end].bytes.size() < (4u << 20)); ++end) {
                const TrackFrame& f = frames[end];
                const uint64_t track = scrivel_test::AddVideoTrack(*writer, f.code, int32_t(f.width),
                                                                   int32_t(f.height), f.depth, 2997);
                EXPECT_EQ(writer->AddSample(track, f.bytes.data(), f.bytes.size(), 1, 100, 0, 0, 0), 0);
                bytes += f.bytes.size();
            }
            // The movie has to be finished before ffprobe opens it from disk.
            EXPECT_EQ(writer->Finish(), 0);
            const scrivel_test::Probe probe = scrivel_test::ProbeMovie(PathOf(name));
            // Stream i of this movie is frame first + i, which holds because the tracks were added
            // in frame order.
            for (int i = 0; i < int(end - first); ++i)
                streams.push_back({scrivel_test::StreamValue(probe, i, "codec_name"),
                                   scrivel_test::StreamValue(probe, i, "profile"),
                                   scrivel_test::StreamValue(probe, i, "codec_tag_string"),
                                   scrivel_test::StreamValue(probe, i, "pix_fmt")});
            first = end;
        }
        return streams;
    }
};

// One row: what goes into the compressor, and what ffprobe and libavcodec must say of the frame
// that comes out.
struct ProResCase {
    const char* code;
    const char* format;
    // A request, not a promise: the decoded frame has an alpha plane only where this is 1 and the
    // input format carries alpha too. With "vuyx" or "uyvy" it is 1 and the frame still decodes
    // without one.
    uint8_t alpha;
    const char* profile;  // as ffprobe names it
    AVPixelFormat decoded;  // what libavcodec decodes it to
    // Given to the compressor as numbers and compared with the same numbers in the decoded frame,
    // so a swap of two fields shows in the rows where they differ, such as 9, 16, 9.
    uint16_t primaries, transfer, matrix;
    // In decibels. The bound follows the flavour: 45 for Proxy, 55 for LT and Standard, 60 from HQ
    // upwards.
    double minPSNR;
};

TEST_F(CompressorMovieTest, EveryProResFlavourDecodesToThePicture) {
    const ProResCase cases[] = {
        {"apco", "uyv7", 0, "Proxy", AV_PIX_FMT_YUV422P10LE, 1, 1, 1, 45},
        {"apcs", "v211", 0, "LT", AV_PIX_FMT_YUV422P10LE, 1, 1, 1, 55},
        {"apcn", "uyvy", 1, "Standard", AV_PIX_FMT_YUV422P10LE, 6, 6, 6, 55},
        {"apch", "v210", 0, "HQ", AV_PIX_FMT_YUV422P10LE, 9, 16, 9, 60},
        {"ap4h", "VUYA", 1, "4444", AV_PIX_FMT_YUVA444P12LE, 1, 1, 1, 60},
        {"ap4h", "vuyx", 1, "4444", AV_PIX_FMT_YUV444P12LE, 1, 1, 1, 60},
        {"ap4x", "vUYa", 1, "XQ", AV_PIX_FMT_YUVA444P12LE, 9, 18, 9, 60},
        {"ap4x", "VUyx", 0, "XQ", AV_PIX_FMT_YUV444P12LE, 9, 18, 9, 60},
        {"ap4x", "VUya", 0, "XQ", AV_PIX_FMT_YUV444P12LE, 9, 18, 9, 60},  // alpha not asked for
    };
    // Both sides are multiples of 16, so the picture is made of whole macroblocks, 4 by 3.
    constexpr uint32_t w = 64, h = 48;
    std::vector<TrackFrame> frames;
    for (const ProResCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " from " + c.format);
        const PixelFormat format = Format(c.format);
        // The image must be laid out in the row order the codec expects for positive row bytes in
        // this format. In the other order it would come back upside down and fail the PSNR bound.
        const std::vector<uint8_t> bytes =
            CompressImage(FourCC(c.code), MakeImage(format, w, h, StoredBottomUp(FourCC(c.code), format)), format,
                          c.alpha, Pallant::MakeProResCompressorParams(0, c.primaries, c.transfer, c.matrix));
        // The sample-description code goes along as the codec tag, from which libavcodec's ProRes
        // decoder tells the flavour.
        const FramePtr frame = Decode("prores", bytes, w, h, 0, FourCC(c.code));
        // Fatal, because the lines below dereference the frame. It leaves the whole test, so no
        // movie is written after a failed decode.
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->format, c.decoded);
        EXPECT_GE(PSNR(*frame, format), c.minPSNR);
        EXPECT_EQ(frame->interlaced_frame, 0);
        EXPECT_EQ(frame->color_primaries, c.primaries);
        EXPECT_EQ(frame->color_trc, c.transfer);
        EXPECT_EQ(frame->colorspace, c.matrix);
        // The track depth follows the request for alpha, not the decoded format, so the "uyvy" row
        // is written at depth 32.
        frames.push_back({FourCC(c.code), w, h, c.alpha ? 32 : 24, bytes});
    }
    const std::vector<ProbedStream> streams = WriteAndProbe(frames);
    // Frames were added in table order, so equal sizes make cases[i] the row of streams[i].
    ASSERT_EQ(streams.size(), std::size(cases));
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(streams[i].codec, "prores") << i;
        EXPECT_EQ(streams[i].profile, cases[i].profile) << i;
        EXPECT_EQ(streams[i].tag, cases[i].code) << i;
    }
}

// Field type 0, used in the table above, gives progressive frames. Types 1 and 2 both give
// interlaced ones and differ only in which field comes first.
TEST(ProResCompressor, InterlacedFramesKeepTheirFieldOrder) {
    for (int32_t fieldType : {1, 2}) {
        SCOPED_TRACE(fieldType);
        const PixelFormat format = Format("v211");
        const std::vector<uint8_t> bytes = CompressImage(FourCC("apcn"), MakeImage(format, 64, 48), format, 0,
                                                         Pallant::MakeProResCompressorParams(fieldType, 1, 1, 1));
        const FramePtr frame = Decode("prores", bytes, 64, 48, 0, FourCC("apcn"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->interlaced_frame, 1);
        // Type 1 is top field first, type 2 bottom field first.
        EXPECT_EQ(frame->top_field_first, fieldType == 1 ? 1 : 0);
        EXPECT_GE(PSNR(*frame, format), 40);
    }
}

// Every compression of the table, DNxHD or DNxHR: its own compression id in the frame
// header, its profile for ffprobe, the picture back within a bound.
class DNxMovieTest : public CompressorMovieTest {
protected:
    // Walks the library's own table, so a new entry is tested without a change here, apart from
    // the profile names below. The two tests call it with false and true, which together cover
    // each entry once.
    void CheckCompressions(bool dnxhr) {
        uint32_t count = 0;
        const Pallant::DNxHDCompressionInfo* infos = Pallant::GetAllCompressionInfos(&count);
        std::vector<TrackFrame> frames;
        std::vector<std::string> profiles;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = infos[i].compressionID;
            if (Pallant::IsDNxHR(id) != dnxhr) continue;
            SCOPED_TRACE(id);
            // DNxHR takes any size; 4:4:4 even an odd width.
            const uint32_t w = dnxhr ? (Pallant::IsDNxHR_444(id) ? 257 : 256) : Pallant::GetWidth(id);
            // DNxHR entries have no size of their own and report 0, so one is chosen here. 256 x
            // 120 is the smallest that DNxHR takes: the refusal test below shows 256 x 118 turned
            // down.
            const uint32_t h = dnxhr ? 120 : Pallant::GetHeight(id);
            // The format has to suit the compression: 4:2:2 compressions refuse RGB and the 4:4:4
            // one refuses 4:2:2. The table's own preference settles that for each id.
            const PixelFormat format = Pallant::GetPreferredPixelFormat(id, 0);
            const std::vector<uint8_t> bytes = CompressImage(FourCC("dnhd"), MakeImage(format, w, h), format, 1,
                                                             Pallant::MakeDNxHDCodecParams(format, id, 0, 0));
            // The check below reads bytes 0x28 to 0x2B, so a shorter frame must end the test
            // first.
            ASSERT_GT(bytes.size(), 0x2Cu);
            // The id is stored with its high byte first: 1235 is 0x04D3, so the four bytes are 00
            // 00 04 D3.
            EXPECT_EQ(uint32_t(bytes[0x28]) << 24 | uint32_t(bytes[0x29]) << 16 | uint32_t(bytes[0x2A]) << 8 | bytes[0x2B],
                      id);
            const FramePtr frame = Decode("dnxhd", bytes, w, h);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->interlaced_frame, Pallant::IsProgressive(id) ? 0 : 1);
            // The bound depends on the bit depth, as 8-bit compressions round the picture more
            // coarsely than 10-bit ones.
            EXPECT_GE(PSNR(*frame, format), Pallant::GetVideoBitDepth(id) == 10 ? 55 : 50);
            // The compressor was made for "dnhd", but the track carries the code of its family,
            // which differs between DNxHD and DNxHR.
            frames.push_back({FourCC(dnxhr ? "AVdh" : "AVdn"), w, h, 24, bytes});
            const char* const kDNxHR[] = {"DNXHR 444", "DNXHR HQX", "DNXHR HQ", "DNXHR SQ", "DNXHR LB"};
            // The names stand in the order of the ids 1270 to 1274, so 1272 - 1270 = 2 gives
            // "DNXHR HQ". A DNxHR id outside that range needs a new way to look up its name. DNxHD
            // entries share one profile name.
            profiles.push_back(dnxhr ? kDNxHR[id - 1270] : "DNXHD");
        }
        // Without this an empty table, or a family with no entries, would pass with nothing
        // checked.
        ASSERT_FALSE(frames.empty());
        const std::vector<ProbedStream> streams = WriteAndProbe(frames);
        ASSERT_EQ(streams.size(), frames.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_EQ(streams[i].codec, "dnxhd") << i;
            EXPECT_EQ(streams[i].profile, profiles[i]) << i;
        }
    }
};

TEST_F(DNxMovieTest, EveryDNxHDCompressionDecodesToThePicture) { CheckCompressions(false); }
TEST_F(DNxMovieTest, EveryDNxHRCompressionDecodesToThePicture) { CheckCompressions(true); }

// Animation is lossless; every frame is a key frame that decodes on its own.
TEST_F(CompressorMovieTest, AnimationFramesAreLosslessKeyFrames) {
    struct Case {
        const char* format;
        uint8_t alpha;
        // Serves twice: as the coded bits per sample, from which the qtrle decoder picks its pixel
        // format, and as the depth of the track.
        int depth;
    };
    std::vector<TrackFrame> frames;
    for (const Case& c : {Case{"argb", 0, 24}, Case{"argb", 1, 32}, Case{"bgra", 1, 32}}) {
        SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.depth));
        const PixelFormat format = Format(c.format);
        // The codec is made by hand rather than through CompressImage because one instance has to
        // compress two pictures in a row.
        const auto codec = CodecFactory::MakeCompressor(FourCC("anim"));
        ASSERT_TRUE(codec);
        ASSERT_EQ(codec->Initialize(40, 30, c.alpha, 1, format, {}), Pallant::kCompressorOK);
        // A first, different picture, then the picture: the second frame must not lean on the first.
        const Image first = MakeImage(format, 40, 30), image = MakeImage(format, 40, 30, true);
        std::vector<uint8_t> other = first.bytes;
        // Flipping bits with a nonzero mask changes each byte, so no pixel of this picture equals
        // the one at the same place in first.
        for (uint8_t& b : other) b = uint8_t(b ^ 0x5A);
        // Only the codec's state after this call matters. The frame itself is checked for being
        // there and then dropped.
        ASSERT_FALSE(CompressWith(*codec, other.data(), uint32_t(other.size()), int32_t(first.rowBytes)).empty());
        const std::vector<uint8_t> bytes =
            CompressWith(*codec, image.bytes.data(), uint32_t(image.bytes.size()), int32_t(image.rowBytes));
        // The decoder sees the second frame alone. Had the codec coded only the changes since the
        // first picture, the missing parts would show as errors here.
        const FramePtr frame = Decode("qtrle", bytes, 40, 30, c.depth);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->format, c.alpha ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24);
        // An identical picture has no error and thus no finite ratio. 99.0 is the value that
        // stands for it, so equality is the right test and a lower bound would not do.
        EXPECT_EQ(PSNR(*frame, format), 99.0) << "exact";
        // The compressor was asked for as "anim", while the track uses "rle ", the code QuickTime
        // movies give to Animation.
        frames.push_back({FourCC("rle "), 40, 30, c.depth, bytes});
    }
    const std::vector<ProbedStream> streams = WriteAndProbe(frames);
    ASSERT_EQ(streams.size(), frames.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(streams[i].codec, "qtrle") << i;
        // Follows the order of the cases above: the first is the one without alpha, the other two
        // have it.
        EXPECT_EQ(streams[i].pixelFormat, i ? "argb" : "rgb24") << i;
    }
}

// Rows given bottom-up (negative row bytes from the top row, the last in memory) and rows
// with padding give the same frame as the rows in the order the codec reads positive rows.
TEST(Compressor, BottomUpAndPaddedRowsGiveTheSameFrame) {
    struct Case {
        const char* codec;
        const char* format;
        // Left empty for Animation, which is initialised without parameters.
        Pallant::CodecParams params;
    };
    const Case cases[] = {
        {"anim", "argb", {}},
        {"apcn", "v210", Pallant::MakeProResCompressorParams(0, 1, 1, 1)},
        {"ap4h", "VUYA", Pallant::MakeProResCompressorParams(0, 1, 1, 1)},
        {"dnhd", "uyv7", Pallant::MakeDNxHDCodecParams(Format("uyv7"), 1274, 0, 0)},
        {"dnhd", "Argb", Pallant::MakeDNxHDCodecParams(Format("Argb"), 1270, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " from " + c.format);
        const PixelFormat format = Format(c.format);
        const uint32_t w = 256, h = 120;
        // One codec compresses all three layouts, so the comparison also fails if a frame depends
        // on what was compressed before it.
        const auto codec = CodecFactory::MakeCompressor(FourCC(c.codec));
        ASSERT_TRUE(codec);
        ASSERT_EQ(codec->Initialize(w, h, 1, 1, format, c.params), Pallant::kCompressorOK);
        const Image plain = MakeImage(format, w, h, StoredBottomUp(FourCC(c.codec), format));
        // Same row order as plain but longer rows. A codec that worked out the row length from the
        // width would read padding as pixels from the second row on.
        const Image padded = MakeImage(format, w, h, StoredBottomUp(FourCC(c.codec), format), 48);
        // Stored bottom-up whatever the codec prefers, because negative row bytes mean top row
        // first for each of these codecs.
        const Image bottomUp = MakeImage(format, w, h, true, 48);
        const std::vector<uint8_t> expected =
            CompressWith(*codec, plain.bytes.data(), uint32_t(plain.bytes.size()), int32_t(plain.rowBytes));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(CompressWith(*codec, padded.bytes.data(), uint32_t(padded.bytes.size()), int32_t(padded.rowBytes)),
                  expected);
        // The pointer is to row 119, the last in memory and the top of the picture. Each step of
        // -rowBytes goes one row down the picture, until the last read starts at the beginning of
        // the buffer. The size is still that of the whole buffer.
        EXPECT_EQ(CompressWith(*codec, bottomUp.Row(h - 1), uint32_t(bottomUp.bytes.size()), -int32_t(bottomUp.rowBytes)),
                  expected);
    }
}

// Each row is turned down by Initialize with its own error, and the codec must then be as unusable
// as one that was not initialised at all.
TEST(Compressor, RefusesWhatItCannotCompress) {
    const PixelFormat uyv7 = Format("uyv7"), v211 = Format("v211"), argb16 = Format("Argb");
    const Pallant::CodecParams prores = Pallant::MakeProResCompressorParams(0, 1, 1, 1);
    struct Case {
        const char* what;
        const char* codec;
        // count is the number of pictures a call, where 1 is the value the other tests use.
        uint32_t w, h, count;
        // DNx parameters carry a pixel format too, and the two must agree. The rows about
        // unsupported formats pass the same one in both places, so they are refused for the format
        // itself and not for a mismatch.
        PixelFormat format;
        Pallant::CodecParams params;
        int32_t result;
    };
    const Case cases[] = {
        {"DNxHD at another size", "dnhd", 1280, 720, 1, v211, Pallant::MakeDNxHDCodecParams(v211, 1235, 0, 0),
         Pallant::kCompressorErrUnsupportedSize},
        {"DNxHR 4:2:2 at an odd width", "dnhd", 257, 120, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 1272, 0, 0),
         Pallant::kCompressorErrUnsupportedSize},
        {"DNxHR below 256 x 120", "dnhd", 256, 118, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 1274, 0, 0),
         Pallant::kCompressorErrUnsupportedSize},
        {"DNx compressed alpha", "dnhd", 256, 120, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 1272, 0, 1),
         Pallant::kCompressorErrUnsupportedAlpha},
        {"DNx match source", "dnhd", 256, 120, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 0x7FFFFFFF, 0, 0),
         Pallant::kCompressorErrBadParams},
        {"DNx no compression", "dnhd", 256, 120, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 0, 0, 0),
         Pallant::kCompressorErrBadParams},
        {"DNx format unlike its parameters", "dnhd", 256, 120, 1, v211,
         Pallant::MakeDNxHDCodecParams(uyv7, 1272, 0, 0), Pallant::kCompressorErrBadParams},
        {"DNx 4:2:2 from RGB", "dnhd", 256, 120, 1, argb16, Pallant::MakeDNxHDCodecParams(argb16, 1272, 0, 0),
         Pallant::kCompressorErrUnsupportedFormat},
        {"DNx 4:4:4 from 4:2:2", "dnhd", 256, 120, 1, uyv7, Pallant::MakeDNxHDCodecParams(uyv7, 1270, 0, 0),
         Pallant::kCompressorErrUnsupportedFormat},
        {"DNx with ProRes parameters", "dnhd", 256, 120, 1, uyv7, prores, Pallant::kCompressorErrBadParams},
        {"ProRes 422 from 4:4:4", "apcn", 64, 48, 1, Format("VUYA"), prores, Pallant::kCompressorErrUnsupportedFormat},
        {"ProRes 4444 from 4:2:2", "ap4h", 64, 48, 1, v211, prores, Pallant::kCompressorErrUnsupportedFormat},
        {"ProRes without parameters", "apch", 64, 48, 1, v211, {}, Pallant::kCompressorErrBadParams},
        {"ProRes field type 3", "apch", 64, 48, 1, v211, Pallant::MakeProResCompressorParams(3, 1, 1, 1),
         Pallant::kCompressorErrBadParams},
        {"ProRes interlaced odd height", "apch", 64, 49, 1, v211, Pallant::MakeProResCompressorParams(1, 1, 1, 1),
         Pallant::kCompressorErrUnsupportedSize},
        {"Animation from YUV", "anim", 64, 48, 1, uyv7, {}, Pallant::kCompressorErrUnsupportedFormat},
        {"the empty format", "anim", 64, 48, 1, {0, qelmediatypes::LookupPropertiesForName(0)}, {},
         Pallant::kCompressorErrUnsupportedFormat},
        {"no pixels", "anim", 0, 48, 1, Format("argb"), {}, Pallant::kCompressorErrUnsupportedSize},
        {"two pictures a call", "anim", 64, 48, 2, Format("argb"), {}, Pallant::kCompressorErrInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto codec = CodecFactory::MakeCompressor(FourCC(c.codec));
        ASSERT_TRUE(codec);
        EXPECT_EQ(codec->Initialize(c.w, c.h, 0, c.count, c.format, c.params), c.result);
        EXPECT_FALSE(codec->IsInitialized());
        // Real memory, 65536 bytes at 256 a row, so that the empty result comes from the refused
        // Initialize and not from a null pointer.
        std::vector<uint8_t> pixels(1 << 16);
        EXPECT_TRUE(CompressWith(*codec, pixels.data(), uint32_t(pixels.size()), 256).empty());
    }
}

TEST(Compressor, CompressNeedsAnInitialisedCodecAndWholeRows) {
    const PixelFormat format = Format("v211");
    const Image image = MakeImage(format, 64, 48);  // rows of 176 bytes
    const auto codec = CodecFactory::MakeCompressor(FourCC("apch"));
    ASSERT_TRUE(codec);
    // Both outputs start with values that a failed call must replace: a non-null pointer and a
    // size of 7. Otherwise a caller that missed the error could go on to use stale output.
    int marker = 0;
    void* output = &marker;
    uint32_t outputSize = 7;
    EXPECT_EQ(codec->Compress(image.bytes.data(), uint32_t(image.bytes.size()), 176, &output, &outputSize),
              Pallant::kCompressorErrNotInitialized);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(outputSize, 0u);

    const Pallant::CodecParams params = Pallant::MakeProResCompressorParams(0, 1, 1, 1);
    ASSERT_EQ(codec->Initialize(64, 48, 0, 1, format, params), Pallant::kCompressorOK);
    // Refused even with identical arguments. The codec keeps its first setup, as the calls below
    // show, and End has to come before another Initialize.
    EXPECT_EQ(codec->Initialize(64, 48, 0, 1, format, params), Pallant::kCompressorErrAlreadyInitialized);
    EXPECT_EQ(codec->GetInputFormat(), format);
    const uint32_t size = uint32_t(image.bytes.size());
    EXPECT_EQ(codec->Compress(nullptr, size, 176, &output, &outputSize), Pallant::kCompressorErrInvalidArgument);
    // A row of 64 pixels takes eleven 16-byte groups of six pixels, 176 bytes. 160 bytes are ten
    // groups, enough for only 60 pixels.
    EXPECT_EQ(codec->Compress(image.bytes.data(), size, 160, &output, &outputSize),
              Pallant::kCompressorErrInvalidArgument)
        << "rows shorter than the width";
    // The buffer must hold 48 x 176 = 8448 bytes, and one byte less is already refused.
    EXPECT_EQ(codec->Compress(image.bytes.data(), size - 1, 176, &output, &outputSize),
              Pallant::kCompressorErrInvalidArgument)
        << "the last row cut short";
    EXPECT_EQ(codec->Compress(image.bytes.data(), size, 0, &output, &outputSize),
              Pallant::kCompressorErrInvalidArgument);
    EXPECT_FALSE(CompressWith(*codec, image.bytes.data(), size, 176).empty()) << "a failed call leaves it usable";

    // End takes the codec back to where it was before Initialize: it compresses nothing, and the
    // same object can be initialised again.
    EXPECT_EQ(codec->End(), Pallant::kCompressorOK);
    EXPECT_FALSE(codec->IsInitialized());
    EXPECT_TRUE(CompressWith(*codec, image.bytes.data(), size, 176).empty());
    EXPECT_EQ(codec->End(), Pallant::kCompressorOK) << "twice is harmless";
    ASSERT_EQ(codec->Initialize(64, 48, 0, 1, format, params), Pallant::kCompressorOK);
    EXPECT_FALSE(CompressWith(*codec, image.bytes.data(), size, 176).empty());
}

TEST(CodecFactory, MakesCompressorsForTheLibrarysCodecsOnly) {
    struct Case {
        const char* type;
        const char* firstFormat;  // the one an exporter takes when it names none
    };
    // Animation and DNx are each listed under two codes, which must lead to the same default
    // format.
    for (const Case& c : {Case{"anim", "argb"}, Case{"rle ", "argb"}, Case{"dnhd", "uyv7"}, Case{"AVdh", "uyv7"},
                          Case{"apco", "v211"}, Case{"apcs", "v211"}, Case{"apcn", "v211"}, Case{"apch", "v211"},
                          Case{"ap4h", "VUYA"}, Case{"ap4x", "VUYA"}}) {
        SCOPED_TRACE(c.type);
        const uint32_t type = FourCC(c.type);
        EXPECT_TRUE(CodecFactory::IsCompressorAvailable(type));
        const auto codec = CodecFactory::MakeCompressor(type);
        ASSERT_TRUE(codec);
        // The codec answers with the code it was asked for, so "rle " does not turn into "anim".
        EXPECT_EQ(codec->GetCodecType(), type);
        EXPECT_FALSE(codec->IsInitialized());
        ASSERT_FALSE(codec->GetSupportedInputFormats().empty());
        // The order of the list matters, since its first entry serves as the default.
        EXPECT_EQ(codec->GetSupportedInputFormats()[0], Format(c.firstFormat));
    }
    for (const char* type : {"aprh", "aprn", "avc1", "CFHD", "xxxx"})
        EXPECT_FALSE(CodecFactory::MakeCompressor(FourCC(type))) << type;

    // The setting outlives this call and affects later requests to the factory, so it must be put
    // back to Installed before the test ends.
    Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Pallant::testing::Availability::Unavailable);
    EXPECT_FALSE(CodecFactory::MakeCompressor(FourCC("dnhd")));
    Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Pallant::testing::Availability::Installed);
    EXPECT_TRUE(CodecFactory::MakeCompressor(FourCC("dnhd")));

    uint32_t asked = 0;
    // The hook's answer is final: its null pointer is what MakeCompressor returns, with no fall
    // back to the built-in codec.
    Pallant::testing::SetCompressorFactory([&](uint32_t type) {
        asked = type;
        return std::shared_ptr<Pallant::Compressor>();
    });
    EXPECT_FALSE(CodecFactory::MakeCompressor(FourCC("apcn")));
    EXPECT_EQ(asked, FourCC("apcn"));
    // The lambda holds a reference to the local variable asked, so it must be removed before the
    // test returns. An empty function brings the built-in codecs back.
    Pallant::testing::SetCompressorFactory({});
    EXPECT_TRUE(CodecFactory::MakeCompressor(FourCC("apcn")));
}

}  // namespace
}  // namespace pallant_test
