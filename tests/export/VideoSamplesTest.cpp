// The sample writer: frames of the queue written in index order, repeats, RGB packing and DV packs.
#include "Export/DVFrame.h"
#include "Host.h"
#include "Pixwold/Pixwold.h"
#include "Quillet/VideoFrame.h"
#include "Renderer.h"
#include "Module/VideoCodecCatalogue.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "sdk/ExportRecords.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using Wrenfield::CDVFrame;

// A DV frame of `sequences` DIF sequences whose VAUX source-control packs are present.
std::vector<uint8_t> DVFrame(uint32_t sequences, bool lines625) {
    std::vector<uint8_t> frame(size_t(sequences) * CDVFrame::kSequenceBytes, 0);
    frame[3] = lines625 ? 0x80 : 0;
    for (uint32_t s = 0; s < sequences; ++s) {
        // The source-control pack sits at byte 453 of an even sequence and at byte 248 of an odd
        // one. The tests below look for it at the same two offsets, so a change here has to be
        // made there too.
        uint8_t* pack = frame.data() + s * CDVFrame::kSequenceBytes + (s % 2 == 0 ? 453 : 248);
        pack[0] = 0x61;
        // The bytes to be patched start with all bits set, so a test sees both which bits were
        // rewritten and that the others were kept: with display code 2, 0xFF must become 0xFA.
        pack[2] = 0xFF;
        pack[3] = 0xFF;
    }
    return frame;
}

TEST(CDVFrame, FrameSequencePacksOfThePulldown) {
    std::vector<uint8_t> frame = DVFrame(10, false);
    const uint8_t expected[5] = {0xC6, 0xCA, 0xC5, 0xC9, 0xC6};
    for (int32_t n = 0; n < 5; ++n) {
        CDVFrame(frame.data(), uint32_t(frame.size())).SetFrameSequencePack(n, 1);
        // Sequences 0, 1 and 9 stand for the even layout, the odd layout and the last sequence of
        // a ten-sequence frame. The offsets 468 and 263 lie 15 bytes after the source-control
        // packs, which is three packs of 5 bytes.
        for (uint32_t s : {0u, 1u, 9u}) {
            const uint8_t* pack = frame.data() + s * CDVFrame::kSequenceBytes + (s % 2 == 0 ? 468 : 263);
            EXPECT_EQ(pack[0], 0x64);
            EXPECT_EQ(pack[1], expected[n]) << "frame " << n;
            EXPECT_EQ(pack[2], 0x24);
            EXPECT_EQ(pack[3], n);
            // The last byte is a check byte: the low eight bits of the sum of bytes 1 to 3,
            // exclusive-ored with 0x55. For frame 1 that is 0xCA + 0x24 + 1 = 0xEF, which gives
            // 0xBA.
            EXPECT_EQ(pack[4], uint8_t(((pack[1] + pack[2] + pack[3]) & 0xFF) ^ 0x55));
        }
    }
}

struct AspectCase {
    bool lines625;
    int32_t mode;
    uint8_t display, broadcast;
};

TEST(CDVFrame, DisplayAspect) {
    // The same mode gives other codes in the two line standards: mode 2 is display code 7 with 625
    // lines and 2 with 525. Mode 3 is the one case here that gives broadcast code 1 in a 525-line
    // frame.
    const AspectCase cases[] = {{true, 2, 7, 1}, {true, 0, 0, 1}, {false, 2, 2, 0}, {false, 0, 0, 0},
                                {false, 3, 1, 1}, {true, 4, 6, 1}, {false, 1, 1, 0}};
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "625 " << c.lines625 << " mode " << c.mode);
        std::vector<uint8_t> frame = DVFrame(c.lines625 ? 12 : 10, c.lines625);
        // The constructor gets only the pointer and a size of 0, so the line standard can reach
        // SetDisplayAspect only through byte 3 of the frame, which DVFrame sets.
        ASSERT_EQ(CDVFrame(frame.data(), 0).SetDisplayAspect(c.mode), 0);
        const uint8_t* pack = frame.data() + CDVFrame::kSequenceBytes + 248;  // an odd sequence
        EXPECT_EQ(pack[2], 0xF8 | c.display);
        EXPECT_EQ(pack[3], 0xFC | c.broadcast) << "bit 1 cleared";
    }
    std::vector<uint8_t> frame = DVFrame(10, false);
    const std::vector<uint8_t> before = frame;
    EXPECT_EQ(CDVFrame(frame.data(), 0).SetDisplayAspect(5), -1);
    EXPECT_EQ(frame, before);
}

