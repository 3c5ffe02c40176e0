// H.264 exports through the loaded module and the main command, read by ffprobe, ffmpeg and
// GStreamer: the profile, level, frames, duration and field order asked for, pictures close to
// the host's pattern in presentation order, the bitrate asked for, and tracks in step.
#include "ExportColorSpace.h"
#include "KMX/KMX.h"
#include "Pallant/H264Codec.h"
#include "support/ExportCompressorCheck.h"
#include "support/MovieCheck.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using scrivel_test::StreamValue;

// Ticks in one frame, on a clock of 254016000000 ticks a second: k25 × 25 gives exactly that, and
// k2997 is 1001/30000 of it. Both rates are therefore whole numbers, and 30 frames last 1.200000 s
// or 1.001000 s with no rounding.
constexpr int64_t k25 = 10160640000, k2997 = 8475667200;

// The tests fill this by position, so the order of the fields matters: {3, 30, 2, 2, 3, 12} is
// profile 3, level 3.0, variable bitrate, 2 and 3 Mbit/s, and a key frame every 12 frames. Levels
// are ten times their usual number, so 41 means 4.1. Encoding 0 is constant and 2 is variable
// bitrate.
struct H264Settings {
    int32_t profile = 3, level = 41, encoding = 2;
    double target = 4, max = 6;
    int32_t keyframes = 0;  // 0: the encoder's own interval
};

// Must run before the export starts, as the plug-in takes its settings from the host's parameters.
// Every value is written, so a test that leaves a field out still stores that field's default from
// H264Settings.
void StoreSettings(hostsim::Host& host, const H264Settings& h) {
    hostsim::ParamStore& p = host.Params();
    p.SetInt("CRVNVideoMPEGProfile", h.profile);
    p.SetInt("CRVNVideoMPEGProfileLevel", h.level);
    p.SetInt("CRVNVideoBitrateEncoding", h.encoding);
    p.SetDouble("CRVNVideoTargetBitrate", h.target);
    p.SetDouble("CRVNVideoMaxBitrate", h.max);
    // The key-frame interval is an optional parameter, a number plus an enabled flag, so it needs
    // a whole record. With 0 the record is still stored, but with the flag off, which leaves the
    // interval to the encoder.
    ParamValueRecord r{};
    std::memcpy(r.value, &h.keyframes, sizeof h.keyframes);
    r.optionalEnabled = h.keyframes > 0 ? 1 : 0;
    p.Set("CRVNKeyframeEvery", r);
}

// The length-prefixed units of one sample; empty when the lengths do not add up to its size.
std::vector<std::vector<uint8_t>> Units(const std::vector<uint8_t>& sample) {
    // Walks the sample as a four-byte big-endian length followed by that many bytes. For example,
    // 00 00 00 02 09 10 gives the one unit {09, 10} and ends at p = 6. The loop finishes normally
    // only when the last unit ends exactly at the end of the sample.
    std::vector<std::vector<uint8_t>> units;
    for (size_t p = 0; p < sample.size();) {
        // Fewer than four bytes left cannot hold a length. Checking this first also keeps the
        // subtraction of p + 4 two lines down from wrapping round.
        if (sample.size() - p < 4) return {};
        const size_t n = (size_t(sample[p]) << 24) | (size_t(sample[p + 1]) << 16) | (size_t(sample[p + 2]) << 8) |
                         sample[p + 3];
        // A zero length is refused too, so every unit returned has at least one byte and callers
        // may read unit[0] unchecked. Units already collected are dropped, so a damaged sample
        // cannot pass as a shorter good one.
        if (n == 0 || n > sample.size() - p - 4) return {};
        units.emplace_back(sample.begin() + long(p) + 4, sample.begin() + long(p + 4 + n));
        p += 4 + n;
    }
    return units;
}

