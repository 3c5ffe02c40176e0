// Movies of every track kind, checked with ffprobe and ffmpeg and, for what they do not show,
// with our own box reader.
#include <cstring>

#include "support/MovieCheck.h"

namespace scrivel_test {
namespace {

// Writes small movies through the writer, closes them with Finish, and reads them back in up to
// three ways: stream values from a probe, decoded samples, and single words of the boxes. Test
// data comes from a seeded generator, so the expected bytes can be kept or made again. Two tables
// drive much of it: the parameter lists run one test per layout or rate, and the PCM table also
// supplies sample formats to later tests by index. Tracks and streams are counted from 0 in the
// order in which they were added.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    // The + 1 keeps a seed of 0 from starting the generator at 0.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// ---- uncompressed video with the row layouts readers expect

struct RawCase {
    const char* code;
    // Goes into the sample description. It gives the bytes per pixel only for "raw "; the other
    // two layouts have sizes of their own in RawFrame.
    int32_t depth;
    const char* codecName;
    // Used twice: as the format the probe must report, and as the output format of the decoder, so
    // that no pixel conversion comes between the written and the decoded values.
    const char* pixFmt;
};

class RawVideoTest : public MovieTest, public ::testing::WithParamInterface<RawCase> {};

// Bytes of one frame: rows packed at the codec's row size (v210 rows: 128 bytes per 48 pixels).
std::vector<uint8_t> RawFrame(const RawCase& c, int32_t width, int32_t height, uint32_t frame) {
    if (std::strcmp(c.code, "v210") == 0) {
        // Rounds up to whole groups of 48 pixels: for a width of 64, (64 + 47) / 48 = 2 groups, so
        // a row takes 256 bytes and includes padding.
        const size_t row = (static_cast<size_t>(width) + 47) / 48 * 128;
        std::vector<uint8_t> bytes(row * static_cast<size_t>(height));
        const uint32_t y = 0x200 + frame, cb = 0x100, cr = 0x300;
        // Four 32-bit words carry six pixels as twelve 10-bit values, lowest bits first, in the
        // order Cb Y Cr, Y Cb Y, Cr Y Cb, Y Cr Y. Luma depends on the frame number, so frames that
        // are swapped or repeated show up.
        const uint32_t words[4] = {cb | y << 10 | cr << 20, y | cb << 10 | y << 20,
                                   cr | y << 10 | cb << 20, y | cr << 10 | y << 20};
        // Repeats the four words over the whole buffer, padding included. The copy keeps the byte
        // order of the host, which matches v210 on a little-endian machine.
        for (size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &words[(i / 4) % 4], 4);
        return bytes;
    }
    // 4:2:2 at 8 bits takes 2 bytes per pixel whatever the depth field says; "raw " takes 24 / 8 =
    // 3 or 32 / 8 = 4.
    const size_t bpp = std::strcmp(c.code, "2vuy") == 0 ? 2 : static_cast<size_t>(c.depth / 8);
    return Pattern(bpp * width * height, frame + 1);
}

TEST_P(RawVideoTest, ReadersDecodeTheFramesAsWritten) {
    const RawCase& c = GetParam();
    constexpr int32_t kWidth = 64, kHeight = 36;
    auto w = OpenWriter("raw.mov", 25);
    // Four characters and a terminating zero, the same array type as the literals given to FourCC
    // elsewhere.
    char code[5] = {};
    std::memcpy(code, c.code, 4);
    const uint64_t v = AddVideoTrack(*w, FourCC(code), kWidth, kHeight, c.depth, 25);
    std::vector<uint8_t> all;
    for (uint32_t f = 0; f < 3; ++f) {
        const auto frame = RawFrame(c, kWidth, kHeight, f);
        ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0), 0);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("raw.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "codec_name"), c.codecName);
    EXPECT_EQ(StreamValue(p, 0, "codec_tag_string"), c.code);
    EXPECT_EQ(StreamValue(p, 0, "width"), "64");
    EXPECT_EQ(StreamValue(p, 0, "height"), "36");
    EXPECT_EQ(StreamValue(p, 0, "pix_fmt"), c.pixFmt);
    EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "3");
    EXPECT_EQ(StreamValue(p, 0, "r_frame_rate"), "25/1");