// An exporter in the middle of writing: a real writer on a movie, frames put into the queue.
class SampleWriterTest : public scrivel_test::MovieTest {
protected:
    // Tests that loop over cases call this again for each one. That opens a new writer and puts
    // the frame range back, but the host and the exporter object stay, so codec, depth and flags
    // keep their last value until the case sets them.
    void SetUp() override {
        MovieTest::SetUp();
        object->AcquireSuites(host.StdParams());
        auto& s = object->mSettings;
        s.hasVideo = 1;
        s.width = 4;
        s.height = 2;
        s.sampleDuration = 1;
        s.pixelAspectNumerator = s.pixelAspectDenominator = 1;
        object->mFirstFrame = object->mNextFrameToWrite = 0;
        object->mEndFrame = 6;
        writer = OpenWriter("samples.mov", 25);
        // This one description serves all tests of the fixture, also those that write packed
        // 24-bit rows or DV samples. They check sample sizes, times and bytes, which come from the
        // sample tables and the file, not from the description.
        auto description = QT::CreateImageDescription(FourCC("raw "), u"", 4, 2, 32, 0, {1, 1});
        ASSERT_EQ(writer->AddTrack(QT::kTrackVideo, 25, 4, 2, description, &track), 0);
    }

    // An ARGB frame as the frame callback leaves it (rows from the last up, as the format stores
    // them); pixel x of picture row y holds (tag + y, x, x + 1) after its alpha.
    GV::IVideoFrameRef Frame(uint8_t tag) {
        GV::IVideoFrameRef frame;
        QL::CreateVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("argb")), 4, 2,
                             {1, 1}, {}, false, false);
        QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        for (int y = 0; y < 2; ++y) {
            uint8_t* row = memory->GetPixelAddress() + y * memory->GetRowBytes();
            for (int x = 0; x < 4; ++x) {
                row[x * 4] = 0xFF;
                // Row 0 in memory is the bottom row of the picture, so it gets tag + 1. With
                // Frame(7) the top picture row carries 7 and the bottom one 8.
                row[x * 4 + 1] = uint8_t(tag + (1 - y));
                row[x * 4 + 2] = uint8_t(x);
                row[x * 4 + 3] = uint8_t(x + 1);
            }
        }
        return frame;
    }

    void Queue(int32_t index, int32_t repeat, GV::IVideoFrameRef frame) {
        object->mFrameQueue[index].push(Wrenfield::FrameQueueEntry{std::move(frame), repeat, index, 0, 0, 1});
    }

    scrivel_test::Samples Finish() {
        EXPECT_EQ(writer->Finish(), 0);
        const scrivel_test::Movie movie = scrivel_test::ReadMovie(PathOf("samples.mov"));
        return scrivel_test::ExpandSamples(movie.Track(0));
    }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
    std::shared_ptr<QT::QTWriter> writer;
    uint64_t track = 0;
};

TEST_F(SampleWriterTest, FramesAreWrittenInIndexOrderAndOnlyWhenTheirTurnComes) {
    object->mSettings.videoCodec = FourCC("raw ");
    object->mSettings.bitDepthCode = 3;
    // Frame 1 arrives first. A write with frame 0 missing is not an error: it answers 0 and leaves
    // both the queue and the next index alone until the gap is filled.
    Queue(1, 1, Frame(10));
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
    EXPECT_EQ(object->mNextFrameToWrite, 0) << "frame 0 has not arrived";
    Queue(0, 1, Frame(0));
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
    EXPECT_EQ(object->mNextFrameToWrite, 2);
    const auto samples = Finish();
    ASSERT_EQ(samples.sizes.size(), 2u);
    EXPECT_EQ(samples.sizes[0], 4u * 4 * 2) << "32-bit as delivered";
    EXPECT_TRUE(object->mFrameQueue.empty());
}

TEST_F(SampleWriterTest, RgbAtEightBitsIsWrittenAsPacked24BitRows) {
    object->mSettings.videoCodec = FourCC("raw ");
    object->mSettings.bitDepthCode = 2;
    Queue(0, 1, Frame(7));
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
    const auto samples = Finish();
    ASSERT_EQ(samples.sizes.size(), 1u);
    // Depth code 2 drops the alpha byte: 4 pixels of 3 bytes in 2 rows make 24 bytes, so there is
    // no padding between rows. The rows run from the top down, although the frame holds them from
    // the bottom up.
    ASSERT_EQ(samples.sizes[0], 4u * 3 * 2);
    const auto bytes = scrivel_test::ReadFile(PathOf("samples.mov"), samples.offsets[0], samples.sizes[0]);
    const std::vector<uint8_t> expected = {7, 0, 1, 7, 1, 2, 7, 2, 3, 7, 3, 4, 8, 0, 1, 8, 1, 2, 8, 2, 3, 8, 3, 4};
    EXPECT_EQ(bytes, expected);
}