// The SEI messages of a sample's SEI units, by payload type.
std::map<int, std::vector<uint8_t>> SeiMessages(const std::vector<std::vector<uint8_t>>& units) {
    // Keyed by payload type, so if a type occurs twice in the sample the last message replaces the
    // earlier one.
    std::map<int, std::vector<uint8_t>> messages;
    for (const auto& unit : units) {
        // The low five bits of a unit's first byte are its type, and 6 is SEI. The byte loop below
        // starts at 1 to leave this header byte out.
        if ((unit[0] & 0x1f) != 6) continue;
        std::vector<uint8_t> rbsp;  // without the emulation-prevention bytes
        int zeros = 0;
        for (size_t i = 1; i < unit.size(); ++i) {
            // H.264 inserts a 3 after two zero bytes so that the data cannot imitate a start code.
            // The luminances 40000000 and 5 are stored as 02 62 5A 00 00 03 00 00 05; dropping the
            // 03 gives back the eight real bytes. Left in, it would shift everything after it and
            // the payload size would no longer fit.
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            rbsp.push_back(unit[i]);
            // Counts zeros in the output, not in the stored bytes. The count starts again after a
            // dropped 3, so a long run of zeros with several inserted bytes is restored correctly.
            zeros = unit[i] == 0 ? zeros + 1 : 0;
        }
        for (size_t p = 0; p + 1 < rbsp.size();) {  // the last byte holds the trailing bits
            // Type and size are each coded as any number of FF bytes worth 255 plus one final
            // byte, so FF 05 is 260. Each read checks the end of the data first, since the bytes
            // may stop in the middle of a number.
            size_t type = 0, size = 0;
            while (p < rbsp.size() && rbsp[p] == 0xff) type += 255, ++p;
            if (p < rbsp.size()) type += rbsp[p++];
            while (p < rbsp.size() && rbsp[p] == 0xff) size += 255, ++p;
            if (p < rbsp.size()) size += rbsp[p++];
            // A size larger than what remains ends this unit and keeps the messages already read.
            // Without the check, assign would read past the end of rbsp.
            if (size > rbsp.size() - p) break;
            messages[int(type)].assign(rbsp.begin() + long(p), rbsp.begin() + long(p + size));
            p += size;
        }
    }
    return messages;
}

// Writes the low `width` bytes of each value, highest first, so {800, 150} becomes 03 20 00 96 at
// the default width of 2. Bits above the width are dropped, so 32-bit fields such as luminances
// need a width of 4.
std::vector<uint8_t> BigEndian(std::initializer_list<uint32_t> values, size_t width = 2) {
    std::vector<uint8_t> bytes;
    for (const uint32_t v : values)
        for (size_t i = width; i-- > 0;) bytes.push_back(uint8_t(v >> (8 * i)));
    return bytes;
}

// The video track's 'nclc' colour tag: primaries, transfer and matrix; empty without one.
std::vector<uint16_t> ColourTag(const scrivel_test::Movie& movie) {
    // The entries of 'stsd' start after eight bytes of version, flags and entry count. Within a
    // video entry, child boxes start after 78 bytes of fixed fields, hence the offset passed when
    // looking for 'colr'.
    const std::vector<scrivel_test::Box> entries = movie.Track(0).At("mdia/minf/stbl/stsd").Children(8);
    if (entries.empty()) return {};
    const scrivel_test::Box colr = entries[0].Child(scrivel_test::FourCC("colr"), 0, 78);
    // A 'colr' box of another kind counts as no tag. The resulting empty vector then fails the
    // comparison with the three expected codes.
    if (!colr || colr.U32(0) != scrivel_test::FourCC("nclc")) return {};
    return {colr.U16(4), colr.U16(6), colr.U16(8)};
}

// Tests that expect a successful export and need only the usual settings go through Export. Those
// that expect a refusal, or change more of the host's parameters, build the host and plug-in
// themselves.
class H264ExportTest : public scrivel_test::MovieTest {
protected:
    // Exports through the module; the probe of the movie.
    scrivel_test::Probe Export(const std::string& name, const moduletest::VideoExport& v, const H264Settings& h,
                               int32_t fieldType = 0, int32_t grain = 0) {
        // A new host and module for each export, so parameters and messages do not carry over
        // between cases. The host is declared first and so is destroyed last, after the plug-in
        // that uses it.
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        StoreSettings(host, h);
        host.Params().SetInt("CRVNVideoFieldType", fieldType);
        host.Export().renderScript.grain = grain;
        const std::string path = PathOf(name);
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failed export the probe still runs, and the caller's checks fail as well.
        EXPECT_EQ(moduletest::ExportVideo(host, plugin, v, path), 0);
        // Each frame buffer the export took must have been given back by the time it returns.
        EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
        return scrivel_test::ProbeMovie(path);
    }
};

