/*
 * Loads a movie's video samples into memory as the file stores them and decodes single frames from
 * those bytes on request. Open does the file work: it checks the movie, fills in the SegmentFormat
 * and the decoder settings, and hands out a const object that no longer needs the file. Render
 * builds a new decoder from those saved settings on each call, so frames can be asked for in
 * whatever order. SegmentQualifies compares two formats to decide whether stored samples can be
 * passed on undecoded.
 */
#include "SourceMovie.h"

#include "../platform/LibavTrace.h"

#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/TickTime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace hostsim {

namespace {

// The libav free functions here take the address of a pointer and null it. The deleter's own
// parameter serves for that, as unique_ptr has already given the pointer up.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

const qelmediatypes::PixelFormat kBGRA = qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra"));

// An unknown field order ends up as 0, just like progressive, so an interlaced movie without a
// field tag is compared as a progressive one.
int32_t FieldTypeOf(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return 1;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return 2;
    default:
        return 0;
    }
}

// The bytes "apcn" arrive as 0x6E637061 and become 0x6170636E. The swap undoes itself, which is
// how Render gets the libav tag back from `mCodec`.
uint32_t CodeOfTag(uint32_t tag) {  // a sample description's tag is stored lowest byte first
    return ((tag & 0xFF) << 24) | (((tag >> 8) & 0xFF) << 16) | (((tag >> 16) & 0xFF) << 8) | (tag >> 24);
}

// Which of the stream's samples does not lie wholly inside the file, in words; empty when all do.
std::string CutSample(AVFormatContext* format, const AVStream* video) {
    const int64_t fileSize = avio_size(format->pb);
    const int count = avformat_index_get_entries_count(video);
    // A source that cannot tell its size is not judged here, and a movie without index entries
    // passes the loop; the corrupt flag checked while reading still covers those.
    if (fileSize < 0) return {};
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(video), i);
        // In a file of 1000 bytes, a sample of 100 bytes at 950 ends at 1050 and is reported,
        // while one that ends exactly at 1000 passes. The message counts frames from 1.
        if (entry && (entry->pos < 0 || entry->pos + entry->size > fileSize))
            return "is cut short: frame " + std::to_string(i + 1) + " of " + std::to_string(count) + " ends at byte " +
                   std::to_string(entry->pos + entry->size) + ", past the file's end at " + std::to_string(fileSize);
    }
    return {};
}

// The Y'CbCr matrix of a picture: its own tag, else the stream's, else what readers assume by
// the frame's height (BT.709 for HD, BT.601 for SD).
int MatrixOf(int pictureSpace, int streamSpace, int height) {
    // The picture's tag is tried first. An unspecified or unlisted value falls through to the
    // stream's, and then to the height: 720 lines give BT.709, 576 give BT.601.
    for (const int space : {pictureSpace, streamSpace}) {
        switch (space) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        default: break;
        }
    }
    return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

}  // namespace

