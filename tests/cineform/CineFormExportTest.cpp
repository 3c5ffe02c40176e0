// CineForm exports through the loaded module: the movie ffprobe reads as cfhd and ffmpeg decodes
// to the host's test pattern, each sample with its metadata (timecode advancing per frame, frame
// number, the export's GUID); and the frame callback's pass-through road on delivered samples.
#include "CFHDEncoder/Testing.h"
#include "Codecs/CineFormMetadata.h"
#include "CineFormTestSupport.h"
#include "Pallant/Testing.h"
#include "support/ExportCompressorCheck.h"
#include "support/ExportInProgress.h"
#include "support/MovieCheck.h"
#include "support/ModuleExport.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using scrivel_test::StreamValue;

// Frame durations in ticks, with 254016000000 ticks to the second: divided by 25 for the first,
// times 1001 / 30000 for the second.
constexpr int64_t k25 = 10160640000, k2997 = 8475667200;
constexpr uint32_t kWidth = 96, kHeight = 64;

// The chunk's tuples of one sample: their values by tag.
std::map<std::string, std::vector<uint8_t>> Tuples(const std::vector<uint8_t>& sample) {
    // Keeps only the bytes of each tuple and drops its type, which these tests do not compare.
    std::map<std::string, std::vector<uint8_t>> values;
    for (const auto& [tag, tuple] : cineform_test::ChunkTuples(sample)) values[tag] = tuple.bytes;
    return values;
}

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
uint32_t U32(const std::vector<uint8_t>& v) {
    uint32_t n = 0;
    // A value shorter than four bytes gives 0 instead of a read past its end; of a longer one only
    // the first four bytes count.
    if (v.size() >= 4) std::memcpy(&n, v.data(), 4);
    return n;
}

// The video samples of a movie, as our movie reader finds them.
std::vector<std::vector<uint8_t>> VideoSamples(const std::string& path) {
    // Track 0 is taken as the video track. The expanded offsets and sizes run in parallel, one
    // pair per sample, so each entry of the result is exactly one encoded frame in movie order.
    const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
    const scrivel_test::Samples samples = scrivel_test::ExpandSamples(movie.Track(0));
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < samples.sizes.size(); ++i)
        out.push_back(scrivel_test::ReadFile(path, samples.offsets[i], samples.sizes[i]));
    return out;
}

class CineFormExportTest : public scrivel_test::MovieTest {};

TEST_F(CineFormExportTest, EachEncodedFormatIsReadAsCineFormAndDecodesToThePattern) {
    struct Case {
        int32_t bitDepth;
        bool deep;
        int32_t quality;
        const char* pixelFormat;  // as ffprobe reads the stream
        double psnr;
    };
    // The bit depth code alone decides the decoded format: 2 gives 4:2:2 and 3 gives RGB with
    // alpha, whether or not deep colour is on. The deep flag and the quality only move the PSNR
    // floor.
    const Case cases[] = {
        {2, false, 1, "yuv422p10le", 34}, {2, true, 3, "yuv422p10le", 38},
        {3, false, 4, "gbrap12le", 40},   {3, true, 5, "gbrap12le", 40},
        // Codes CineForm does not list, stored for another codec: 4:2:2 from the rows rendered.
        {0, true, 3, "yuv422p10le", 38},  {5, true, 3, "yuv422p10le", 38},
    };
    constexpr int32_t kFrames = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit depth " << c.bitDepth << (c.deep ? " deep" : "") << " quality " << c.quality);
        // A new host and module for each case, so no parameter set for one export carries over to
        // the next.
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        host.Params().SetInt("CRVNVideoQuality", c.quality);
        host.Params().SetInt("CRVNRenderDeepColor", c.deep ? 1 : 0);
        // The suffix keeps the names apart when only the deep flag differs: cf2.mov and cf2d.mov.
        const std::string path = PathOf("cf" + std::to_string(c.bitDepth) + (c.deep ? "d" : "") + ".mov");
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("CFHD"), kWidth, kHeight, k25, kFrames, c.bitDepth},
                                          path),
                  0);
        // The host counts the frame buffers it hands out; none may still be held once the export
        // has returned.
        EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);

        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "cfhd");
        EXPECT_EQ(StreamValue(probe, 0, "codec_tag_string"), "CFHD");
        EXPECT_EQ(StreamValue(probe, 0, "pix_fmt"), c.pixelFormat);
        EXPECT_EQ(StreamValue(probe, 0, "width"), std::to_string(kWidth));
        EXPECT_EQ(StreamValue(probe, 0, "height"), std::to_string(kHeight));
        EXPECT_EQ(StreamValue(probe, 0, "r_frame_rate"), "25/1");
        EXPECT_EQ(StreamValue(probe, 0, "nb_frames"), std::to_string(kFrames));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");

        // Decoding to BGRA lets one comparison serve both the 4:2:2 and the RGB streams.
        const std::vector<uint8_t> bgra = scrivel_test::DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt bgra");
        const size_t frameBytes = size_t(kWidth) * kHeight * 4;
        // Must hold before the loop, which indexes by frame: 96 * 64 * 4 is 24576 bytes, and six
        // frames make 147456. Checking frame i against pattern i also catches frames that are
        // swapped or repeated.
        ASSERT_EQ(bgra.size(), frameBytes * kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            EXPECT_GE(testsupport::PatternPSNR(bgra.data() + frameBytes * size_t(i), kWidth, kHeight, i), c.psnr)
                << "frame " << i;
    }
}