TEST_F(H264ExportTest, EachProfileLevelAndFieldOrderIsReadAsAskedAndDecodesToThePattern) {
    struct Case {
        const char* name;
        int32_t profile, level, fieldType;
        uint32_t width, height;
        int64_t frameDuration;
        int32_t aspectNum, aspectDen;
        const char *profileName, *fieldOrder, *pixelFormat, *duration;
    };
    // Each row changes several settings at once. Field type 0 is progressive, 1 upper field first
    // ("tt") and 2 lower field first ("bb"). Profile 4 also makes the pictures 10-bit, which shows
    // in the pixel format. An aspect of 0 means that the pixel aspect is not checked.
    const Case cases[] = {
        {"high", 3, 30, 0, 320, 240, k25, 0, 0, "High", "progressive", "yuv420p", "1.200000"},
        {"main", 1, 31, 1, 720, 480, k2997, 0, 0, "Main", "tt", "yuv420p", "1.001000"},
        {"baseline", 0, 21, 0, 352, 288, k25, 0, 0, "Constrained Baseline", "progressive", "yuv420p", "1.200000"},
        {"high10", 4, 40, 2, 320, 240, k25, 2, 1, "High 10", "bb", "yuv420p10le", "1.200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int32_t frames = 30;
        const std::string path = PathOf(std::string(c.name) + ".mov");
        const scrivel_test::Probe probe =
            Export(std::string(c.name) + ".mov",
                   {FourCC("avc1"), c.width, c.height, c.frameDuration, frames, -1, c.aspectNum, c.aspectDen},
                   {c.profile, c.level, 2, 4, 6}, c.fieldType);
        EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "h264");
        EXPECT_EQ(StreamValue(probe, 0, "codec_tag_string"), "avc1");
        EXPECT_EQ(StreamValue(probe, 0, "profile"), c.profileName);
        EXPECT_EQ(StreamValue(probe, 0, "level"), std::to_string(c.level));
        EXPECT_EQ(StreamValue(probe, 0, "pix_fmt"), c.pixelFormat);
        EXPECT_EQ(StreamValue(probe, 0, "nb_frames"), std::to_string(frames));
        EXPECT_EQ(StreamValue(probe, 0, "duration"), c.duration);
        EXPECT_EQ(StreamValue(probe, 0, "field_order"), c.fieldOrder);
        if (c.aspectNum != 0) {
            EXPECT_EQ(StreamValue(probe, 0, "sample_aspect_ratio"),
                      std::to_string(c.aspectNum) + ":" + std::to_string(c.aspectDen));
        }
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
        const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt bgra");
        const size_t frameBytes = size_t(c.width) * c.height * 4;
        // Has to stop the test when it fails, because the loop below indexes into the buffer by
        // frame. At 320x240 a frame is 307200 bytes, so 30 frames must give 9216000.
        ASSERT_EQ(bgra.size(), frameBytes * frames);
        // The pattern depends on the frame number, so a picture that decodes well but in the wrong
        // place fails as well as a damaged one. 30 is the lowest PSNR accepted, in dB.
        for (int32_t i = 0; i < frames; ++i)
            EXPECT_GE(testsupport::PatternPSNR(bgra.data() + frameBytes * size_t(i), c.width, c.height, i), 30)
                << "frame " << i;
        // A second, independent reader: a movie that ffmpeg tolerates may still stop GStreamer's
        // demuxer or decoder. The pictures are thrown away, and the exit status decides.
        const auto gst = scrivel_test::RunCommand("gst-launch-1.0 -q filesrc location='" + path +
                                                  "' ! qtdemux ! decodebin ! fakesink 2>&1");
        EXPECT_EQ(gst.status, 0) << gst.out;
    }
}

