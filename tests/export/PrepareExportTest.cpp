// The export settings, read into an exporter object from a stored preset and a request.
#include "Module/DebugSettings.h"
#include "Host.h"
#include "KMX/KMX.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "support/FrameDurations.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hostsim::ExportHost;

using testsupport::kFrame25;
// One frame at 30000/1001 frames per second. The time base is 254016000000 ticks a second, and
// 254016000000 * 1001 / 30000 gives 8475667200 with no remainder.
constexpr int64_t kFrame2997 = 8475667200;

// Ties a simulated host, an exporter object and a ten-frame request together. A test changes the
// stored parameters or the request, calls Prepare() and compares what the object took from them.
// The object holds a pointer to the request, so edits made after construction reach the next call.
// The host is declared first, so it is destroyed last and outlives the object that uses its
// suites.
class PrepareExportTest : public ::testing::Test {
protected:
    PrepareExportTest() {
        object->AcquireSuites(host.StdParams());
        request.exporterID = host.ExporterID();
        request.exportVideo = 1;
        request.startTime = 0;
        request.endTime = 10 * kFrame25;
        request.fileReference = ExportHost::kFileReference;
        object->mExportRequest = &request;
        SetCodec("apcn", 1920, 1080);
        SetFrameDuration(kFrame25);
    }

    // The array reference accepts only four characters plus the terminator, so shorter codes need
    // padding, as in "rle ". The depth is a stored code, not a number of bits: 2 is the 8-bit
    // setting.
    void SetCodec(const char (&code)[5], int32_t width, int32_t height, int32_t bitDepth = 2) {
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(code)));
        host.Params().SetInt("CRVNVideoWidth", width);
        host.Params().SetInt("CRVNVideoHeight", height);
        host.Params().SetInt("CRVNVideoBitDepth", bitDepth);
    }
    // The type is stored with the value because it decides how the value is read: 4 means ticks
    // per frame, while FrameDurationFallbacks uses 3 for frames per second and 2 for a rate code.
    void SetFrameDuration(int64_t ticks) {
        host.Params().SetInt64("CRVNVideoFPS", ticks);
        host.Params().SetType("CRVNVideoFPS", 4);
    }
    // Returns a reference into the object, not a copy. A reference kept from an earlier call
    // therefore shows the values of the latest one.
    const Wrenfield::ExportSettings& Prepare() {
        object->PrepareExport();
        return object->mSettings;
    }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
    ExportRequestRecord request{};
};

// The two expected numbers form the frame rate as a fraction: 254016000000 / 10594584000 equals
// 24000 / 1001.
struct TimescaleCase {
    int64_t frameDuration;
    uint32_t timescale, sampleDuration;
};

TEST_F(PrepareExportTest, MovieTimescaleWithAndWithoutTheLegacySuite) {
    const TimescaleCase cases[] = {
        {10594584000, 24000, 1001}, {10584000000, 24, 1}, {kFrame25, 25, 1},
        {kFrame2997, 30000, 1001},  {5080320000, 50, 1},  {4237833600, 60000, 1001},
    };
    for (bool legacy : {true, false}) {
        for (const TimescaleCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "legacy " << legacy << " frame " << c.frameDuration);
            // Set before the new object acquires its suites, so that acquisition sees the choice.
            // The fixture's own object acquired its suites in the constructor and would not show
            // the difference. Both settings must give the same timescales.
            host.Export().hasLegacySuite = legacy;
            Wrenfield::Wrenfield::Reference fresh(new Wrenfield::Wrenfield);
            fresh->AcquireSuites(host.StdParams());
            fresh->mExportRequest = &request;
            SetFrameDuration(c.frameDuration);
            fresh->PrepareExport();
            EXPECT_EQ(fresh->mSettings.frameDuration, c.frameDuration);
            EXPECT_EQ(fresh->mSettings.movieTimescale, c.timescale);
            EXPECT_EQ(fresh->mSettings.sampleDuration, c.sampleDuration);
        }
    }
}

TEST_F(PrepareExportTest, LongExportsHalveTheTimescaleUntilTheDurationFits) {
    host.Export().legacyAnswer = std::make_pair(30000, 1001);
    SetFrameDuration(kFrame2997);
    // At 30000 units a second the movie lasts 3000000 * 1001 = 3003000000 units, more than a
    // signed 32-bit number holds (2147483647). One halving brings it to about 1.5 billion. The
    // sample duration is halved in whole numbers, so 1001 becomes 500.
    request.endTime = 3000000 * kFrame2997;
    const auto& s = Prepare();
    EXPECT_EQ(s.movieTimescale, 15000u);
    EXPECT_EQ(s.sampleDuration, 500u);
}