// 'apcn' becomes '@', 'p', 'c', 'n'. The first character is lost, so codes that differ only there
// share a format. Copying the bytes keeps this memory order whatever the machine's byte order.
uint32_t CompressedFormatOf(uint32_t code) {
    const uint8_t bytes[4] = {'@', uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    uint32_t format = 0;
    std::memcpy(&format, bytes, 4);
    return format;
}

// Multiplying across keeps this in integers: 40:33 gives 4000 against 3795 and so 2, while 16:15
// gives 1600 against 1725 and so 1. An unknown ratio of 0:1 gives 1 as well.
int32_t DVDisplayAspect(int64_t numerator, int64_t denominator) {
    return denominator > 0 && numerator * 100 >= denominator * 115 ? 2 : 1;
}

// Every field must match exactly, with no tolerance. A field added to SegmentFormat has to be
// added here too, or segments that differ in it would be passed through unconverted.
bool SegmentQualifies(const SegmentFormat& source, const SegmentFormat& target) {
    return source.pixelFormat == target.pixelFormat && source.width == target.width &&
           source.height == target.height && source.frameDuration == target.frameDuration &&
           source.fieldType == target.fieldType && source.depth == target.depth &&
           source.dvAspect == target.dvAspect;
}

std::shared_ptr<const SourceMovie> SourceMovie::Open(const std::string& path, std::string& error) {
    platform_libav::RouteLogToTrace();
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot be read as a movie";
        return nullptr;
    }
    // Ownership starts only here because a failed open leaves nothing to close; from this point
    // each early return closes the file.
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        error = "cannot be read as a movie";
        return nullptr;
    }
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        error = "has no video";
        return nullptr;
    }
    const AVStream* video = format->streams[stream];
    const AVCodecParameters* p = video->codecpar;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(p->codec_id);
    // A codec without a descriptor counts as not intra-only, which leaves the decision to the key
    // flags gathered while reading.
    const bool intraCodec = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        error = "has no frame rate";
        return nullptr;
    }

    auto movie = std::make_shared<SourceMovie>();
    movie->mPath = path;
    movie->mCodec = CodeOfTag(p->codec_tag);
    movie->mCodecID = int32_t(p->codec_id);
    movie->mBitsPerCodedSample = p->bits_per_coded_sample;
    movie->mColorSpace = int32_t(p->color_space);
    movie->mColorRange = int32_t(p->color_range);
    // Copied because the codec parameters go away with the format context, while the movie lives
    // on and Render needs these bytes.
    if (p->extradata && p->extradata_size > 0) movie->mExtradata.assign(p->extradata, p->extradata + p->extradata_size);
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(AVPixelFormat(p->format));
    movie->mHasAlpha = pixels && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA);
    const bool rgb = pixels && (pixels->flags & AV_PIX_FMT_FLAG_RGB);
    SegmentFormat& f = movie->mFormat;
    // CompressedFormatOf would give "@FHD" for both kinds of CineForm, so the two are told apart
    // by pixel format. An unknown pixel format counts as Y'CbCr.
    f.pixelFormat = movie->mCodec == 0x43464844u /* CFHD */
                        ? qelmediatypes::PixelFormatName(rgb ? "@CFH" : "@CFY")
                        : CompressedFormatOf(movie->mCodec);
    f.width = uint32_t(p->width);
    f.height = uint32_t(p->height);
    // Ticks per second times den / num, rounded to the nearest tick: a rate of 30000/1001 gives
    // kTicksPerSecond * 1001 / 30000. av_rescale keeps the product from overflowing.
    f.frameDuration = av_rescale(qelmediatypes::kTicksPerSecond, rate.den, rate.num);
    f.fieldType = FieldTypeOf(p->field_order);
    if (movie->mCodec == 0x726C6520u /* 'rle ' */) f.depth = p->bits_per_coded_sample == 32 ? 32 : 24;
    if (p->codec_id == AV_CODEC_ID_DVVIDEO) {
        // Asked only for DV. Other codecs keep 0, so a differing pixel aspect ratio does not stop
        // their segments from qualifying.
        const AVRational aspect = av_guess_sample_aspect_ratio(format.get(), format->streams[stream], nullptr);
        f.dvAspect = DVDisplayAspect(aspect.num, aspect.den);
    }

    // Every sample the movie lists must lie wholly inside the file: a file cut short would give
    // frames that no reader decodes.
    if (const std::string cut = CutSample(format.get(), video); !cut.empty()) {
        error = cut;
        return nullptr;
    }
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    bool everyFrameKey = true;
    int read = 0;
    while ((read = av_read_frame(format.get(), packet.get())) >= 0) {
        if (packet->stream_index == stream) {
            // Looked at before the sample is stored, so the number of samples so far plus one is
            // this frame's number counted from 1.
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                error = "is cut short: frame " + std::to_string(movie->mSamples.size() + 1) +
                        " does not lie wholly inside the file";
                return nullptr;
            }
            // The bytes must be copied before the unref below releases them. The order of reading
            // becomes the index that Sample and Render take.
            movie->mSamples.emplace_back(packet->data, packet->data + packet->size);
            everyFrameKey = everyFrameKey && (packet->flags & AV_PKT_FLAG_KEY);
        }
        av_packet_unref(packet.get());
    }
    // The loop stops on every negative result, but only AVERROR_EOF means the end was reached.
    // Without this check a read error would pass as a shorter movie.
    if (read != AVERROR_EOF) {
        error = "cannot be read to its end";
        return nullptr;
    }
    // This can be decided only after the last packet. A codec such as H.264 is not intra-only by
    // its descriptor but is accepted when all its frames are key frames; an intra-only codec is
    // accepted whatever its flags say.
    if (!intraCodec && !everyFrameKey) {
        error = "has frames that do not decode by themselves (give an intra-only movie: ProRes, DNx, DV, CineForm, ...)";
        return nullptr;
    }
    // Needed on its own, because with no packets `everyFrameKey` is still true.
    if (movie->mSamples.empty()) {
        error = "has no video frames";
        return nullptr;
    }
    return movie;
}