    const auto decoded = DecodeRaw(path, "0:v:0", std::string("-f rawvideo -pix_fmt ") + c.pixFmt);
    // The packed layouts come back byte for byte. The v210 decoder unpacks into planes of 16-bit
    // values, so there the values are compared and not the bytes.
    if (std::strcmp(c.code, "v210") != 0) {
        EXPECT_EQ(decoded, all);
    } else {  // planar 10-bit: check every value
        ASSERT_EQ(decoded.size(), 3u * kWidth * kHeight * 2 * 2);
        // Bytes of the luma plane: 64 * 36 * 2 = 4608. In 4:2:2 the two chroma planes together are
        // as large, hence a step of plane * 2 from frame to frame.
        const size_t plane = kWidth * kHeight * 2;
        for (uint32_t f = 0; f < 3; ++f) {
            const uint8_t* fr = decoded.data() + f * plane * 2;
            // Joins two bytes, low byte first, into the value at index i, counted in values and
            // not in bytes.
            auto at = [&](size_t i) { return uint32_t(fr[2 * i] | fr[2 * i + 1] << 8); };
            for (size_t i = 0; i < kWidth * kHeight; ++i) ASSERT_EQ(at(i), 0x200 + f) << i;
            // Each chroma plane has half as many values as luma: Cb fills 2304 to 3455 and Cr
            // starts at 2304 * 3 / 2 = 3456.
            for (size_t i = 0; i < kWidth * kHeight / 2; ++i) {
                ASSERT_EQ(at(kWidth * kHeight + i), 0x100u);
                ASSERT_EQ(at(kWidth * kHeight * 3 / 2 + i), 0x300u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RawVideoTest,
                         ::testing::Values(RawCase{"raw ", 24, "rawvideo", "rgb24"},
                                           RawCase{"raw ", 32, "rawvideo", "argb"},
                                           RawCase{"2vuy", 24, "rawvideo", "uyvy422"},
                                           RawCase{"v210", 24, "v210", "yuv422p10le"}));

// ---- the video sample entry's atoms

TEST_F(MovieTest, ImageDescriptionAtomsReachTheFile) {
    auto w = OpenWriter("desc.mov", 30000);
    auto d = QT::CreateImageDescription(FourCC("2vuy"), u"Component Y'CbCr 8-bit 4:2:2", 720, 480,
                                        24, 2, {10, 11});
    // The codes 6, 1 and 6 are primaries, transfer and matrix; the probe below must name them
    // smpte170m, bt709 and smpte170m.
    ASSERT_EQ(d->SetColorTag(6, 1, 6), 0);
    ASSERT_EQ(d->SetCleanAperture(704, 1, 480, 1, 0, 1, 0, 1), 0);
    ASSERT_EQ(d->SetSpatialQuality(1024), 0);
    ASSERT_EQ(d->SetVendor(FourCC("AVID")), 0);
    // The contents repeat the code 'APRG'. All 16 bytes must come back as the payload, so the box
    // header is added in front of them and does not replace their first word.
    const uint8_t aprg[16] = {'A', 'P', 'R', 'G', '0', '0', '0', '1', 0, 0, 0, 2, 0, 0, 0, 0};
    ASSERT_EQ(d->AddExtension(FourCC("APRG"), aprg, sizeof aprg), 0);
    ASSERT_EQ(d->SetDataFormat(FourCC("yuvs")), 0);
    ASSERT_EQ(d->SetDataFormat(FourCC("2vuy")), 0);  // the last call wins
    uint64_t v = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackVideo, 30000, 720, 480, d, &v), 0);
    const auto frame = Pattern(720 * 480 * 2, 1);
    ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1001, 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("desc.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "codec_tag_string"), "2vuy");
    EXPECT_EQ(StreamValue(p, 0, "sample_aspect_ratio"), "10:11");
    EXPECT_EQ(StreamValue(p, 0, "field_order"), "bb");
    EXPECT_EQ(StreamValue(p, 0, "color_primaries"), "smpte170m");
    EXPECT_EQ(StreamValue(p, 0, "color_transfer"), "bt709");
    EXPECT_EQ(StreamValue(p, 0, "color_space"), "smpte170m");
    EXPECT_EQ(DecodeErrors(path), "");

    const Movie m = ReadMovie(path);
    // Found under '2vuy' only if the second SetDataFormat call replaced the first.
    const Box entry = m.Track(0).At("mdia/minf/stbl/stsd/2vuy");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry.U32(12), FourCC("AVID"));  // vendor
    EXPECT_EQ(entry.U32(20), 1024u);           // spatial quality
    EXPECT_EQ(entry.Payload()[42], 28);        // compressor name length
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Payload() + 43), 28),
              "Component Y'CbCr 8-bit 4:2:2");
    // The compressor name takes 32 bytes from offset 42, a length byte and the text; depth and
    // colour table id follow with 2 bytes each, which gives 42 + 32 + 4 = 78. The search for child
    // boxes has to start behind that.
    const size_t kVisualEntry = 78;  // fixed part of a visual sample entry after its header
    const Box clap = entry.Child(FourCC("clap"), 0, kVisualEntry);
    ASSERT_TRUE(clap);
    // Four fractions, each a numerator and a denominator: width, height, horizontal offset and
    // vertical offset, in the order of the SetCleanAperture call.
    const uint32_t expected[8] = {704, 1, 480, 1, 0, 1, 0, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(clap.U32(4 * i), expected[i]);
    const Box ext = entry.Child(FourCC("APRG"), 0, kVisualEntry);
    ASSERT_TRUE(ext);
    EXPECT_EQ(std::vector<uint8_t>(ext.Payload(), ext.Payload() + ext.PayloadSize()),
              std::vector<uint8_t>(aprg, aprg + 16));
}

// ---- PCM sound

struct PcmCase {
    int32_t type;
    const char* tag;
    const char* codecName;
    // The raw output format for ffmpeg. It has the same width and byte order as the track, so
    // decoded bytes can be compared with the written ones directly.
    const char* rawFormat;
    uint32_t bytesPerSample;
};

// The order matters: later tests take entries 2, 3 and 5 for 16-bit, 24-bit and float
// little-endian data, and the sample check on Track(2) counts on entry 2 being 16-bit.
const PcmCase kPcmCases[] = {
    {QT::kSoundUInt8, "raw ", "pcm_u8", "u8", 1},
    {QT::kSoundSInt8, "twos", "pcm_s8", "s8", 1},
    {QT::kSoundSInt16LE, "sowt", "pcm_s16le", "s16le", 2},
    {QT::kSoundSInt24LE, "lpcm", "pcm_s24le", "s24le", 3},
    {QT::kSoundSInt32LE, "lpcm", "pcm_s32le", "s32le", 4},
    {QT::kSoundFloat32LE, "lpcm", "pcm_f32le", "f32le", 4},
    {QT::kSoundSInt16BE, "twos", "pcm_s16be", "s16be", 2},
    {QT::kSoundSInt24BE, "lpcm", "pcm_s24be", "s24be", 3},
    {QT::kSoundSInt32BE, "lpcm", "pcm_s32be", "s32be", 4},
    {QT::kSoundFloat32BE, "lpcm", "pcm_f32be", "f32be", 4},
};

// Float samples that are finite, so a decoder passes them through unchanged.
std::vector<uint8_t> PcmBytes(const PcmCase& c, size_t frames, uint32_t channels, uint32_t seed) {
    std::vector<uint8_t> bytes = Pattern(frames * channels * c.bytesPerSample, seed);
    if (c.type == QT::kSoundFloat32LE || c.type == QT::kSoundFloat32BE) {
        // The byte with the sign and the upper exponent bits is the last one in little-endian
        // order and the first in big-endian order.
        const size_t exponent = c.type == QT::kSoundFloat32LE ? 3 : 0;
        // 0x3E gives a positive number from 0.125 up to just under 0.5, whatever the other three
        // bytes are. Plain pattern bytes could form a NaN or an infinity.
        for (size_t i = 0; i < bytes.size(); i += 4) bytes[i + exponent] = 0x3E;  // |x| < 0.5
    }
    return bytes;
}

TEST_F(MovieTest, EverySampleTypeIsReadAndDecodedAsWritten) {
    auto w = OpenWriter("pcm.mov", 48000, 4);
    std::vector<uint64_t> tracks;
    for (const PcmCase& c : kPcmCases) tracks.push_back(AddSoundTrack(*w, c.type, 2, 48000, {1, 2}));
    std::vector<std::vector<uint8_t>> written(tracks.size());
    for (uint32_t chunk = 0; chunk < 3; ++chunk) {
        for (size_t i = 0; i < tracks.size(); ++i) {
            // The factor 16 exceeds the number of tracks, so no two buffers share a seed: track 9
            // of the first chunk uses 9, track 0 of the second uses 16. A chunk read from the
            // wrong track or place would not compare equal.
            const auto bytes = PcmBytes(kPcmCases[i], 1000, 2, chunk * 16 + static_cast<uint32_t>(i));
            ASSERT_EQ(w->AddSample(tracks[i], bytes.data(), bytes.size(), 1000, 1, 0, 0, 0), 0);
            written[i].insert(written[i].end(), bytes.begin(), bytes.end());
        }
    }
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("pcm.mov");
    const Probe p = ProbeMovie(path);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const PcmCase& c = kPcmCases[i];
        SCOPED_TRACE(c.codecName);
        const int s = static_cast<int>(i);
        EXPECT_EQ(StreamValue(p, s, "codec_name"), c.codecName);
        EXPECT_EQ(StreamValue(p, s, "codec_tag_string"), c.tag);
        EXPECT_EQ(StreamValue(p, s, "channels"), "2");
        EXPECT_EQ(StreamValue(p, s, "channel_layout"), "stereo");
        EXPECT_EQ(StreamValue(p, s, "sample_rate"), "48000");
        EXPECT_EQ(StreamValue(p, s, "duration_ts"), "3000");
        const auto decoded = DecodeRaw(path, "0:a:" + std::to_string(i), std::string("-f ") + c.rawFormat);
        EXPECT_EQ(decoded, written[i]);
    }
    // One chunk per call, one QuickTime sample per sample frame.
    const Movie m = ReadMovie(path);
    const Samples s = ExpandSamples(m.Track(2));
    EXPECT_EQ(s.sizes.size(), 3000u);
    EXPECT_EQ(s.samplesPerChunk, (std::vector<uint32_t>{1000, 1000, 1000}));
    // Two channels of 2 bytes: a sample here is a whole sample frame, not a single channel value.
    EXPECT_EQ(s.sizes[0], 4u);
}