// B-pictures are written in decode order with composition offsets that show them in
// presentation order; each sample's dependency flags say what its picture is.
TEST_F(H264ExportTest, BPicturesComeOutInPresentationOrder) {
    constexpr int32_t kFrames = 40;
    const std::string path = PathOf("bframes.mov");
    Export("bframes.mov", {FourCC("avc1"), 320, 240, k25, kFrames}, {3, 30, 2, 2, 3, 12});
    const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
    const scrivel_test::Box stbl = movie.Track(0).At("mdia/minf/stbl");
    ASSERT_TRUE(stbl);
    // Without this box a player takes the decode times as presentation times, and reordered
    // pictures would be shown in the order they are stored.
    EXPECT_TRUE(stbl.Child(scrivel_test::FourCC("ctts"))) << "composition offsets";
    const scrivel_test::Box sdtp = stbl.Child(scrivel_test::FourCC("sdtp"));
    const scrivel_test::Box stss = stbl.Child(scrivel_test::FourCC("stss"));
    ASSERT_TRUE(sdtp);
    ASSERT_TRUE(stss);
    std::vector<uint32_t> syncSamples;
    // The box holds four bytes of version and flags, a count, then sample numbers that start at 1.
    // Taking 1 away makes them match the index i used below.
    for (uint32_t i = 0; i < stss.U32(4); ++i) syncSamples.push_back(stss.U32(8 + 4 * i) - 1);

    const scrivel_test::Samples samples = scrivel_test::ExpandSamples(movie.Track(0));
    ASSERT_EQ(samples.sizes.size(), size_t(kFrames));
    int disposable = 0;
    for (size_t i = 0; i < samples.sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto units = Units(scrivel_test::ReadFile(path, samples.offsets[i], samples.sizes[i]));
        ASSERT_FALSE(units.empty()) << "every byte is in a length-prefixed unit";
        // A sample may begin with units that are not picture data, such as parameter sets or SEI,
        // so the first slice is searched for. Type 5 is a slice of an IDR picture and type 1 of
        // any other.
        const auto slice = std::find_if(units.begin(), units.end(), [](const auto& u) {
            return (u[0] & 0x1f) == 1 || (u[0] & 0x1f) == 5;
        });
        ASSERT_NE(slice, units.end());
        // Bits 0x60 of the unit's first byte are zero when no other picture refers to this one. So
        // 0x65 is an IDR picture, 0x41 a referenced one, and 0x01 one that can be dropped.
        const bool idr = ((*slice)[0] & 0x1f) == 5, referenced = ((*slice)[0] & 0x60) != 0;
        const uint8_t flags = sdtp.Payload()[4 + i];
        // One byte per sample follows the four bytes of version and flags. 0x20 says the picture
        // needs no other, 0x10 that it needs others, and 0x08 that no other needs it. A wrong 0x08
        // would let a player skip a picture that later ones are built on.
        EXPECT_EQ(flags, idr ? 0x20 : referenced ? 0x10 : 0x08);
        // Works both ways: an IDR picture must be listed exactly once as a sync sample, and any
        // other picture not at all.
        EXPECT_EQ(std::count(syncSamples.begin(), syncSamples.end(), uint32_t(i)), idr ? 1 : 0);
        disposable += flags == 0x08;
    }
    // Guards the checks above from passing on a stream without reordering, where the 0x08 case
    // would never come up.
    EXPECT_GT(disposable, 0) << "the encoder used B-pictures";
    // 40 frames with an interval of 12 put key frames at 0, 12, 24 and 36.
    EXPECT_EQ(syncSamples.size(), 4u) << "a key frame every 12 frames";

    const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt bgra");
    const size_t frameBytes = 320 * 240 * 4;
    ASSERT_EQ(bgra.size(), frameBytes * kFrames);
    // The decoder returns pictures in presentation order, so frame i must show the pattern of host
    // frame i although the samples are stored in another order.
    for (int32_t i = 0; i < kFrames; ++i)
        EXPECT_GE(testsupport::PatternPSNR(bgra.data() + frameBytes * size_t(i), 320, 240, i), 30) << i;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    // Reordering delays the first picture relative to its decode time. The movie has to make up
    // for that, so that it still starts at 0 and lasts 40 × 0.04 s.
    EXPECT_EQ(StreamValue(probe, 0, "start_time"), "0.000000");
    EXPECT_EQ(StreamValue(probe, 0, "duration"), "1.600000");
}

// Short exports whose pictures are reordered (B-pictures): every packet is shown at or after it
// is decoded, ffmpeg copies the streams into MP4 and QuickTime without a complaint, and the
// video, audio and timecode all start at 0 and end together.
TEST_F(H264ExportTest, ReorderedPicturesAreNeverShownBeforeTheyAreDecoded) {
    // Very short movies are the edge case for reordering: one frame has nothing to reorder, and
    // with a handful the stream ends while pictures may still be waiting for their turn.
    for (const int32_t frames : {1, 3, 4, 5}) {
        SCOPED_TRACE(frames);
        const std::string name = "short" + std::to_string(frames) + ".mov", path = PathOf(name);
        moduletest::VideoExport v{FourCC("avc1"), 320, 240, k25, frames};
        v.audio = true;
        const scrivel_test::Probe probe = Export(name, v, {3, 30, 2, 2, 3});
        // Prints one "pts,dts" line per video packet, in stored order, with no section names to
        // strip.
        const auto packets = scrivel_test::RunCommand("ffprobe -v error -select_streams v -show_entries "
                                                      "packet=pts,dts -of csv=p=0 '" + path + "'");
        ASSERT_EQ(packets.status, 0);
        std::istringstream lines(packets.out);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            const size_t comma = line.find(',');
            ASSERT_NE(comma, std::string::npos) << line;
            EXPECT_GE(std::stoll(line.substr(0, comma)), std::stoll(line.substr(comma + 1))) << line;
        }
        // Also catches empty output, for which the loop above would have checked nothing.
        EXPECT_EQ(count, frames);
        // The MP4 copy takes the video alone, and the QuickTime copy leaves the choice of streams
        // to ffmpeg. The output name ends in ".copy", which tells ffmpeg no format, so -f is
        // required; -y lets the second copy overwrite the first.
        for (const char* remux : {"-map 0:v -c copy -f mp4", "-c copy -f mov"}) {
            const auto r = scrivel_test::RunCommand("ffmpeg -v warning -nostdin -y -i '" + path + "' " + remux + " '" +
                                                    path + ".copy' 2>&1");
            EXPECT_EQ(r.status, 0) << remux;
            // At this log level ffmpeg prints only warnings and worse, so any text at all is a
            // complaint, even when the exit status is 0.
            EXPECT_EQ(r.out, "") << remux;
        }
        const std::string duration = StreamValue(probe, 0, "duration");
        EXPECT_EQ(std::stod(duration), frames * 0.04);
        // Goes through the streams until an index has no codec type, so audio and timecode are
        // covered wherever they stand. Durations are compared as text with the video's, which must
        // agree to the last printed digit: 5 frames give "0.200000" for all.
        for (int i = 0; probe.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
            EXPECT_EQ(StreamValue(probe, i, "start_time"), "0.000000") << StreamValue(probe, i, "codec_type");
            EXPECT_EQ(StreamValue(probe, i, "duration"), duration) << StreamValue(probe, i, "codec_type");
        }
    }
}