TEST_F(PrepareExportTest, FrameDurationFallbacks) {
    SetFrameDuration(0);
    // Dividing by the rounded rate 29.97 and dropping the fraction gives 8475 ticks more than
    // kFrame2997, so this fallback can be told apart from the exact rate expected at the end of
    // the test.
    EXPECT_EQ(Prepare().frameDuration, 8475675675) << "not a frame duration: ticks per second / 29.97";
    host.Params().SetDouble("CRVNVideoFPS", 25.0);
    // The type is set after the value and now selects a rate: 25.0 frames per second has to be
    // turned into ticks.
    host.Params().SetType("CRVNVideoFPS", 3);
    EXPECT_EQ(Prepare().frameDuration, kFrame25);
    host.Params().SetType("CRVNVideoFPS", 2);
    EXPECT_EQ(Prepare().frameDuration, kFrame2997) << "the host's frame-rate code 4";
}

TEST_F(PrepareExportTest, DV24pBecomesDV25WithPulldown) {
    // The stored rate is 24000/1001, but the pulldown movie runs at 2997 / 100 = 29.97 frames per
    // second, so neither the codec nor the timing matches what was stored.
    SetCodec("pr24", 720, 480);
    SetFrameDuration(10594584000);
    const auto& s = Prepare();
    EXPECT_EQ(s.videoCodec, FourCC("dvc "));
    EXPECT_EQ(s.pulldown24p, 1);
    EXPECT_EQ(s.movieTimescale, 2997u);
    EXPECT_EQ(s.sampleDuration, 100u);
    EXPECT_EQ(s.mergeFields, 1);
    EXPECT_EQ(s.callbackPixelFormat, 0x1000821u);
    // Entry 15 of the host's export info switches field merging off. Nothing else changes between
    // the two calls, so the different result comes from this entry alone.
    host.Export().exportInfo[15] = 1;
    EXPECT_EQ(Prepare().mergeFields, 0);
}

// One row pairs a codec, height and depth with the pixel format asked of the host and the expected
// frameProcessing flag. Height and depth are inputs because they can change the format within one
// codec: "dvc " differs between 480 and 576 lines, "CFHD" between depths 2 and 3.
struct CallbackFormatCase {
    const char code[5];
    int32_t height;
    int32_t bitDepth;
    uint32_t format;
    uint8_t processing;
};

TEST_F(PrepareExportTest, CallbackPixelFormatByCodec) {
    // 'AVdn' with no compression stored: the fallback DNxHR HQ, so 'AVdh' frames ('@Vdh').
    const CallbackFormatCase cases[] = {
        {"raw ", 1080, 4, 0x1084, 0}, {"raw ", 1080, 2, 0x1004, 0},     {"apcn", 1080, 2, 0x6E637040, 1},
        {"ap4x", 1080, 5, 0x78347040, 1}, {"avc1", 1080, 2, 0x1A11, 0}, {"avc1", 576, 2, 0x1811, 0},
        {"CFHD", 1080, 2, 0x59464340, 1}, {"CFHD", 1080, 3, 0x48464340, 1}, {"rle ", 1080, 2, 0x20656C40, 1},
        {"AVdn", 1080, 2, 0x68645640, 1}, {"v210", 1080, 4, 0xa51, 1},   {"2vuy", 486, 2, 0x811, 1},
        {"dvc ", 480, 2, 0x1000821, 1},   {"dvc ", 576, 2, 0x1004, 0},   {"dvh5", 1080, 2, 0x6000a21, 1},
    };
    // The rows share one object, so a format left over from the row before would show up as a
    // failure. Read from the lowest byte up like '@Vdh', the "apcn" format 0x6E637040 is '@pcn'.
    for (const CallbackFormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.height << " depth " << c.bitDepth);
        SetCodec(c.code, 1920, c.height, c.bitDepth);
        const auto& s = Prepare();
        EXPECT_EQ(s.callbackPixelFormat, c.format);
        EXPECT_EQ(s.frameProcessing, c.processing);
    }
    // Changed only after the table, whose "rle " row expects the native encoder's format. With the
    // encoder off, the format is the one "raw " gets at depth 2.
    qelcore::debug::DebugDatabase::Get().SetEntry(Wrenfield::kDebugAnimationNativeEncoderEnabled, "false");
    SetCodec("rle ", 1920, 1080);
    EXPECT_EQ(Prepare().callbackPixelFormat, 0x1004u) << "without the native encoder";
}

struct ColorCase {
    const char code[5];
    int32_t width, height;
    uint16_t primaries, transfer, matrix;
};