TEST_F(MovieTest, ChannelLayoutsAndHighRatesAreRead) {
    auto w = OpenWriter("layouts.mov", 96000);
    const uint64_t surround = AddSoundTrack(*w, QT::kSoundSInt24LE, 6, 48000, {1, 2, 3, 4, 5, 6});
    const uint64_t discrete = AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2}, true);
    const uint64_t high = AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 96000, {1, 2});
    const uint64_t mono = AddSoundTrack(*w, QT::kSoundFloat32LE, 1, 44100, {3});
    // Each buffer lasts 10 ms at the rate of its own track: 480 at 48000, 960 at 96000 and 441 at
    // 44100.
    const auto a = PcmBytes(kPcmCases[3], 480, 6, 1);
    const auto b = PcmBytes(kPcmCases[2], 480, 2, 2);
    const auto c = PcmBytes(kPcmCases[2], 960, 2, 3);
    const auto d = PcmBytes(kPcmCases[5], 441, 1, 4);
    ASSERT_EQ(w->AddSample(surround, a.data(), a.size(), 480, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(discrete, b.data(), b.size(), 480, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(high, c.data(), c.size(), 960, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(mono, d.data(), d.size(), 441, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("layouts.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "channels"), "6");
    // Compares only the start, because ffprobe can add a suffix to the name, as in "5.1(side)".
    EXPECT_EQ(StreamValue(p, 0, "channel_layout").substr(0, 3), "5.1");
    EXPECT_EQ(StreamValue(p, 1, "channels"), "2");
    EXPECT_NE(StreamValue(p, 1, "channel_layout"), "stereo");  // discrete, not a stereo pair
    EXPECT_EQ(StreamValue(p, 2, "sample_rate"), "96000");
    // The same 16-bit type has the tag "sowt" at 48000 Hz in the table above. The classic sound
    // entry stores its rate as 16.16 fixed point, which cannot hold 96000.
    EXPECT_EQ(StreamValue(p, 2, "codec_tag_string"), "lpcm");
    EXPECT_EQ(StreamValue(p, 3, "channel_layout"), "mono");
    EXPECT_EQ(StreamValue(p, 3, "sample_rate"), "44100");
    EXPECT_EQ(DecodeRaw(path, "0:a:0", "-f s24le"), a);
    EXPECT_EQ(DecodeRaw(path, "0:a:2", "-f s16le"), c);
    // 96000 is the movie timescale; 441 samples at 44100 Hz are 960 units of it.
    EXPECT_EQ(p.at("format.duration"), "0.010000");
}

// ---- timecode

struct TimecodeCase {
    int32_t timescale, frameDuration, fps;
    // Units per second of both the video and the timecode track, and of the movie. It may differ
    // from the timescale inside the timecode description.
    uint32_t trackTimescale;
};

class TimecodeTest : public MovieTest, public ::testing::WithParamInterface<TimecodeCase> {};

TEST_P(TimecodeTest, ReadAsMidnight) {
    const TimecodeCase& c = GetParam();
    auto w = OpenWriter("tc.mov", c.trackTimescale);
    const uint64_t v = AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, c.trackTimescale);
    uint64_t tc = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackTimecode, c.trackTimescale, 0, 0,
                          QT::CreateTimecodeDescription(c.timescale, c.frameDuration, c.fps, false), &tc),
              0);
    ASSERT_EQ(w->AddTrackReference(v, tc, QT::kReferenceTimecode), 0);
    const auto frame = Pattern(16 * 16 * 2, 1);
    // One frame in track units, rounded down: 24000 * 1001 / 24000 = 1001, but 48000 * 100 / 2997
    // = 1601, with the fraction dropped. The checks use the rounded value throughout.
    const int64_t frameLength = int64_t(c.trackTimescale) * c.frameDuration / c.timescale;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, frameLength, 0, 0, 0), 0);
    const uint8_t zero[4] = {};
    ASSERT_EQ(w->GetDuration(), 2 * frameLength);
    // One timecode sample covers the whole movie. The video has to be written first, because the
    // sample takes its length from the duration reached so far. The four zero bytes are frame
    // number 0, hence 00:00:00:00.
    ASSERT_EQ(w->AddSample(tc, zero, 4, 1, w->GetDuration(), 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("tc.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "tags.timecode"), "00:00:00:00");
    EXPECT_EQ(StreamValue(p, 1, "codec_tag_string"), "tmcd");
    EXPECT_EQ(StreamValue(p, 1, "tags.timecode"), "00:00:00:00");
    EXPECT_EQ(DecodeErrors(path), "");
    const Movie m = ReadMovie(path);
    const Box entry = m.Track(1).At("mdia/minf/stbl/stsd/tmcd");
    ASSERT_TRUE(entry);
    // The description keeps its own rate, not that of the track: the last case must give 2997 here
    // although the track runs at 48000.
    EXPECT_EQ(entry.U32(16), uint32_t(c.timescale));
    EXPECT_EQ(entry.U32(20), uint32_t(c.frameDuration));
    EXPECT_EQ(entry.Payload()[24], c.fps);
    EXPECT_EQ(entry.U32(12) & 1, 0u);  // never drop frame
}

INSTANTIATE_TEST_SUITE_P(Rates, TimecodeTest,
                         ::testing::Values(TimecodeCase{25, 1, 25, 25}, TimecodeCase{24, 1, 24, 24},
                                           TimecodeCase{24000, 1001, 24, 24000},
                                           TimecodeCase{30000, 1001, 30, 30000},
                                           TimecodeCase{60000, 1001, 60, 60000},
                                           TimecodeCase{2997, 100, 30, 2997},
                                           TimecodeCase{2997, 100, 30, 48000}));

TEST_F(MovieTest, TimecodeSampleOfNoDurationIsAccepted) {
    auto w = OpenWriter("empty.mov", 25);
    uint64_t tc = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackTimecode, 25, 0, 0, QT::CreateTimecodeDescription(25, 1, 25, false), &tc), 0);
    const uint8_t zero[4] = {};
    // With nothing written yet the movie has no length, so the timecode sample below gets a
    // duration of 0. The writer must take it and still finish a file that the probe can read.
    EXPECT_EQ(w->GetDuration(), 0);
    ASSERT_EQ(w->AddSample(tc, zero, 4, 1, w->GetDuration(), 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);
    const Probe p = ProbeMovie(PathOf("empty.mov"));
    EXPECT_EQ(StreamValue(p, 0, "codec_tag_string"), "tmcd");
}

// ---- chapters, captions, start offsets and user data

TEST_F(MovieTest, ChapterTrackGivesNamedChaptersAfterItsStartOffset) {
    auto w = OpenWriter("chapters.mov", 25);
    const uint64_t v = AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 25);
    uint64_t chapters = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackText, 25, 0, 0, QT::CreateTextDescription(), &chapters), 0);
    // 13 is the length of the text without its terminating zero, and the 'name' box must later
    // hold exactly these characters.
    ASSERT_EQ(w->SetTrackUserData(chapters, FourCC("name"), "Chapter Track", 13), 0);
    ASSERT_EQ(w->AddTrackReference(v, chapters, QT::kReferenceChapter), 0);
    const auto frame = Pattern(16 * 16 * 2, 1);
    // 250 frames at 25 per second are 10 seconds, the same as the offset of 50 plus the chapters
    // of 50, 100 and 50.
    for (int i = 0; i < 250; ++i) ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddTextSample(chapters, u"Opening", 50), 0);
    ASSERT_EQ(w->AddTextSample(chapters, u"Caf\u00e9 scene", 100), 0);
    ASSERT_EQ(w->AddTextSample(chapters, u"End", 50), 0);
    // Set after the samples were added, and it still moves the whole track: 50 / 25 = 2 s for the
    // first chapter, then 2 + 2 = 4 s and 4 + 4 = 8 s.
    ASSERT_EQ(w->SetTrackStartOffset(chapters, 50), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("chapters.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "Opening");
    EXPECT_EQ(p.at("chapters.chapter.1.tags.title"), "Caf\xc3\xa9 scene");
    EXPECT_EQ(p.at("chapters.chapter.2.tags.title"), "End");
    EXPECT_EQ(p.at("chapters.chapter.0.start_time"), "2.000000");
    EXPECT_EQ(p.at("chapters.chapter.1.start_time"), "4.000000");
    EXPECT_EQ(p.at("chapters.chapter.2.start_time"), "8.000000");
    EXPECT_EQ(DecodeErrors(path), "");

    const Movie m = ReadMovie(path);
    const Box text = m.Track(1);
    EXPECT_EQ(text.Child(FourCC("tkhd")).U32(0) & 1, 0u);  // not enabled
    const Box name = text.At("udta/name");
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Payload()), name.PayloadSize()), "Chapter Track");
    // Track ids count from 1, so the second track has id 2 while Track() finds it at index 1. The
    // reference box has no version word; its first word is already an id.
    EXPECT_EQ(m.Track(0).At("tref/chap").U32(0), 2u);
}