// Settings the encoder refuses (an odd width, which the dialog would have made even): the
// export ends before the host is asked for a single frame, and the error shown says what the
// encoder refused.
TEST_F(H264ExportTest, AnEncoderThatCannotBeSetUpEndsTheExportBeforeAnyFrame) {
    // Does not use Export, which expects a result of 0 and then probes the movie.
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    StoreSettings(host, H264Settings{});
    const std::string path = PathOf("refused.mov");
    EXPECT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("avc1"), 321, 240, k25, 5}, path), 21);
    const std::vector<hostsim::ShownMessage> shown = host.Export().Messages();
    // Exactly one message: the user should not be told of the same failure twice. It stops the
    // test because shown[0] is read next.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(shown[0].text),
              "The H.264 encoder cannot take the frame size 321x240 (H.264 takes an even width and height).");
    // Renderers may have been created before the encoder refused, so what is checked is that none
    // of them received a request.
    for (const hostsim::VideoRenderer& r : host.Export().VideoRenderers()) {
        const hostsim::Renderer* renderer = host.Export().FindRenderer(r.id);
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->Requests().empty());
    }
    EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
}

// The colour an H.264 movie is described in: the stream's VUI and the movie's 'colr' say the
// same, with colour management (the export colour space the host renders in, which it asks for
// before the export) and without (the Rec. 2020 and HDR switches); the mastering display and
// light levels are in the key frames' SEI when HDR10 metadata is asked for in an HDR stream only.
TEST_F(H264ExportTest, OneColourDescriptionInTheStreamAndTheMovie) {
    struct Case {
        const char* name;
        bool colourManagement;
        int32_t profile, colorSpace, rec2020, hdr, hdr10;
        uint32_t width, height;
        const char *primaries, *transfer, *matrix;
        uint16_t colr[3];
        bool hdr10Sent;
    };
    // The three 'colr' numbers are the standard codes for primaries, transfer and matrix: 1 is
    // BT.709, 9 is BT.2020, and as a transfer 16 is PQ and 18 is HLG. The PAL rows expect BT.709
    // despite the SD size. The "Rec. 2020" row asks for HDR10 metadata but has no HDR transfer, so
    // none may be sent.
    const Case cases[] = {
        {"pq10", true, 4, 3, 0, 0, 1, 320, 240, "bt2020", "smpte2084", "bt2020nc", {9, 16, 9}, true},
        {"hlg", true, 4, 2, 0, 0, 0, 320, 240, "bt2020", "arib-std-b67", "bt2020nc", {9, 18, 9}, false},
        {"pal sd", true, 3, 0, 0, 0, 0, 720, 576, "bt709", "bt709", "bt709", {1, 1, 1}, false},
        {"switches: HDR", false, 4, 0, 1, 1, 1, 320, 240, "bt2020", "smpte2084", "bt2020nc", {9, 16, 9}, true},
        {"switches: Rec. 2020", false, 4, 0, 1, 0, 1, 320, 240, "bt2020", "bt709", "bt2020nc", {9, 1, 9}, false},
        {"switches off, pal sd", false, 3, 0, 0, 0, 0, 720, 576, "bt709", "bt709", "bt709", {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is global, so it is put back to true as soon as the module has loaded.
        // Otherwise a case that turns it off would affect the exports that follow.
        KMX::SetAbleToSupportColorManagement(c.colourManagement);  // read when the module loads
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        KMX::SetAbleToSupportColorManagement(true);
        StoreSettings(host, {c.profile, 100, 2, 4, 6});
        host.Params().SetInt("CRVNExportColorSpace", c.colorSpace);
        host.Params().SetInt("CRVNH26xColorPrimariesParam", c.rec2020);
        host.Params().SetInt("CRVNH26xHDRParam", c.hdr);
        host.Params().SetInt("CRVN_VIDEO_HDR10", c.hdr10);
        // Stored for every case, including those that must not send them, so that it is the HDR10
        // switch and the transfer that decide, not missing values.
        host.Params().SetInt("CRVNMPEGVideoHDR10MasterDisplayPrimaries", 2);
        host.Params().SetInt("CRVNMPEGVideoHDR10MasterDisplayLuminanceMax", 4000);
        host.Params().SetDouble("CRVNMPEGVideoHDR10MasterDisplayLuminanceMin", 0.0005);
        host.Params().SetInt("CRVNMPEGVideoHDR10MaxContentLightLevel", 800);
        host.Params().SetInt("CRVNMPEGVideoHDR10MaxFrameAvgLightLevel", 150);
        const std::string path = PathOf("colour.mov");
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("avc1"), c.width, c.height, k25, 5}, path), 0);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(StreamValue(probe, 0, "profile"), c.profile == 4 ? "High 10" : "High");
        EXPECT_EQ(StreamValue(probe, 0, "color_primaries"), c.primaries);
        EXPECT_EQ(StreamValue(probe, 0, "color_transfer"), c.transfer);
        EXPECT_EQ(StreamValue(probe, 0, "color_space"), c.matrix);
        // Without colour management the codes come from the two switches, so the host's colour
        // space is compared only in the managed cases.
        if (c.colourManagement) {
            // The plug-in asked the host's colour management about the colour space it renders in.
            const auto rendered = hostsim::CodesOfColorSpace(host.Export().lastColorSpace);
            ASSERT_TRUE(rendered);
            EXPECT_EQ(std::vector<uint32_t>({rendered->colorPrimaries, rendered->transferCharacteristics,
                                             rendered->matrixCoefficients}),
                      std::vector<uint32_t>({c.colr[0], c.colr[1], c.colr[2]}));
        }

        const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
        EXPECT_EQ(ColourTag(movie), std::vector<uint16_t>(std::begin(c.colr), std::end(c.colr)));

        const scrivel_test::Samples samples = scrivel_test::ExpandSamples(movie.Track(0));
        ASSERT_FALSE(samples.sizes.empty());
        // The first sample is a key frame, which is where the metadata belongs.
        const auto sei = SeiMessages(Units(scrivel_test::ReadFile(path, samples.offsets[0], samples.sizes[0])));
        if (!c.hdr10Sent) {
            // Type 137 is the mastering display and 144 the content light level; neither may
            // appear by itself.
            EXPECT_FALSE(sei.count(137) || sei.count(144));
            continue;
        }
        // Rec. 2020 primaries G, B, R and D65 white in 0.00002, luminances in 0.0001 cd/m2.
        std::vector<uint8_t> display = BigEndian({8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450});
        // The luminances are 32-bit, unlike the 16-bit coordinates before them, with the maximum
        // first: 4000 cd/m2 is 40000000 and 0.0005 is 5. Together that makes a payload of 16 + 8 =
        // 24 bytes.
        for (const uint8_t b : BigEndian({40000000, 5}, 4)) display.push_back(b);
        ASSERT_TRUE(sei.count(137));
        EXPECT_EQ(sei.at(137), display);
        ASSERT_TRUE(sei.count(144));
        EXPECT_EQ(sei.at(144), BigEndian({800, 150}));
    }
    // Through the main command, whose host renders in the colour space the plug-in asks for.
    const std::string path = PathOf("hlg.mov");
    // Only the profile and colour space are given, with neither of the two colour switches, so the
    // HLG tag must follow from the colour space alone.
    const auto r = scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q -c avc1 -o '" + path +
                                            "' -s 320x240 -d 0.2 --param CRVNVideoMPEGProfile=4 "
                                            "--param CRVNExportColorSpace=2 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(StreamValue(scrivel_test::ProbeMovie(path), 0, "color_transfer"), "arib-std-b67");
    EXPECT_EQ(ColourTag(scrivel_test::ReadMovie(path)), (std::vector<uint16_t>{9, 18, 9}));
}

