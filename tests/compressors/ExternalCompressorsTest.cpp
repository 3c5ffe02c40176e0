// Animation, DNxHD/DNxHR and ProRes frames made by the frame callback from the host's
// pattern: their pixel formats, that libavcodec decodes them to the pattern, and what happens
// when the codec is missing, refuses the compression or fails for one frame.
#include "support/ExportCompressorCheck.h"
#include "Codecs/ExternalCompressors.h"
#include "Pallant/DNxHD.h"
#include "Pallant/ProRes.h"
#include "Pallant/Testing.h"
#include "ParamUtils.h"
#include "Export/PixelFormatUtils.h"
#include "support/CopyingCompressor.h"

#include <atomic>

namespace {

using compressors_test::Output;
using framestest::ExportInProgress;
using framestest::Name;
using framestest::NoThreads;

// An export whose frames the test delivers itself.
struct DirectExport {
    // The output is set up after the renderer has started and before the first frame, because
    // Deliver reads the render pixel format that the export object holds by then.
    explicit DirectExport(const Output& o) : e(NoThreads()) {
        e.Range(0, 100, 8);
        e.StartRenderer();
        compressors_test::SetUpOutput(e, o);
    }
    ~DirectExport() { Pallant::testing::SetCompressorFactory({}); }
    // Delivers frame `index` in the render pixel format; the frame it was filed with.
    GV::IVideoFrameRef Deliver(int32_t index) {
        // The buffer passes to the export with this call: the tests count one disposed buffer for
        // each delivered frame, whether or not it could be compressed.
        e.Deliver(index, 0, 1, e.MakeFrameBuffer(index, e.object->mRenderPixelFormat.format));
        // The frame can be empty. A failed compression still files an entry under its index, so
        // callers test the reference before they use it.
        return e.Queued(index).frame;
    }
    ExportInProgress e;
};

// One row of the decoding table: the output to export, how libavcodec must be told to read the
// result, and what the result has to look like.
struct DecodeCase {
    Output output;
    const char* decoder;
    // Zero where the bitstream itself tells the decoder its depth. Animation data does not, so
    // those rows pass 24, or 32 when there is alpha.
    int bitsPerCodedSample;
    // Four characters and the terminator. In the table it is the codec's code with '@' in place of
    // the first character, so "apcn" gives "@pcn".
    const char compressedName[5];
    bool alpha;      // the decoded picture has an alpha channel
    // In decibels, and a lower bound: lossless Animation asks for 99, while DNxHR 444 has to reach
    // only 32.
    double minPSNR;
};

TEST(ExternalCompressors, EveryOutputDecodesToTheHostsPattern) {
    // The bounds are a few dB below what each codec gives the pattern; a picture upside down
    // or in the wrong layout falls far below them.
    const DecodeCase cases[] = {
        {{"apco", 2, false, 64, 48}, "prores", 0, "@pco", false, 29},
        {{"apcs", 2, false, 64, 48}, "prores", 0, "@pcs", false, 37},
        {{"apcn", 2, false, 64, 48}, "prores", 0, "@pcn", false, 38},
        {{"apcn", 4, true, 64, 48}, "prores", 0, "@pcn", false, 38},
        {{"apch", 2, true, 64, 48}, "prores", 0, "@pch", false, 38},
        {{"apch", 2, false, 64, 720}, "prores", 0, "@pch", false, 42},  // 'uyv7': Rec. 709
        {{"ap4h", 3, false, 64, 48}, "prores", 0, "@p4h", true, 48},
        {{"ap4h", 5, true, 64, 48}, "prores", 0, "@p4h", true, 68},
        {{"ap4x", 2, false, 64, 48}, "prores", 0, "@p4x", false, 48},
        {{"ap4x", 4, true, 64, 48}, "prores", 0, "@p4x", false, 68},
        {{"AVdn", 2, false, 256, 120, 1016}, "dnxhd", 0, "@Vdn", false, 40},  // DNxHR HQ
        {{"AVdn", 2, false, 256, 120, 1017}, "dnxhd", 0, "@Vdn", false, 40},  // DNxHR HQX, 'v211'
        {{"AVdn", 2, false, 256, 120, 1018}, "dnxhd", 0, "@Vdn", false, 32},  // DNxHR 444, 'Argb'
        {{"AVdn", 2, false, 960, 720, 1011}, "dnxhd", 0, "@Vdn", false, 41},  // DNxHD 1258
        {{"rle ", 2, false, 64, 48}, "qtrle", 24, "@le ", false, 99},         // lossless
        {{"rle ", 3, false, 64, 48}, "qtrle", 32, "@le ", true, 99},
    };
    for (const DecodeCase& c : cases) {
        const Output& o = c.output;
        SCOPED_TRACE(testing::Message() << o.code << " depth " << o.bitDepthCode << " " << o.width << "x" << o.height
                                        << " " << o.dnxIndex);
        // Each row gets its own export, since the compressor is kept in the export object and one
        // made for another codec must not be met here.
        DirectExport x(o);
        // Two frames go through the same export, so a compressor that has already done one frame
        // is checked as well. The index also goes to the comparison, which picks the pattern to
        // expect.
        for (const int32_t index : {5, 6}) {
            const GV::IVideoFrameRef frame = x.Deliver(index);
            ASSERT_TRUE(frame) << "frame " << index;
            EXPECT_EQ(frame->GetPixelFormat(), qelmediatypes::LookupPixelFormat(Name(c.compressedName)));
            EXPECT_EQ(frame->GetWidth(), o.width);
            bool alpha = false;
            // DecodedPSNR also fills in `alpha` from the decoded picture, so the check of the
            // alpha channel has to come after this call.
            EXPECT_GE(compressors_test::DecodedPSNR(c.decoder, compressors_test::FrameBytes(frame), c.bitsPerCodedSample,
                                                    x.e.object->mSettings.videoCodec,
                                                    o.width, o.height, index, x.e.object->mRenderPixelFormat, alpha),
                      c.minPSNR)
                << "frame " << index;
            EXPECT_EQ(alpha, c.alpha);
        }
        // Both host buffers must have been given back by now, one for each delivered frame.
        EXPECT_EQ(x.e.Buffers().Disposed(), 2u);
        if (Wrenfield::IsProResFamilyCodec(x.e.object->mSettings.videoCodec)) {
            // Small frames: the run of samples is ended every 120.
            EXPECT_EQ(x.e.object->mProResFlushEnabled, 1);
            EXPECT_EQ(x.e.object->mProResFlushInterval, 120u);
        }
    }
}

TEST(ExternalCompressors, DNxHRFramesCarryTheDNxHDCompressedFormat) {
    DirectExport x({"AVdn", 2, false, 256, 120, 1015});  // DNxHR SQ
    // The setting is changed after the output is set up but before the first frame, so the
    // compression runs with 'AVdh' in the settings. The frame must still carry '@Vdn' and not a
    // name built from the new code.
    x.e.object->mSettings.videoCodec = FourCC("AVdh");  // as the export settings leave DNxHR
    const GV::IVideoFrameRef frame = x.Deliver(1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPixelFormat(), Wrenfield::DNxCompressedFrameFormat());
    // Compared with the literal name too, so that the check above cannot pass with the frame and
    // the helper wrong in the same way.
    EXPECT_EQ(Wrenfield::DNxCompressedFrameFormat().format, Name("@Vdn"));
}

TEST(ExternalCompressors, TheProResRunLimitFollowsTheTargetFrameSize) {
    // The expected values fit 4194304 divided by the target, rounded down and held to 120. A
    // target of 100000 gives 41, and 20000 would give 209 and is cut to 120. A zero target gives 0
    // with no division, and one byte over 4194304 gives 0 as well.
    const struct {
        uint32_t target;
        uint64_t interval;
    } cases[] = {{100000, 41}, {20000, 120}, {0, 0}, {4194304, 1}, {4194305, 0}};
    for (const auto& c : cases) EXPECT_EQ(Wrenfield::ProResFlushInterval(c.target), c.interval) << c.target;

    // An HD HQ compressor: about 917 kB a frame, so a run of 4 samples.
    uint32_t target = 0;
    // The constructor reports the codec's target frame size through its last argument. A run of 4
    // needs a target from 838861 to 1048576 bytes, and 4194304 / 917000 is about 4.6, which rounds
    // down to 4.
    const Wrenfield::ProResExternalCompressor hq(1920, 1080, 0, 1, qelmediatypes::LookupPixelFormat(Name("uyv7")), 0,
                                                 FourCC("apch"), 1, 1, 1, target);
    EXPECT_GT(target, 0u);
    EXPECT_EQ(Wrenfield::ProResFlushInterval(target), 4u);
}

TEST(ExternalCompressors, AFailedCompressionEmptiesThatFrameOnly) {
    // One output for each of the three codec families, as a failed frame must be handled alike in
    // all of them.
    for (const Output& o : {Output{"apcn", 2, false, 32, 18}, Output{"AVdn", 2, false, 256, 120, 1016},
                            Output{"rle ", 2, false, 32, 18}}) {
        SCOPED_TRACE(o.code);
        DirectExport x(o);
        std::atomic<int> calls{0};
        // The lambda holds `calls` by reference, so the count is shared by whatever compressors
        // the factory makes. The failure falls on frame 1, between two frames that must succeed.
        Pallant::testing::SetCompressorFactory(
            [&](uint32_t) { return std::make_shared<testsupport::CopyingCompressor>(calls, /*failAt=*/1); });
        EXPECT_TRUE(x.Deliver(0));
        EXPECT_FALSE(x.Deliver(1));
        // The frame after the failure shows that the export goes on compressing and does not give
        // up on the codec.
        EXPECT_TRUE(x.Deliver(2));
        EXPECT_EQ(x.e.QueuedIndices(), 3u) << "the empty frame is filed for the writer to refuse";
        // The refused frame leaves the export's first error unset at this stage.
        EXPECT_EQ(x.e.object->mFirstError, 0);
    }
}

TEST(ExternalCompressors, DNxOutputThatCannotBeCompressedGivesEmptyFrames) {
    struct Case {
        const char* what;
        uint32_t index;
        int32_t alphaType;
        bool dnhdAvailable;
    };
    // Three separate reasons for having no codec: the compressor is not installed, the resolution
    // index names no fixed compression, or the alpha type asks for compressed alpha. The last two
    // leave the compressor available, so the refusal has to come from the parameters.
    for (const Case& c : {Case{"no DNx compressor", 1016, 0, false}, Case{"match source", 0x7FFFFFFF, 0, true},
                          Case{"compressed alpha", 1016, 1, true}}) {
        SCOPED_TRACE(c.what);
        DirectExport x({"AVdn", 2, false, 256, 120, c.index});
        // Set before the first Deliver, because the compressor is made once and later frames reuse
        // it.
        x.e.host.Params().SetInt("CRVNDNxHDAlphaType", c.alphaType);
        if (!c.dnhdAvailable)
            Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Pallant::testing::Availability::Unavailable);
        // These checks are EXPECT and not ASSERT, so a failure still reaches the line at the end
        // of the loop that makes the compressor available again.
        EXPECT_FALSE(x.Deliver(0));
        EXPECT_FALSE(x.Deliver(1));
        EXPECT_TRUE(x.e.object->mExternalCompressor.load()) << "made once; it holds no usable codec";
        EXPECT_EQ(x.e.Buffers().Disposed(), 2u);
        // Availability is shared by all tests, so it is put back after each case, including those
        // that did not change it.
        Pallant::testing::SetCompressorAvailability(FourCC("dnhd"), Pallant::testing::Availability::Installed);
    }
}