TEST_F(CineFormExportTest, EverySampleCarriesItsTimecodeFrameNumberAndTheExportsGuid) {
    struct Case {
        int64_t frameDuration;
        zpExportTimecodeSourceRec source;  // frame duration 0: no answer from the host
        std::vector<const char*> timecodes;
        // Whole frames per second: 25 for k25 and 30 for k2997, whose exact rate is just under 30.
        uint8_t timebase;
        // Empty means that the sample must have no TIMD tuple at all, which is different from a
        // tuple holding 0.
        std::optional<uint8_t> dropFrame;
    };
    // In the first row the source starts at 3600 * 25 frames of k25, one hour, so sample 0 reads
    // 01:00:00:00. In the last the host gives no answer, and the count starts at zero with the
    // timebase taken from the export's frame rate.
    const Case cases[] = {
        {k25, {3600 * 25 * k25, k25, 0}, {"01:00:00:00", "01:00:00:01", "01:00:00:02", "01:00:00:03"}, 25, {}},
        {k2997, {1799 * k2997, k2997, 1}, {"00:00:59:29", "00:01:00:00", "00:01:00:01", "00:01:00:02"}, 30, 1},
        {k25, {0, 0, 0}, {"00:00:00:00", "00:00:00:01", "00:00:00:02", "00:00:00:03"}, 25, {}},
    };
    // The GUIDs of the exports so far. Its size also numbers the output files, so it has to grow
    // by one in each pass.
    std::vector<std::vector<uint8_t>> guids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timecodes.front());
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        if (c.source.frameDuration != 0) host.Export().timecodeSource = c.source;
        host.Params().SetInt("CRVNVideoQuality", 2);
        const std::string path = PathOf("tc" + std::to_string(guids.size()) + ".mov");
        const int32_t frames = int32_t(c.timecodes.size());
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("CFHD"), kWidth, kHeight, c.frameDuration, frames, 2}, path),
                  0);
        EXPECT_EQ(host.Export().LiveBlocks(), 0u) << "every timecode record freed";
        // At least one query per frame; more are allowed, so the test does not fix how often the
        // exporter asks.
        EXPECT_GE(host.Export().TimecodeSourceQueries(), frames);

        const std::vector<std::vector<uint8_t>> samples = VideoSamples(path);
        ASSERT_EQ(samples.size(), c.timecodes.size());
        std::vector<uint8_t> guid;
        for (size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "sample " << i);
            const auto tuples = Tuples(samples[i]);
            EXPECT_EQ(Text(tuples.at("TIMC")), c.timecodes[i]);
            EXPECT_EQ(tuples.at("TIMB"), std::vector<uint8_t>{c.timebase});
            // Presence is compared first, since at() throws for a missing tag and the value may be
            // read only when one is expected.
            EXPECT_EQ(tuples.count("TIMD") != 0, c.dropFrame.has_value());
            if (c.dropFrame) {
                EXPECT_EQ(tuples.at("TIMD"), std::vector<uint8_t>{*c.dropFrame});
            }
            // The frame number counts from zero within the export and does not follow the
            // timecode: in the first case sample 0 has UFRM 0 and timecode 01:00:00:00.
            EXPECT_EQ(U32(tuples.at("UFRM")), i);
            EXPECT_EQ(U32(tuples.at("VCHN")), 1u);
            ASSERT_EQ(tuples.at("GUID").size(), 16u);
            // The first sample sets the reference that the later ones must repeat.
            if (i == 0) guid = tuples.at("GUID");
            EXPECT_EQ(tuples.at("GUID"), guid) << "one GUID for the export";
        }
        // A GUID of all zeros would pass the check that the samples agree, so it is ruled out
        // separately.
        EXPECT_NE(guid, std::vector<uint8_t>(16, 0));
        for (const std::vector<uint8_t>& earlier : guids) EXPECT_NE(guid, earlier) << "a new GUID for each export";
        guids.push_back(guid);
    }
}

