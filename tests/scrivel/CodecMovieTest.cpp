// Real bitstreams of every codec the plug-in writes, made with libavcodec, in movies that
// ffprobe identifies and ffmpeg decodes; H.264 with B-frames checks sync samples, dependency
// flags and composition offsets.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "support/MovieCheck.h"

namespace scrivel_test {
namespace {

// Holds its own copy of the data, since the encoder's packet is released and reused. With a time
// base of 1/25, pts counts whole frames.
struct Packet {
    std::vector<uint8_t> bytes;
    int64_t pts = 0;
    bool key = false;
};

struct Encoded {
    std::vector<Packet> packets;
    std::vector<uint8_t> extradata;
};

// Encodes frames of a moving gradient.
Encoded Encode(const char* encoder, AVPixelFormat format, int width, int height, int frames,
               const char* profile = nullptr) {
    // Every early return hands back no packets after recording a failure, so the callers' check of
    // the packet count ends the test.
    Encoded out;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) {
        ADD_FAILURE() << "no encoder " << encoder;
        return out;
    }
    av_log_set_level(AV_LOG_ERROR);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = format;
    ctx->time_base = {1, 25};
    ctx->framerate = {25, 1};
    ctx->thread_count = 1;
    if (std::strcmp(encoder, "libx264") == 0) {
        // Puts the parameter sets into extradata instead of in front of the key frames; AvcC
        // builds its record from there.
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ctx->gop_size = 12;
        ctx->max_b_frames = 2;
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        // The ultrafast preset turns B-frames off, so they are asked for again here. With
        // b-adapt=0 their placement is fixed rather than decided from the picture content, which
        // the reordering check relies on.
        av_opt_set(ctx->priv_data, "x264-params", "bframes=2:b-adapt=0:b-pyramid=none", 0);
    }
    if (std::strcmp(encoder, "dnxhd") == 0) av_opt_set(ctx->priv_data, "profile", profile, 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << encoder;
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Allocates from the format, width and height set just above, so those have to come first.
    av_frame_get_buffer(frame, 0);
    AVPacket* pkt = av_packet_alloc();
    // Takes every packet that is ready. The loop ends on any nonzero result, which is normal both
    // when the encoder wants more input and at the end of the stream.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            out.packets.push_back({std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), pkt->pts,
                                   (pkt->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(pkt);
        }
    };
    for (int f = 0; f < frames; ++f) {
        // The encoder may still hold a reference to the last picture, as it does while it waits to
        // place B-frames. This gives the frame its own buffer in that case, so the new pattern
        // does not overwrite a pending picture.
        av_frame_make_writable(frame);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        // Each row is filled with one byte that depends on row, frame and plane: row 10 of plane 1
        // in frame 2 gets 30 + 18 + 50 = 98. The chroma planes of 4:2:0 have half the rows,
        // rounded up.
        for (int p = 0; p < 4 && frame->data[p] != nullptr; ++p)
            for (int y = 0; y < (p == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h)); ++y)
                std::memset(frame->data[p] + y * frame->linesize[p], (y * 3 + f * 9 + p * 50) & 0xFF,
                            static_cast<size_t>(frame->linesize[p]));
        frame->pts = f;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // A null frame starts the flush. Without it, the pictures an encoder holds back for reordering
    // would never come out and the packet count would fall short.
    avcodec_send_frame(ctx, nullptr);
    drain();
    if (ctx->extradata_size > 0) out.extradata.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// Annex B units (start codes 00 00 01 or 00 00 00 01) of a byte stream.
std::vector<std::vector<uint8_t>> Units(const std::vector<uint8_t>& b) {
    std::vector<std::vector<uint8_t>> units;
    // npos means that no start code has been seen yet, so bytes ahead of the first one belong to
    // no unit, and input without any gives an empty result.
    size_t start = std::string::npos;
    for (size_t i = 0; i + 3 <= b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start != std::string::npos) {
                // A four-byte start code is matched at its second zero, which leaves the first on
                // the end of the previous unit. Trailing zeros are cut for that reason; a NAL unit
                // itself never ends in a zero byte.
                size_t end = i;
                while (end > start && b[end - 1] == 0) --end;
                units.emplace_back(b.begin() + start, b.begin() + end);
            }
            start = i + 3;
            // Together with the loop's own step this moves past all three bytes of the start code.
            i += 2;
        }
    }
    if (start != std::string::npos) units.emplace_back(b.begin() + start, b.end());
    return units;
}