GV::IVideoFrameRef SourceMovie::Render(int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width,
                                       uint32_t height, const qelmediatypes::PixelAspectRatio& aspect,
                                       Fault* fault) const {
    Fault ignored = Fault::None;
    Fault& why = fault ? *fault : ignored;
    // `why` is set to the reason for the coming stage before that stage runs, so the plain early
    // returns below report the right fault. A new step that can fail must keep to this order.
    why = Fault::Undecodable;
    // Sample uses at(), which would throw for an index out of range; this turns it into an empty
    // result.
    if (index < 0 || index >= FrameCount()) return {};
    const AVCodec* codec = avcodec_find_decoder(AVCodecID(mCodecID));
    if (!codec) return {};
    const std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    decoder->width = int(mFormat.width);
    decoder->height = int(mFormat.height);
    decoder->thread_count = 1;
    decoder->bits_per_coded_sample = mBitsPerCodedSample;  // Animation's pixel depth
    decoder->codec_tag = CodeOfTag(mCodec);  // the ProRes decoder reads its flavour from it
    if (!mExtradata.empty()) {
        // Must come from libav's allocator because the decoder context frees it. The zeroed
        // padding is required, as bitstream readers may read past the end of the data.
        decoder->extradata = static_cast<uint8_t*>(av_mallocz(mExtradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(decoder->extradata, mExtradata.data(), mExtradata.size());
        decoder->extradata_size = int(mExtradata.size());
    }
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};

    const std::vector<uint8_t>& sample = Sample(index);
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // The sample is copied into a libav packet because that carries the padding decoders need,
    // which the vector does not have.
    if (av_new_packet(packet.get(), int(sample.size())) < 0) return {};
    std::memcpy(packet->data, sample.data(), sample.size());
    packet->flags |= AV_PKT_FLAG_KEY;
    const std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0) return {};
    // The null packet starts draining, so a decoder that would hold the picture back for more
    // input gives it up now. Nothing more can be sent afterwards, which suits a decoder used for
    // one frame.
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), picture.get()) < 0) return {};

    why = Fault::NoMemory;
    GV::IVideoFrameRef bgra;
    if (QL::CreateVideoFrame(bgra, kBGRA, width, height, aspect, {}, false, false) < 0) return {};
    why = Fault::Unconvertible;
    QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(bgra);
    // Built from the decoded picture's own size and format rather than from `mFormat`, as the
    // decoder has the last word on both.
    const std::unique_ptr<SwsContext, ScaleFree> scale(
        sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), int(width), int(height),
                       AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scale || !memory) return {};
    // Y'CbCr pictures are turned into RGB with their own matrix and range.
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (pixels && !(pixels->flags & AV_PIX_FMT_FLAG_RGB)) {
        // The picture's range tag wins over the stream's. Only a full-range tag changes the
        // setting; otherwise the scaler's own choice stands.
        const int range = picture->color_range != AVCOL_RANGE_UNSPECIFIED ? picture->color_range : mColorRange;
        const int* matrix = sws_getCoefficients(MatrixOf(picture->colorspace, mColorSpace, picture->height));
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceFull = 0, targetFull = 0, brightness = 0, contrast = 0, saturation = 0;
        // Formats of full range by name (yuvj...) keep what the scaler chose for them.
        if (sws_getColorspaceDetails(scale.get(), &inverse, &sourceFull, &table, &targetFull, &brightness, &contrast,
                                     &saturation) >= 0)
            sws_setColorspaceDetails(scale.get(), matrix, range == AVCOL_RANGE_JPEG ? 1 : sourceFull, table,
                                     targetFull, brightness, contrast, saturation);
    }
    uint8_t* planes[4] = {memory->GetPixelAddress(), nullptr, nullptr, nullptr};
    int strides[4] = {int(memory->GetRowBytes()), 0, 0, 0};
    sws_scale(scale.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
    // A source without alpha is made opaque by setting the fourth byte of each pixel: for x = 2 in
    // the first row that is offset 11. Whether there is alpha was settled in Open from the
    // stream's format.
    if (!mHasAlpha) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) planes[0][int64_t(y) * strides[0] + 4 * x + 3] = 255;
    }
    // The BGRA picture is finished at this point, so the two failures below have to set the fault
    // again themselves.
    why = Fault::None;
    if (format == kBGRA) return bgra;
    GV::IVideoFrameRef frame;
    if (const int32_t made = QL::CreateVideoFrame(frame, format, width, height, aspect, {}, false, false); made < 0) {
        // Unlike the first frame creation, this one tells lack of memory apart from a format that
        // cannot be made.
        why = made == QL::kFrameNoMemory ? Fault::NoMemory : Fault::Unconvertible;
        return {};
    }
    if (QL::VideoFrameManipulators::CopyFrame(bgra, frame, 4, {}) < 0) {
        why = Fault::Unconvertible;
        return {};
    }
    return frame;
}

}  // namespace hostsim