// Float frames (the output format of the deeper depth codes) become the track's 8-bit rows.
TEST_F(SampleWriterTest, RgbFromFloatFramesIsWrittenAsEightBitRows) {
    struct Case {
        int32_t depthCode;
        std::vector<uint8_t> expected;
    };
    // Depth code 4 gives the same packed RGB as code 2, and depth code 5 gives alpha-first pixels
    // of four bytes, where the alpha of 1.0 has become 255.
    const Case cases[] = {
        {4, {7, 0, 1, 7, 1, 2, 7, 2, 3, 7, 3, 4, 8, 0, 1, 8, 1, 2, 8, 2, 3, 8, 3, 4}},
        {5, {255, 7, 0, 1, 255, 7, 1, 2, 255, 7, 2, 3, 255, 7, 3, 4, 255, 8, 0, 1, 255, 8, 1, 2, 255, 8, 2, 3, 255, 8,
             3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthCode);
        SetUp();
        object->mSettings.videoCodec = FourCC("raw ");
        object->mSettings.bitDepthCode = c.depthCode;
        GV::IVideoFrameRef frame;
        ASSERT_EQ(QL::CreateVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("BGRf")),
                                       4, 2, {1, 1}, {}, false, false),
                  0);
        QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        for (int y = 0; y < 2; ++y) {  // from the last row up, as the format stores them
            uint8_t* row = memory->GetPixelAddress() + y * memory->GetRowBytes();
            for (int x = 0; x < 4; ++x) {
                // The floats are stored blue first. Each colour is a byte value divided by 255, so
                // scaling by 255 gives the integer back: a red of 7 / 255 must come out as 7.
                const float bgra[4] = {float(x + 1) / 255, float(x) / 255, float(7 + (1 - y)) / 255, 1.0f};
                std::memcpy(row + 16 * x, bgra, sizeof bgra);
            }
        }
        Queue(0, 1, frame);
        EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
        const auto samples = Finish();
        ASSERT_EQ(samples.sizes.size(), 1u);
        EXPECT_EQ(scrivel_test::ReadFile(PathOf("samples.mov"), samples.offsets[0], samples.sizes[0]), c.expected);
    }
}

TEST_F(SampleWriterTest, RepeatsBecomeOneLongSampleOrCopies) {
    for (bool expand : {true, false}) {
        SCOPED_TRACE(expand ? "expand stills" : "copies");
        SetUp();
        object->mSettings.videoCodec = FourCC("raw ");
        object->mSettings.bitDepthCode = 3;
        object->mSettings.expandStills = expand;
        object->mNextFrameToWrite = 4;  // two frames before the end
        Queue(4, 3, Frame(1));
        int passes = 0;
        // The repeat of 3 is cut to the two frames left before frame 6. With expandStills one call
        // writes one sample of duration 2; without it each call writes one copy of duration 1. The
        // limit of ten passes ends the loop if a call makes no progress.
        while (object->mNextFrameToWrite < object->mEndFrame && passes < 10) {
            EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
            ++passes;
        }
        EXPECT_EQ(object->mNextFrameToWrite, 6) << "the repeat is cut at the end";
        const auto samples = Finish();
        EXPECT_EQ(samples.sizes.size(), expand ? 1u : 2u);
        EXPECT_EQ(passes, expand ? 1 : 2);
        const scrivel_test::Movie movie = scrivel_test::ReadMovie(PathOf("samples.mov"));
        const scrivel_test::Box stts = movie.Track(0).At("mdia/minf/stbl/stts");
        // After four bytes of version and flags and four of entry count, the first entry holds the
        // sample count at 8 and the duration at 12. Two copies of equal duration share one entry,
        // so the count there is 2.
        EXPECT_EQ(stts.U32(8), expand ? 1u : 2u) << "sample count";
        EXPECT_EQ(stts.U32(12), expand ? 2u : 1u) << "sample duration";
    }
}

TEST_F(SampleWriterTest, AnEntryWithoutAFrameOrAStoppedExportEndsTheWrite) {
    Queue(0, 1, GV::IVideoFrameRef());
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 19);
    Queue(1, 1, Frame(0));
    // The failed frame is stepped over by hand, so that frame 1 is due and only the stop flag can
    // keep it from being written. A stop answers 0, where a missing frame answers 19.
    object->mNextFrameToWrite = 1;
    object->mStop = 1;
    EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0) << "stopped before it began";
}

}  // namespace