TEST(ExternalCompressors, NoAnimationCompressorIsMadeForOtherOutput) {
    DirectExport x({"rle ", 2, false, 32, 18});
    // The export was set up for Animation and only the parameter now says ProRes, so the method
    // has to look at the codec parameter before it makes anything.
    x.e.host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC("apcn")));
    GV::IVideoFrameRef frame;
    void* buffer = x.e.MakeFrameBuffer(1, Name("argb"));
    x.e.object->MakeAnimationCompressedFrame(frame, buffer);
    // Called directly, the method leaves the buffer with its caller, so the test gives it back
    // itself.
    x.e.Buffers().Dispose(buffer);
    EXPECT_FALSE(frame);
    EXPECT_FALSE(x.e.object->mExternalCompressor.load());
}

// The DNx helper's answers the compressors and the render format rely on.
TEST(DNxParamHelper, CompressionIDAndPreferredFormatFollowTheResolution) {
    const struct {
        uint32_t index;
        const char codec[5];
        uint32_t id;
        // Equal to `index` in every row: asking for the ID or the pixel format must not write a
        // corrected index back to the parameter.
        uint32_t storedAfter;
        const char preferred[5];
    } cases[] = {
        {1016, "AVdn", 1272, 1016, "uyv7"},
        {1017, "AVdn", 1271, 1017, "v211"},
        {1018, "AVdn", 1270, 1018, "Argb"},
        {1011, "AVdn", 1258, 1011, "uyv7"},
        {0x7FFFFFFF, "AVdn", 0x7FFFFFFF, 0x7FFFFFFF, "uyv7"},
        {5, "AVdn", 1272, 5, "uyv7"},     // an index of no entry: DNxHR HQ, never stored at export
        {5, "apcn", 0, 5, "uyv7"},        // not DNx output: left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.codec);
        ExportInProgress e(NoThreads());
        e.SetCodec(c.codec);
        e.host.Params().SetInt("CRVNVideoResolution", int32_t(c.index));
        const DNxParamHelper& helper = e.object->mDNxParamHelper;
        const uint32_t id = e.object->GetExporterID();
        EXPECT_EQ(helper.GetCompressionID(id, 0, e.object->mExportParamSuite), c.id);
        EXPECT_EQ(helper.GetPreferredPixelFormat(id, 0, e.object->mExportParamSuite),
                  qelmediatypes::LookupPixelFormat(Name(c.preferred)));
        // Read after both queries, so that a write by either of them would show.
        const std::optional<hostsim::StoredParam> stored = e.host.Params().Find("CRVNVideoResolution");
        ASSERT_TRUE(stored);
        EXPECT_EQ(ParamFieldValue<uint32_t>(stored->record.value), c.storedAfter);
        // Picks the 'AVdn' rows; 'apcn' starts with a small letter and is left out. For DNx output
        // the render format must agree with what the helper prefers.
        if (c.codec[0] == 'A') {
            EXPECT_EQ(Wrenfield::GetRenderPixelFormat(*e.object, FourCC(c.codec), 2, false, 1080),
                      qelmediatypes::LookupPixelFormat(Name(c.preferred)));
        }
    }
}

}  // namespace