void AppendLength(std::vector<uint8_t>& out, const std::vector<uint8_t>& unit, int bytes) {
    // The length goes out high byte first: 300 in two bytes is 01 2C.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(unit.size() >> (8 * i)));
    out.insert(out.end(), unit.begin(), unit.end());
}

// The avcC record of an Annex B parameter-set header.
std::vector<uint8_t> AvcC(const std::vector<uint8_t>& extradata) {
    std::vector<uint8_t> sps, pps;
    for (const auto& u : Units(extradata)) {
        // The low five bits of the first byte are the NAL unit type: 7 is a sequence parameter
        // set, 8 a picture parameter set. If one occurs more than once, the last is used.
        if ((u[0] & 0x1F) == 7) sps = u;
        if ((u[0] & 0x1F) == 8) pps = u;
    }
    EXPECT_FALSE(sps.empty());
    // Version 1, then profile, compatibility and level copied from the parameter set. The low bits
    // of 0xFF announce four-byte unit lengths, which must agree with the prefixes written to the
    // samples, and those of 0xE1 announce one sequence parameter set.
    std::vector<uint8_t> c = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    AppendLength(c, sps, 2);
    c.push_back(1);
    AppendLength(c, pps, 2);
    return c;
}

struct CodecCase {
    const char* encoder;
    AVPixelFormat format;
    int width, height;
    const char* code;
    const char* codecName;
    const char* profile;
};