namespace {

// The 24p pulldown writes whole DV25 NTSC frames of 120000 bytes; anything else the queue
// holds fails the write before a byte of it is copied, merged or patched.
TEST_F(SampleWriterTest, PulldownRefusesSamplesThatAreNotWholeDVFrames) {
    // The sizes are far too small, one byte short, one byte over, and 144000, which is twelve DIF
    // sequences of 12000 bytes: a whole 625-line frame, yet not the ten sequences that the
    // pulldown needs.
    for (const uint32_t bytes : {36u, 119999u, 120001u, 144000u}) {
        SCOPED_TRACE(bytes);
        SetUp();
        auto& s = object->mSettings;
        s.videoCodec = FourCC("dvc ");
        s.pulldown24p = 1;
        s.mergeFields = 1;
        s.sampleDuration = 100;
        object->mDVFrameCounter = 1;  // the frame the next merge reads is copied first
        GV::IVideoFrameRef frame;
        ASSERT_EQ(QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("@vc ")), 720, 480,
                                             bytes, {1, 1}, {}),
                  0);
        Queue(0, 1, frame);
        EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 4);
        EXPECT_EQ(Finish().sizes.size(), 0u) << "nothing written";
    }
}

// DV frames handed over as the host stores them get the export's display aspect in their header
// packs; bytes too few to hold a DIF sequence are written as they came.
TEST_F(SampleWriterTest, DVFramesTooShortForTheirHeaderAreWrittenUntouched) {
    // One byte and three bytes end before byte 3, which tells the line standard; 11999 bytes reach
    // it but end one byte before a full sequence of 12000.
    for (const uint32_t bytes : {1u, 3u, 11999u}) {
        SCOPED_TRACE(bytes);
        SetUp();
        object->mSettings.videoCodec = FourCC("dvc ");
        object->mEndFrame = 1;
        GV::IVideoFrameRef frame;
        ASSERT_EQ(QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("@vc ")),
                                             720, 480, bytes, {1, 1}, {}),
                  0);
        QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        ASSERT_TRUE(memory);
        // With the pack identifier 0x61 in all bytes, each offset looks like the start of a
        // source-control pack, so a patch made without checking the length first would find
        // something to change.
        std::memset(memory->GetPixelAddress(), 0x61, bytes);
        Queue(0, 1, frame);
        EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
        const auto samples = Finish();
        ASSERT_EQ(samples.sizes.size(), 1u);
        EXPECT_EQ(samples.sizes[0], bytes);
        const uint8_t* stored = memory->GetPixelAddress();
        EXPECT_TRUE(std::all_of(stored, stored + bytes, [](uint8_t b) { return b == 0x61; }));
    }
}

// Whole DV frames as the host hands them over: the written sample carries the export's display
// aspect, and the host's bytes stay as they were.
TEST_F(SampleWriterTest, TheDisplayAspectIsSetInTheWrittenSampleNotInTheHostsBytes) {
    struct Case {
        uint32_t numerator, denominator;
        uint8_t display;
    };
    // Over 704 active pixels, 10:11 makes a picture 640 wide, which is 4:3 at 480 lines, and 40:33
    // makes one about 853 wide, which is 16:9. The display codes expected for them are 0 and 2.
    for (const Case& c : {Case{10, 11, 0}, Case{40, 33, 2}}) {
        SCOPED_TRACE(c.numerator);
        SetUp();
        Wrenfield::ExportSettings& s = object->mSettings;
        s.videoCodec = FourCC("dvc ");
        s.pixelAspectNumerator = c.numerator;
        s.pixelAspectDenominator = c.denominator;
        object->mEndFrame = 1;
        const std::vector<uint8_t> delivered = DVFrame(10, false);
        GV::IVideoFrameRef frame;
        ASSERT_EQ(QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("@vc ")),
                                             720, 480, delivered.size(), {1, 1}, {}),
                  0);
        QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        ASSERT_TRUE(memory);
        std::memcpy(memory->GetPixelAddress(), delivered.data(), delivered.size());
        // Queue gets a copy of the reference, so the frame and its memory live on here and the
        // host's bytes can be compared after the write.
        Queue(0, 1, frame);
        EXPECT_EQ(object->WriteQueuedVideoFrames(*writer, track), 0);
        const auto samples = Finish();
        ASSERT_EQ(samples.sizes.size(), 1u);
        ASSERT_EQ(samples.sizes[0], delivered.size());
        std::vector<uint8_t> written(delivered.size());
        std::ifstream movie(PathOf("samples.mov"), std::ios::binary);
        movie.seekg(std::streamoff(samples.offsets[0]));
        movie.read(reinterpret_cast<char*>(written.data()), std::streamsize(written.size()));
        ASSERT_TRUE(movie);
        for (uint32_t seq : {0u, 1u, 9u}) {
            const uint8_t* pack = written.data() + seq * CDVFrame::kSequenceBytes + (seq % 2 == 0 ? 453 : 248);
            EXPECT_EQ(pack[2], 0xF8 | c.display) << "sequence " << seq;
            EXPECT_EQ(pack[3], 0xFC) << "sequence " << seq;
        }
        EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), memory->GetPixelAddress()))
            << "the host's bytes changed";
    }
}

}  // namespace