TEST_F(PrepareExportTest, ColourCodesWithoutColourManagement) {
    // This flag is static and shared by the objects, so both colour tests set it themselves and do
    // not depend on the order in which they run.
    Wrenfield::sColorManagementSupported = false;
    // Both codec and size matter: "apcn" has other primaries at 576 lines than at 486, while "raw
    // " at 720x576 keeps 2, the value mColorPrimaries also has when no video is exported.
    const ColorCase cases[] = {
        {"apcn", 720, 576, 5, 1, 6}, {"apcn", 720, 486, 1, 1, 6}, {"apch", 1920, 1080, 1, 1, 1},
        {"avc1", 1280, 720, 1, 1, 1}, {"raw ", 720, 576, 2, 2, 2},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.code);
        Wrenfield::Wrenfield::Reference fresh(new Wrenfield::Wrenfield);
        fresh->AcquireSuites(host.StdParams());
        fresh->mExportRequest = &request;
        SetCodec(c.code, c.width, c.height);
        fresh->PrepareExport();
        EXPECT_EQ(fresh->mColorPrimaries, c.primaries);
        EXPECT_EQ(fresh->mTransferCharacteristics, c.transfer);
        EXPECT_EQ(fresh->mMatrixCoefficients, c.matrix);
    }
}

TEST_F(PrepareExportTest, ColourCodesFromTheHostsColourManagement) {
    Wrenfield::sColorManagementSupported = true;
    // The first three entries come back as primaries, transfer and matrix. Without colour
    // management "apch" at this size gives 1, 1, 1, so 9, 18, 9 can only be the host's answer.
    host.Export().colorCodes = {9, 18, 9, 10, 0, 0, 0};
    // A marker byte: finding it in lastColorSpace shows that the request's own colour space was
    // handed to the host.
    request.colorSpace[0] = 0x5A;
    SetCodec("apch", 1920, 1080);
    host.Params().SetInt("CRVNRenderDeepColor", 1);
    Prepare();
    EXPECT_EQ(object->mColorPrimaries, 9);
    EXPECT_EQ(object->mTransferCharacteristics, 18);
    EXPECT_EQ(object->mMatrixCoefficients, 9);
    EXPECT_EQ(host.Export().lastColorSpace[0], 0x5A) << "the request's colour space is asked about";
}

TEST_F(PrepareExportTest, OutputPath) {
    // Doubled slashes and "./" are folded away. The long-path prefix is dropped for a file
    // directly in the drive's root but kept for one in a directory. "\\?\C:\a" has exactly 8
    // units, the shortest that loses it.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/tmp//exports/./clip.mov", u"/tmp/exports/clip.mov"},
        {u"\\\\?\\C:\\clip.mov", u"C:\\clip.mov"},
        {u"\\\\?\\C:\\dir\\clip.mov", u"\\\\?\\C:\\dir\\clip.mov"},
        {u"\\\\?\\C:\\a", u"C:\\a"},
        {u"\\\\?\\C:\\", u"\\\\?\\C:\\"},  // fewer than 8 units keeps the prefix
    };
    for (const auto& [given, expected] : cases) {
        host.Export().outputPath = given;
        EXPECT_EQ(object->GetOutputFilePath(), expected);
    }
    request.fileReference = 99;  // a file the host does not know
    EXPECT_EQ(object->GetOutputFilePath(), u"");
}

TEST_F(PrepareExportTest, AlphaIsReadOnlyUnderTheBatchEncoderAndOnlyWhenVisible) {
    host.Params().SetInt("CRVNVideoAlphaType", 1);
    host.Params().SetInt("CRVNVideoAlphaMatteColor", 0x00FF8040);
    host.Params().SetInt("CRVNVideoAlphaInvert", 1);
    // The application type is still 0 here, so the stored alpha values are ignored although they
    // are present.
    Prepare();
    EXPECT_EQ(object->mAlpha, 0);
    EXPECT_EQ(object->mMatteColor, 0u);
    KMX::SetApplicationType(1);
    Prepare();
    EXPECT_EQ(object->mAlpha, 1);
    EXPECT_EQ(object->mMatteColor, 0x00FF8040u);
    EXPECT_EQ(object->mInvertAlpha, 1);
    // The record is read, marked hidden and written back, so its value stays 1. The 0 expected
    // afterwards comes from the hidden mark, not from a changed value.
    ParamValueRecord hidden{};
    ASSERT_TRUE(host.GetParam("CRVNVideoAlphaInvert", hidden));
    hidden.hidden = 1;
    host.SetParam("CRVNVideoAlphaInvert", hidden);
    Prepare();
    EXPECT_EQ(object->mInvertAlpha, 0);
    // The application type belongs to no fixture member, so it is put back by hand for the tests
    // that follow.
    KMX::SetApplicationType(0);
}

TEST_F(PrepareExportTest, SettingsOfAMissingMediumKeepTheirInitialValues) {
    // The constructor has already stored a codec, size and frame rate. They must be passed over
    // because the request asks for no video, while the audio rate is still read.
    request.exportVideo = 0;
    request.exportAudio = 1;
    host.Params().SetInt("CRVNAudioRatePerSecond", 48000);
    const auto& s = Prepare();
    EXPECT_EQ(s.hasVideo, 0);
    EXPECT_EQ(s.videoCodec, 0u);
    EXPECT_EQ(s.movieTimescale, 0u);
    EXPECT_EQ(s.sampleRate, 48000);
    EXPECT_EQ(object->mColorPrimaries, 2);
}

}  // namespace