TEST_F(H264ExportTest, ConstantAndVariableBitratesLandNearTheirTarget) {
    // 250 frames at 25 a second are 10 s. The average has to come within a tenth of the target, so
    // between 1.35 and 1.65 Mbit/s; the maximum of 2.5 is passed on but not measured.
    for (const int32_t encoding : {0, 2}) {
        SCOPED_TRACE(encoding == 0 ? "CBR" : "VBR");
        const std::string name = "rate" + std::to_string(encoding) + ".mov";
        const scrivel_test::Probe probe =
            Export(name, {FourCC("avc1"), 320, 240, k25, 250}, {3, 30, encoding, 1.5, 2.5}, 0, 24);
        EXPECT_EQ(StreamValue(probe, 0, "duration"), "10.000000");
        const double rate = std::stod(StreamValue(probe, 0, "bit_rate"));
        EXPECT_NEAR(rate, 1.5e6, 0.15e6);
    }
}

// Through the main command, the deliveries people make most: each format the level takes is
// written as asked (the level first, then the rate and size, as at the dialog); a format it
// does not take is refused with what the level takes.
TEST_F(H264ExportTest, CommonDeliveriesThroughTheCommandAreWrittenAtTheirLevel) {
    struct Case {
        const char *size, *rate, *fieldOrder;
        int32_t level;
        const char *frameRate, *probedOrder;  // null: refused
    };
    // What a level takes depends on its macroblocks per second. 1920x1080 has 120 × 68 = 8160, so
    // 29.97 frames need about 244600, just inside the 245760 of levels 4.0 and 4.1, while 50 need
    // 408000 and only 4.2 will do. Upper field first at 4.2 is refused for another reason: H.264
    // has no interlaced coding at that level.
    const Case cases[] = {
        {"1920x1080", "25", "progressive", 40, "25/1", "progressive"},
        {"1920x1080", "25", "progressive", 41, "25/1", "progressive"},
        {"1920x1080", "25", "progressive", 42, "25/1", "progressive"},
        {"1920x1080", "29.97", "progressive", 40, "30000/1001", "progressive"},
        {"1920x1080", "29.97", "progressive", 41, "30000/1001", "progressive"},
        {"1920x1080", "29.97", "progressive", 42, "30000/1001", "progressive"},
        {"1920x1080", "50", "progressive", 40, nullptr, nullptr},
        {"1920x1080", "50", "progressive", 41, nullptr, nullptr},
        {"1920x1080", "50", "progressive", 42, "50/1", "progressive"},
        {"1920x1080", "25", "upper", 41, "25/1", "tt"},
        {"1920x1080", "29.97", "upper", 41, "30000/1001", "tt"},
        {"1920x1080", "25", "upper", 42, nullptr, nullptr},
        {"3840x2160", "25", "progressive", 51, "25/1", "progressive"},
        {"3840x2160", "29.97", "progressive", 51, "30000/1001", "progressive"},
        {"3840x2160", "50", "progressive", 51, nullptr, nullptr},
        {"1280x720", "50", "progressive", 32, "50/1", "progressive"},
        {"1280x720", "59.94", "progressive", 40, "60000/1001", "progressive"},
    };
    // The exports run a few side by side, each into its own movie.
    constexpr size_t kSideBySide = 4;
    // Sized in advance so that each result sits at the index of its case, whatever order the
    // commands finish in.
    std::vector<scrivel_test::CommandResult> results(std::size(cases));
    for (size_t first = 0; first < std::size(cases); first += kSideBySide) {
        std::vector<std::future<scrivel_test::CommandResult>> runs;
        // The last group may be smaller: 17 cases run as four groups of four and one of one.
        for (size_t i = first; i < std::min(first + kSideBySide, std::size(cases)); ++i) {
            const Case& c = cases[i];
            // launch::async makes each command start on a thread of its own at once; the default
            // policy could put it off until get() and run them one by one. The command text is
            // built here, before the thread starts, and copied into it. 3.0 divided by the rate
            // asks for three frames, 0.12 s at 25.
            runs.push_back(std::async(std::launch::async, scrivel_test::RunCommand,
                                      std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q -c avc1 -o '" +
                                          PathOf("delivery" + std::to_string(i) + ".mov") + "' -s " + c.size +
                                          " -r " + c.rate + " -d " + std::to_string(3.0 / std::stod(c.rate)) +
                                          " --field-order " + c.fieldOrder + " --param CRVNVideoMPEGProfileLevel=" +
                                          std::to_string(c.level) + " 2>&1"));
        }
        // Waits for the whole group before the next one starts, which keeps the number of commands
        // running at once at kSideBySide.
        for (size_t j = 0; j < runs.size(); ++j) results[first + j] = runs[j].get();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string label = std::string(c.size) + " " + c.rate + " " + c.fieldOrder + " level " +
                                  std::to_string(c.level);
        SCOPED_TRACE(label);
        const std::string path = PathOf("delivery" + std::to_string(i) + ".mov");
        const scrivel_test::CommandResult& r = results[i];
        if (!c.frameRate) {
            // The status is the raw one from the system, so the exit code has to be taken out of
            // it. For success, comparing with 0 is enough.
            EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
            // The message must name the level as people write it: 42 becomes "level 4.2 takes",
            // and 40 becomes "level 4.0 takes".
            EXPECT_NE(r.out.find("level " + std::to_string(c.level / 10) + "." + std::to_string(c.level % 10) +
                                 " takes"),
                      std::string::npos)
                << r.out;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.out;
        const scrivel_test::Probe p = scrivel_test::ProbeMovie(path, false);
        const std::string size = StreamValue(p, 0, "width") + "x" + StreamValue(p, 0, "height");
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(StreamValue(p, 0, "r_frame_rate"), c.frameRate);
        EXPECT_EQ(StreamValue(p, 0, "level"), std::to_string(c.level));
        EXPECT_EQ(StreamValue(p, 0, "field_order"), c.probedOrder);
        EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "3");
    }
    // A size stored for another codec is made even when H.264 is chosen: never written otherwise
    // than asked, and refused in words.
    const auto odd = scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q -c apch -o '" +
                                              PathOf("odd.mov") + "' -s 1281x721 --param CRVNVideoCodec=avc1 2>&1");
    EXPECT_EQ(WEXITSTATUS(odd.status), 2) << odd.out;
    // The whole output is compared, so any further line would fail the test too.
    EXPECT_EQ(odd.out, "wrenexport: --size: H.264 takes an even width and height (interlaced: a height that is a "
                       "multiple of 4); the dialog makes 1281x721 1280x720\n");
}