TEST_F(MovieTest, CaptionTrackIsEia608AndStartsAfterItsOffset) {
    auto w = OpenWriter("cc.mov", 25);
    const uint64_t v = AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 25);
    uint64_t cc = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackClosedCaption, 25, 16, 16, QT::CreateClosedCaptionDescription(), &cc), 0);
    const auto frame = Pattern(16 * 16 * 2, 1);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0), 0);
    // Two boxes in one sample, each with 4 bytes of size, 4 of type and 2 of data, which makes 10
    // and 10.
    const uint8_t sample[20] = {0, 0, 0, 10, 'c', 'd', 'a', 't', 0x94, 0x20,
                                0, 0, 0, 10, 'c', 'd', 't', '2', 0x80, 0x80};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(w->AddSample(cc, sample, 20, 1, 10, 0, 0, 0), 0);
    ASSERT_EQ(w->SetTrackStartOffset(cc, 10), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("cc.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 1, "codec_name"), "eia_608");
    EXPECT_EQ(StreamValue(p, 1, "codec_tag_string"), "c608");
    EXPECT_EQ(StreamValue(p, 1, "nb_frames"), "3");
    EXPECT_EQ(DecodeErrors(path), "");

    // An empty edit of 10, then the 30 units of media.
    const Movie m = ReadMovie(path);
    // After the version word and the count, each entry takes 12 bytes: duration, media time and
    // rate. The second entry therefore starts at 20. A media time of -1, read as 0xFFFFFFFF, marks
    // an empty edit.
    const Box elst = m.Track(1).At("edts/elst");
    ASSERT_TRUE(elst);
    EXPECT_EQ(elst.U32(4), 2u);
    EXPECT_EQ(elst.U32(8), 10u);
    EXPECT_EQ(elst.U32(12), 0xFFFFFFFFu);
    EXPECT_EQ(elst.U32(20), 30u);
    EXPECT_EQ(elst.U32(24), 0u);
}

TEST_F(MovieTest, DurationSpansTracksOfMixedTimescales) {
    auto w = OpenWriter("mixed.mov", 30000);
    const uint64_t v = AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 30000);
    const uint64_t a = AddSoundTrack(*w, QT::kSoundSInt16LE, 2, 48000, {1, 2});
    const auto frame = Pattern(16 * 16 * 2, 1);
    ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1001, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 2002, 0, 0, 0), 0);  // a repeat: twice as long
    // In movie units: 1001 + 2002 = 3003.
    EXPECT_EQ(w->GetDuration(), 3003);
    const auto audio = PcmBytes(kPcmCases[2], 4800, 2, 1);
    ASSERT_EQ(w->AddSample(a, audio.data(), audio.size(), 4800, 1, 0, 0, 0), 0);
    // The result is the end of the longest track, not a sum, so the shorter sound leaves it
    // unchanged.
    EXPECT_EQ(w->GetDuration(), 3003);  // 0.1 s of audio = exactly 3000
    // The offset is in the track timescale: 2400 at 48000 Hz are 1500 units of the movie.
    ASSERT_EQ(w->SetTrackStartOffset(a, 2400), 0);
    // The sound now ends at 1500 + 3000 = 4500 and passes the video, so the offset counts towards
    // the duration.
    EXPECT_EQ(w->GetDuration(), 4500);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("mixed.mov");
    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "2");
    EXPECT_EQ(StreamValue(p, 0, "duration_ts"), "3003");
    EXPECT_EQ(StreamValue(p, 1, "start_time"), "0.050000");
    EXPECT_EQ(p.at("format.duration"), "0.150000");
    EXPECT_EQ(DecodeErrors(path), "");
    const Movie m = ReadMovie(path);
    EXPECT_EQ(m.Root().Child(FourCC("mvhd")).U32(16), 4500u);
    // The entries are pairs of sample count and duration. The two frames differ in length and need
    // one entry each, with the durations at 12 and 20.
    const Box stts = m.Track(0).At("mdia/minf/stbl/stts");
    EXPECT_EQ(stts.U32(4), 2u);
    EXPECT_EQ(stts.U32(12), 1001u);
    EXPECT_EQ(stts.U32(20), 2002u);
}