TEST_F(CineFormExportTest, AFailingEncoderCallFailsTheExportAndLeavesNothingOpen) {
    using CFHD::testing::Call;
    // One export per call in the encoder's chain, so each possible stopping point is tried, from
    // nothing opened yet to a frame already encoded.
    for (Call call : {Call::OpenEncoder, Call::MetadataOpen, Call::MetadataAdd, Call::PrepareToEncode,
                      Call::MetadataAttach, Call::EncodeSample, Call::GetSampleData}) {
        SCOPED_TRACE(int(call));
        // Set before the export starts and left in force until another value replaces it.
        CFHD::testing::SetFailingCall(call);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        EXPECT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("CFHD"), kWidth, kHeight, k25, 3, 2}, PathOf("f.mov")),
                  19);
        // Whichever call failed, the encoder and the metadata block opened before it must be
        // closed by the time the export returns. The counts are read while the module is still
        // loaded, so unloading cannot be what released them.
        EXPECT_EQ(CFHD::testing::OpenEncoders(), 0);
        EXPECT_EQ(CFHD::testing::OpenMetadataBlocks(), 0);
        EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
    }
    // The setting outlives the test body; without this reset the last failing call would also
    // break exports in later tests.
    CFHD::testing::SetFailingCall(Call::None);
}

// The pass-through road, driven through the frame callback with delivered samples.
class CineFormPassThroughTest : public ::testing::Test {
protected:
    // Sets by hand the state the frame callback reads, since no export is started here. The source
    // at one hour and 25 frames a second makes frame 7 read 01:00:00:07, and the GUID is created
    // here so that a test can compare it with the one in the queued sample.
    CineFormPassThroughTest() {
        e.SetCodec("CFHD");
        Wrenfield::ExportSettings& s = e.object->mSettings;
        s.width = int32_t(kWidth);
        s.height = int32_t(kHeight);
        s.frameProcessing = 1;
        s.bitDepthCode = 3;
        // The low byte comes first in memory, so 0x40 is the leading '@'.
        s.callbackPixelFormat = 0x48464340u;  // '@CFH'
        e.object->mExportGuid = qelcore::utility::Guid::Create();
        e.host.Export().timecodeSource = zpExportTimecodeSourceRec{3600 * 25 * k25, k25, 0};
    }
    // A delivered compressed frame holding `bytes`.
    void* Deliverable(const std::vector<uint8_t>& bytes) {
        // The frame's memory is sized by the byte count, not by width and height, as the content
        // is a compressed sample. Issue then wraps the frame in the kind of handle the host
        // delivers.
        GV::IVideoFrameRef frame;
        EXPECT_GE(QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(0x48464340u), kWidth, kHeight,
                                             bytes.size(), {0, 1}, {}),
                  0);
        std::memcpy(QL::GetMemoryAccess(frame)->GetPixelAddress(), bytes.data(), bytes.size());
        return e.Buffers().Issue(frame);
    }
    framestest::ExportInProgress e;
};