// Through the main command: audio, timecode, chapters and captions with the H.264 pictures; the
// level and key-frame interval given as parameters, the frame size and rate kept as asked.
TEST_F(H264ExportTest, AudioTimecodeChaptersAndCaptionsStayInStep) {
    const std::string path = PathOf("tracks.mov");
    const auto r = scrivel_test::RunCommand(std::string(WRENFIELD_BIN_DIR) + "/wrenexport -q -c avc1 -o '" + path +
                                            "' -s 320x240 -r 29.97 -d 3 --audio --marker 1=Intro "
                                            "--caption 0.5-1.5=HELLO --param CRVNVideoMPEGProfile=3 "
                                            "--param CRVNVideoMPEGProfileLevel=31 --param CRVNKeyframeEvery=15 "
                                            "--param CRVNVideoTargetBitrate=2 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe p = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(p.at("chapters.chapter.0.tags.title"), "Intro");
    EXPECT_EQ(p.at("chapters.chapter.0.start_time"), "0.967633");  // on frame 29, the one at or before 1 s
    // -1 means not found. The streams are told apart by type or codec tag because their order is
    // not assumed; the video's index later serves as its track number in the movie as well.
    int video = -1, audio = -1, captions = -1, timecode = -1;
    for (int i = 0; p.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string type = StreamValue(p, i, "codec_type"), codec = StreamValue(p, i, "codec_tag_string");
        if (type == "video") video = i;
        if (type == "audio") audio = i;
        if (codec == "c608") captions = i;
        if (codec == "tmcd") timecode = i;
    }
    ASSERT_GE(video, 0);
    ASSERT_GE(audio, 0);
    EXPECT_GE(captions, 0);
    EXPECT_GE(timecode, 0);
    EXPECT_EQ(StreamValue(p, video, "codec_name"), "h264");
    EXPECT_EQ(StreamValue(p, video, "nb_frames"), "90");
    EXPECT_EQ(StreamValue(p, video, "width"), "320");
    EXPECT_EQ(StreamValue(p, video, "r_frame_rate"), "30000/1001");
    EXPECT_EQ(StreamValue(p, video, "level"), "31");
    const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);  // the boxes point into it
    const scrivel_test::Box stss = movie.Track(video).At("mdia/minf/stbl").Child(scrivel_test::FourCC("stss"));
    ASSERT_TRUE(stss);
    uint32_t lastSync = 0;
    for (uint32_t i = 0; i < stss.U32(4); ++i) {
        const uint32_t sync = stss.U32(8 + 4 * i) - 1;
        // The subtraction is unsigned, so a list that ran backwards would give a huge gap and fail
        // as well.
        EXPECT_LE(sync - lastSync, 15u) << "a key frame at least every 15 frames";
        lastSync = sync;
    }
    // The loop compares neighbouring key frames and says nothing of the stretch after the last
    // one. With 90 frames and at most 15 between keys, the last must be at frame 75 or later.
    EXPECT_GE(lastSync, 75u);
    EXPECT_EQ(StreamValue(p, video, "start_time"), "0.000000");
    EXPECT_EQ(StreamValue(p, audio, "start_time"), "0.000000");
    // Audio is counted in samples and video in frames, so the two ends may differ slightly; one
    // millisecond is far less than a frame.
    EXPECT_NEAR(std::stod(StreamValue(p, video, "duration")), std::stod(StreamValue(p, audio, "duration")), 0.001);
    EXPECT_EQ(p.at("streams.stream." + std::to_string(timecode) + ".tags.timecode"), "00:00:00:00");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");

    const std::string captionText = scrivel_test::CaptionsAsSubRip(path);
    EXPECT_NE(captionText.find("HELLO"), std::string::npos) << captionText;
    // Cut off after the first decimal on purpose: any start from 0.500 to 0.599 s passes, which
    // leaves room for the caption to begin on a frame, such as frame 15 at 0.5005 s.
    EXPECT_NE(captionText.find("00:00:00,5"), std::string::npos) << captionText;
}

}  // namespace