class CodecMovieTest : public MovieTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(CodecMovieTest, ReadersIdentifyAndDecodeTheTrack) {
    const CodecCase& c = GetParam();
    const Encoded e = Encode(c.encoder, c.format, c.width, c.height, 5, c.profile);
    ASSERT_EQ(e.packets.size(), 5u);
    auto w = OpenWriter("codec.mov", 25, 4);
    char code[5] = {};
    // Copies exactly four characters, so the space in codes such as "rle " is kept, and the fifth
    // byte stays the terminator.
    std::memcpy(code, c.code, 4);
    const uint64_t v = AddVideoTrack(*w, FourCC(code), c.width, c.height, 24, 25);
    for (const Packet& p : e.packets) ASSERT_EQ(w->AddSample(v, p.bytes.data(), p.bytes.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("codec.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "codec_name"), c.codecName);
    EXPECT_EQ(StreamValue(p, 0, "codec_tag_string"), c.code);
    EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "5");
    EXPECT_EQ(StreamValue(p, 0, "width"), std::to_string(c.width));
    EXPECT_EQ(DecodeErrors(path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, CodecMovieTest,
    ::testing::Values(CodecCase{"prores_ks", AV_PIX_FMT_YUV422P10, 128, 96, "apcn", "prores", nullptr},
                      CodecCase{"dnxhd", AV_PIX_FMT_YUV422P, 256, 144, "AVdh", "dnxhd", "dnxhr_lb"},
                      CodecCase{"qtrle", AV_PIX_FMT_RGB24, 64, 48, "rle ", "qtrle", nullptr},
                      CodecCase{"cfhd", AV_PIX_FMT_YUV422P10, 128, 96, "CFHD", "cfhd", nullptr},
                      CodecCase{"dvvideo", AV_PIX_FMT_YUV411P, 720, 480, "dvc ", "dvvideo", nullptr}),
    [](const auto& tp) { return std::string(tp.param.codecName); });

TEST_F(MovieTest, H264WithReorderedPicturesKeepsPresentationOrder) {
    const Encoded e = Encode("libx264", AV_PIX_FMT_YUV420P, 64, 48, 30);
    ASSERT_EQ(e.packets.size(), 30u);
    auto w = OpenWriter("h264.mov", 25, 2);
    auto d = QT::CreateImageDescription(FourCC("avc1"), u"H.264", 64, 48, 24, 0, {1, 1});
    const auto avcc = AvcC(e.extradata);
    // The samples carry no parameter sets, so a decoder can get them only from this record in the
    // sample description.
    ASSERT_EQ(d->AddDecoderConfiguration(avcc.data(), static_cast<uint32_t>(avcc.size())), 0);
    uint64_t v = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackVideo, 25, 64, 48, d, &v), 0);
    std::vector<uint8_t> flags;
    bool reordered = false;
    for (size_t i = 0; i < e.packets.size(); ++i) {
        const Packet& p = e.packets[i];
        // In the sample dependency table, 0x20 marks a picture that depends on no other and 0x10
        // one that does.
        const uint8_t flag = p.key ? 0x20 : 0x10;
        flags.push_back(flag);
        // Packets arrive in decoding order, so a pts that differs from the index shows that
        // B-frames moved a picture.
        reordered |= p.pts != static_cast<int64_t>(i);
        // Each unit of the picture goes in separately, the later ones appended.
        const auto units = Units(p.bytes);
        ASSERT_FALSE(units.empty());
        for (size_t u = 0; u < units.size(); ++u) {
            std::vector<uint8_t> prefixed;
            // Movie samples use length prefixes where the byte stream had start codes.
            AppendLength(prefixed, units[u], 4);
            // Only the first unit opens a sample. Adding each unit as its own sample would give
            // more than the 30 frames checked below.
            if (u == 0)
                ASSERT_EQ(w->AddSample(v, prefixed.data(), prefixed.size(), 1, 1, 0,
                                       static_cast<uint32_t>(p.pts), flag), 0);
            else
                ASSERT_EQ(w->AppendToLastSample(v, prefixed.data(), prefixed.size()), 0);
        }
    }
    // Without reordering, the checks of presentation order and composition offsets would prove
    // nothing.
    ASSERT_TRUE(reordered) << "the encoder made no B-frames";
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("h264.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "codec_name"), "h264");
    EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "30");
    EXPECT_EQ(DecodeErrors(path), "");
    // Every decoded frame comes out once, in presentation order 0..29.
    const CommandResult frames = RunCommand("ffprobe -v error -select_streams v -show_entries frame=pts -of csv=p=0 '" + path + "'");
    // A number is read only where a run of digits begins, so "12" counts once as 12 and not again
    // as 2; separators and line ends are skipped.
    std::vector<int> pts, expected;
    for (size_t i = 0; i < frames.out.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(frames.out[i])) && (i == 0 || !std::isdigit(static_cast<unsigned char>(frames.out[i - 1]))))
            pts.push_back(std::atoi(frames.out.c_str() + i));
    for (int i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(pts, expected);

    const Movie m = ReadMovie(path);
    const Box stbl = m.Track(0).At("mdia/minf/stbl");
    const Box stss = stbl.Child(FourCC("stss"));
    ASSERT_TRUE(stss);
    std::vector<uint32_t> syncs, expectedSyncs;
    // The sync table has four bytes of version and flags, the entry count, then sample numbers of
    // four bytes each. They count from 1, hence the i + 1 in the expected list.
    for (uint32_t i = 0; i < stss.U32(4); ++i) syncs.push_back(stss.U32(8 + 4 * i));
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == 0x20) expectedSyncs.push_back(static_cast<uint32_t>(i + 1));
    EXPECT_EQ(syncs, expectedSyncs);
    const Box sdtp = stbl.Child(FourCC("sdtp"));
    ASSERT_TRUE(sdtp);
    // After four bytes of version and flags this table holds one byte per sample, so it must equal
    // the flags passed in, in decoding order.
    EXPECT_EQ(std::vector<uint8_t>(sdtp.Payload() + 4, sdtp.Payload() + sdtp.PayloadSize()), flags);
    EXPECT_TRUE(stbl.Child(FourCC("ctts")));
}

}  // namespace
}  // namespace scrivel_test