TEST_F(MovieTest, MovieUserDataItemsAreWrappedWithTheirCodes) {
    auto w = OpenWriter("udta.mov", 25);
    const uint64_t v = AddVideoTrack(*w, FourCC("2vuy"), 16, 16, 24, 25);
    const auto frame = Pattern(16 * 16 * 2, 1);
    ASSERT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0), 0);
    // The data starts with its own 'FIEL' text. It must survive in the payload, next to the same
    // code in the box header.
    const uint8_t fiel[18] = {'F', 'I', 'E', 'L', 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t alfa[10] = {1, 1};
    ASSERT_EQ(w->AddMovieUserData(FourCC("ALFA"), alfa, sizeof alfa), 0);
    ASSERT_EQ(w->AddMovieUserData(FourCC("FIEL"), fiel, sizeof fiel), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("udta.mov");
    EXPECT_EQ(DecodeErrors(path), "");
    const Movie m = ReadMovie(path);
    const Box udta = m.Root().Child(FourCC("udta"));
    const auto items = udta.Children();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, FourCC("ALFA"));
    // 10 bytes of data and 8 of header.
    EXPECT_EQ(items[0].size, 18u);
    EXPECT_EQ(items[1].type, FourCC("FIEL"));
    EXPECT_EQ(std::vector<uint8_t>(items[1].Payload(), items[1].Payload() + 18),
              std::vector<uint8_t>(fiel, fiel + 18));
}

}  // namespace
}  // namespace scrivel_test