namespace {

struct OutputCase {
    const char* what;
    const char code[5];      // the codec the user chose
    const char output[5];    // the codec of the track
    uint32_t callbackFormat; // what the export settled on queueing
    int64_t frameDuration;
    int32_t fieldType;
    bool written;
};

// DV samples are DV frames of the chosen codec's own size, rate and field order (or
// progressive frames), and a compressing codec's samples are its compressed frames; the
// conversion refuses every other picture, and the frame callback turns that into the export's
// error.
TEST(ConvertDeliveredFrame, TheTrackTakesOnlyFramesOfItsOwnFormat) {
    // Durations are in ticks, of which 25 × 10160640000 = 254016000000 make a second. 1001/30000
    // of that is 8475667200; dividing it by 29.97 gives 8475675675, which must be accepted as the
    // same rate. 24p at 1001/24000 is 10594584000 and passes, while exact 24 fps is 10584000000
    // and does not.
    const OutputCase cases[] = {
        {"DV25 NTSC", "dvc ", "dvc ", kPW_DV25_NTSC, 8475667200, 2, true},
        {"progressive frames", "dvc ", "dvc ", kPW_DV25_NTSC, 8475667200, 0, true},
        {"a rate given in frames a second", "dvc ", "dvc ", kPW_DV25_NTSC, 8475675675, 0, true},
        {"24p before its pulldown", "pr24", "dvc ", kPW_DV25_NTSC, 10594584000, 0, true},
        {"25 fps", "dvc ", "dvc ", kPW_DV25_NTSC, 10160640000, 0, false},
        {"24 fps", "pr24", "dvc ", kPW_DV25_NTSC, 10584000000, 0, false},
        {"the other field first", "dvc ", "dvc ", kPW_DV25_NTSC, 8475667200, 1, false},
        {"a height without a DV format: BGRA", "dvc ", "dvc ", kPW_BGRA_4444_8u, 8475667200, 0, false},
        {"uncompressed RGB", "raw ", "raw ", kPW_BGRA_4444_8u, 8475667200, 0, true},
        {"Animation without its encoder: BGRA", "rle ", "rle ", kPW_BGRA_4444_8u, 8475667200, 0, false},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host host;
        Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
        object->AcquireSuites(host.StdParams());
        ExportRequestRecord request{};
        request.exporterID = host.ExporterID();
        object->mExportRequest = &request;
        Wrenfield::BuildVideoCodecList(object->mVideoCodecCatalogue);
        // The codec the user chose is a host parameter, while the track's codec lies in mSettings.
        // They differ for 'pr24', whose track is 'dvc ', so both have to be given.
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(c.code)));
        auto& s = object->mSettings;
        s.videoCodec = FourCC(c.output);
        s.callbackPixelFormat = c.callbackFormat;
        s.width = 720;
        s.height = 480;
        s.frameDuration = c.frameDuration;
        s.fieldType = c.fieldType;
        s.pixelAspectNumerator = 10, s.pixelAspectDenominator = 11;
        s.dvFramesFit = object->DVFramesFitOutput();  // as reading the settings does
        const GV::IVideoFrameRef frame = hostsim::Renderer::RenderPattern(
            0, PW_PWPixelFormatToQELPixelFormat(c.callbackFormat), 720, 480, {10, 11});
        ASSERT_TRUE(frame);
        if (c.written) {
            EXPECT_TRUE(object->ConvertDeliveredFrame(frame)) << "the frame is queued";
        } else {
            EXPECT_THROW(object->ConvertDeliveredFrame(frame), std::exception);
        }
    }
}

}  // namespace