// A sample with a chunk at 8: TIMB, TIMC, GUID, UFRM.
std::vector<uint8_t> SampleWithChunk() {
    // The filler is also what the tuple values hold, as only tags and sizes are written below. A
    // real value read back later must therefore have been put there by the exporter.
    std::vector<uint8_t> s(256, 0x33);
    const uint8_t header[] = {0xBF, 0xFE, 0x00, 0x12};  // 18 words
    std::memcpy(&s[8], header, 4);
    size_t pos = 12;
    for (const auto& [tag, size] : {std::pair{"TIMB", 1u}, {"TIMC", 11u}, {"GUID", 16u}, {"UFRM", 4u}}) {
        const uint32_t word = size;
        std::memcpy(&s[pos], tag, 4);
        std::memcpy(&s[pos + 4], &word, 4);
        // Eight bytes of tag and size, then the value rounded up to a multiple of 4: TIMC's 11
        // bytes take 12, so its tuple takes 20. The tuples start at 12, 24, 44 and 68, and the
        // last ends at 80.
        pos += 8 + ((size + 3) & ~3u);
    }
    return s;
}

TEST_F(CineFormPassThroughTest, TheQueuedSampleCarriesTheFramesValuesAndTheDeliveredBytesStayAsTheyWere) {
    const std::vector<uint8_t> delivered = SampleWithChunk();
    void* buffer = Deliverable(delivered);
    const GV::IVideoFrameRef held = QL::GetVideoFrameFromVixel(buffer);  // the callback disposes the handle
    e.Deliver(7, 0, 1, buffer);
    const Wrenfield::FrameQueueEntry queued = e.Queued(7);
    // Stops here if nothing was queued, as the lines below read the frame's bytes.
    ASSERT_TRUE(queued.frame);
    const auto tuples = Tuples(compressors_test::FrameBytes(queued.frame));
    EXPECT_EQ(Text(tuples.at("TIMC")), "01:00:00:07");
    EXPECT_EQ(tuples.at("TIMB"), std::vector<uint8_t>{25});
    EXPECT_EQ(U32(tuples.at("UFRM")), 7u);
    const std::array<uint8_t, 16> guid = e.object->mExportGuid.GetPlatformGUID();
    EXPECT_EQ(tuples.at("GUID"), std::vector<uint8_t>(guid.begin(), guid.end()));
    // The values have to go into a copy: the queued sample differs from the delivered one, while
    // the frame held since before the callback must still match it byte for byte.
    EXPECT_EQ(compressors_test::FrameBytes(held), delivered)
        << "the host's buffer is not written";
    EXPECT_EQ(e.host.Export().LiveBlocks(), 0u);
}

TEST_F(CineFormPassThroughTest, ASampleWithoutAChunkIsQueuedAsDeliveredAndNoneWithoutTheDecompressor) {
    // 300 equal bytes contain no chunk header, so there is nothing to patch.
    const std::vector<uint8_t> plain(300, 0x44);
    void* buffer = Deliverable(plain);
    GV::IVideoFrameRef out;
    e.object->PatchCineFormSampleMetadata(out, buffer, 2);
    // Compares the frame references, not the bytes: with no chunk to patch, the delivered frame
    // itself is passed on and no copy is made. The method is called directly, not through the
    // callback, so the handle is still valid here.
    EXPECT_EQ(out.Get(), QL::GetVideoFrameFromVixel(buffer).Get());

    Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), Pallant::testing::Availability::Unavailable);
    e.object->PatchCineFormSampleMetadata(out, Deliverable(SampleWithChunk()), 2);
    // out still held the frame from the first call, so an empty reference shows that the method
    // clears it instead of leaving the old frame in place.
    EXPECT_FALSE(out);
    // The road that compresses a rendered BGRA frame needs the decompressor too, and gives no
    // frame without it.
    e.object->MakeCineFormCompressedFrame(out, e.MakeFrameBuffer(0, framestest::Name("bgra")), 0);
    EXPECT_FALSE(out);
    // The availability is kept outside the fixture, so it is put back for the tests that follow.
    Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), Pallant::testing::Availability::Installed);
}

}  // namespace
