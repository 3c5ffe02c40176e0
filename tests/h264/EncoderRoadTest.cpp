// The exporter's side of the H.264 encoder: its set-up, the feed in frame order, and the road
// of the encoded samples into the frame queue, against a scripted encoder.
#include "Export/ExportResults.h"
#include "Codecs/H26xEncoding.h"
#include "Pallant/Testing.h"
#include "Codecs/StartCodes.h"
#include "qelcore/String.h"
#include "support/ExportInProgress.h"
#include "h264/FakeEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using framestest::ExportInProgress;
using h264test::FakeEncoder;
using h264test::ScriptedUnit;
using Bytes = std::vector<uint8_t>;

// One second is 254016000000 ticks at this rate: 254016000000 * 1001 / 30000 = 8475667200, with no
// remainder.
constexpr int64_t k2997 = 8475667200;  // ticks a frame at 30000/1001

// An export set up for H.264 with a scripted encoder made by the codec library's factory.
struct H264Export : ExportInProgress {
    // The factory hands out the same encoder on each call, so a test can script it through
    // `encoder` before the set-up and read its records afterwards.
    H264Export() {
        SetCodec("avc1");
        object->mSettings.ticksPerSecond = qelmediatypes::kTicksPerSecond;
        encoder = std::make_shared<FakeEncoder>();
        Pallant::testing::SetH264CodecFactory([this] { return encoder; });
    }
    // The installed factory holds a pointer to this object. It is replaced here, or a later test
    // would call into a destroyed fixture.
    ~H264Export() { Pallant::testing::SetH264CodecFactory({}); }

    // The bytes of the queued entries under `index`, in order.
    std::vector<Wrenfield::FrameQueueEntry> Group(int32_t index) {
        // The lock is held until the copy is complete, and an index with nothing filed gives an
        // empty vector.
        qelcore::threads::RecursiveMutexLock lock(object->mFrameQueueLock);
        std::vector<Wrenfield::FrameQueueEntry> out;
        auto it = object->mFrameQueue.find(index);
        if (it == object->mFrameQueue.end()) return out;
        // A queue can be read only by popping it, so a copy is emptied and the export's own
        // entries stay filed for later checks.
        for (auto q = it->second; !q.empty(); q.pop()) out.push_back(q.front());
        return out;
    }
    // Parks a frame buffer for the encoder as the frame callback does (the pattern of `index`
    // in 'uyv7' when none is given).
    void Park(int32_t index, int32_t repeat, void* buffer = nullptr, bool pattern = true) {
        // With no buffer and `pattern` false the entry is parked with a null buffer, which is how
        // a frame without pixels is staged.
        if (!buffer && pattern) buffer = MakeFrameBuffer(index, framestest::Name("uyv7"));
        // The count goes up for each parked frame. The feed has to bring it down again, and the
        // feed tests check that it ends at 0.
        ++object->mFramesInFlight;
        qelcore::threads::RecursiveMutexLock lock(object->mH26xFrameLock);
        // try_emplace keeps an entry already parked under this index. A second Park of the same
        // index would raise the count without adding a frame, so each test parks an index once.
        object->mH26xFrames.try_emplace(index, Wrenfield::H26xFrameEntry{repeat, buffer});
    }

    // Shared with the export after the set-up, so what the export calls is recorded in the object
    // the test reads.
    std::shared_ptr<FakeEncoder> encoder;
};

// An encoded sample is stored as a single row, so the row bytes are its length in bytes. A frame
// without memory access gives an empty vector, which then fails the comparison with the expected
// sample.
Bytes SampleBytes(const Wrenfield::FrameQueueEntry& e) {
    const QL::IVideoFrameMemoryAccess* m = QL::GetMemoryAccess(e.frame);
    if (!m) return {};
    return Bytes(m->GetPixelAddress(), m->GetPixelAddress() + m->GetRowBytes());
}

// Each row of the table fills the settings and the parameter store, runs the set-up and compares
// the one recorded Init call with the call expected for that row. The pass must start after Init,
// and there must be no other call.
TEST(H264SetUp, PassesTheExportParametersToInitThenStartsTheOnlyPass) {
    struct Case {
        const char* name;
        int32_t profile, level, tvStandard, encoding;
        double target, max;
        bool keyframeBox;
        int32_t keyframes, fieldType, hdr10, rec2020Param, hdrParam;
        int64_t frameDuration;
        int32_t colorSpace = 0;
        bool hdr10Sent = false;  // the mastering and light levels go only into an HDR stream
    };
    // The two rows that ask for HDR10 share their profile, level, rates and parameters. Colour
    // space 3 sends the levels and colour space 0 does not, so the request alone is not enough.
    const Case cases[] = {
        {"High VBR, key frames every 30", 3, 41, 1, 2, 8, 12, true, 30, 0, 0, 0, 0, framestest::kFrame25},
        // The check box, not the value, says whether the interval is set.
        {"High 10 CBR, HDR10, box off", 4, 100, 0, 0, 20, 0, false, 12, 1, 1, 1, 1, k2997, 3, true},
        {"HDR10 asked for in a BT.709 stream", 4, 100, 0, 0, 20, 0, false, 12, 0, 1, 1, 1, k2997, 0, false},
        {"Baseline, lower field first", 0, 30, 0, 2, 2, 4, true, 1, 2, 0, 0, 1, framestest::kFrame25},
        // No frame duration: the largest one.
        {"no duration", 1, 40, 1, 2, 5, 5, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H264Export e;
        Wrenfield::ExportSettings& s = e.object->mSettings;
        s.width = 1280, s.height = 720, s.fieldType = c.fieldType, s.frameDuration = c.frameDuration;
        s.startTime = 3 * framestest::kFrame25, s.endTime = 40 * framestest::kFrame25;
        s.keyFrameInterval = c.keyframes;
        hostsim::ParamStore& p = e.host.Params();
        p.SetInt("CRVNVideoMPEGProfile", c.profile);
        p.SetInt("CRVNVideoMPEGProfileLevel", c.level);
        p.SetInt("CRVNMPEGTVStandard", c.tvStandard);
        p.SetInt("CRVNVideoBitrateEncoding", c.encoding);
        p.SetDouble("CRVNVideoTargetBitrate", c.target);
        p.SetDouble("CRVNVideoMaxBitrate", c.max);
        p.SetInt("CRVN_VIDEO_HDR10", c.hdr10);
        p.SetInt("CRVNExportColorSpace", c.colorSpace);
        p.SetInt("CRVNH26xColorPrimariesParam", c.rec2020Param);
        p.SetInt("CRVNH26xHDRParam", c.hdrParam);
        p.SetInt("CRVNMPEGMultiplexer", int32_t(FourCC("MP4 ")));
        p.SetInt("CRVNMPEGMuxStreamCompatibility", int32_t(FourCC("STD ")));
        // The number and the check box travel in one record: the value is copied in as raw bytes
        // and the box goes into optionalEnabled. The second row has 12 with the box off, and Init
        // must still receive both.
        ParamValueRecord keyframes{};
        std::memcpy(keyframes.value, &c.keyframes, sizeof c.keyframes);
        keyframes.optionalEnabled = c.keyframeBox ? 1 : 0;
        p.Set("CRVNKeyframeEvery", keyframes);
        // The inner block drops the local reference, so the export alone keeps the old encoder
        // alive. The weak pointer can then expire only if the set-up lets go of it.
        std::weak_ptr<Pallant::H264Codec> previous;
        {
            auto old = std::make_shared<FakeEncoder>();
            previous = old;
            e.object->mH26xEncoder = old;
        }

        ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
        EXPECT_TRUE(previous.expired()) << "the previous encoder is released";
        EXPECT_EQ(e.object->mH26xEncoder, e.encoder);
        EXPECT_EQ(e.encoder->calls, (std::vector<std::string>{"init", "pass 0"}));
        ASSERT_EQ(e.encoder->inits.size(), 1u);

        // What the parameter helper answers, as the set-up must pass it on.
        const auto helper = e.object->MakeH26xParamHelper(e.host.ExporterID());
        // The expected values are asked of the helper rather than written out, so this test covers
        // the passing on and not the helper's own answers. Both structures are compared byte by
        // byte, so they start from set values.
        colorimetry_t hdr10{};
        helper->GetHDR10Metadata(hdr10);
        zpSEIColorCodesRec codes{1, 1, 1, 8, 0, 0, 0};
        helper->GetExportColorimetry(codes);
        const int64_t ticks = c.frameDuration != 0 ? c.frameDuration : std::numeric_limits<int64_t>::max();
        // The values are positional and must follow the field order of InitCall. The frame
        // duration appears twice because Init takes the frame rate twice, and the last value is
        // the export itself, which the encoder must get as its callback context.
        const h264test::InitCall expected{
            true, false, ticks, 1280, 720, 1, 1, c.fieldType, c.tvStandard, c.profile, c.level, 0, c.hdr10Sent,
            h264test::Bytes(&hdr10, sizeof hdr10), c.encoding, c.target, c.max, c.keyframeBox, c.keyframes, false,
            int32_t(FourCC("MP4 ")), int32_t(FourCC("STD ")), 0, u"", 0, true, helper->IsHardwareEncodingSelected(),
            helper->IsRec2020Primaries(c.rec2020Param != 0), helper->IsHDRTransfer(c.hdrParam != 0),
            h264test::Bytes(&codes, sizeof codes), Wrenfield::sColorManagementSupported,
            helper->GetSourceStartFrame(), 0, s.startTime, s.endTime, false, ticks, 0, false, true,
            e.object.Get()};
        // Compared as text, so that a mismatch prints the fields by name instead of a bare
        // inequality.
        EXPECT_EQ(h264test::Text(e.encoder->inits[0]), h264test::Text(expected));
    }
}

// Two different Init failures end in the same export result with exactly one message shown. The
// call list stops at "init", so no pass is started on an encoder that refused its parameters.
TEST(H264SetUp, AFailedInitEndsTheExportBeforeAnyFrameIsRequested) {
    for (const int32_t failure : {int32_t(Pallant::kH26xErrInvalidArgument), int32_t(Pallant::kH26xErrCodec)}) {
        H264Export e;
        e.encoder->initResult = failure;
        EXPECT_EQ(e.object->SetUpH26xEncoder(), Wrenfield::kResultEncoderRefused);
        const std::vector<hostsim::ShownMessage> shown = e.host.Export().Messages();
        ASSERT_EQ(shown.size(), 1u);
        // rfind from position 0 can match only at the start, so this checks the opening of the
        // message and leaves the rest open.
        EXPECT_EQ(qelcore::string::UTF16ToStd8String(shown[0].text).rfind("The H.264 encoder cannot take ", 0), 0u);
        EXPECT_EQ(e.encoder->calls, std::vector<std::string>{"init"});
        // The fake sets its input format only when Init returns 0, so after a refusal the format
        // must still be the one that stands for none.
        EXPECT_EQ(e.encoder->mInputPixelFormat, Pallant::kH26xNoInputPixelFormat);
    }
    {
        // A pass that does not start: the error shown says so.
        H264Export e;
        // Init succeeds here and StartVideoPass fails. The result is the same as for a refused
        // Init, but the message differs and carries the encoder's number.
        e.encoder->passResult = Pallant::kH26xErrCodec;
        EXPECT_EQ(e.object->SetUpH26xEncoder(), Wrenfield::kResultEncoderRefused);
        const std::vector<hostsim::ShownMessage> shown = e.host.Export().Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(qelcore::string::UTF16ToStd8String(shown[0].text),
                  "The H.264 encoder could not start (its result -4).");
    }
    // An encoder the codec library cannot make.
    H264Export e;
    // Replaces the fixture's factory after construction. No encoder at all has its own result,
    // apart from that of an encoder that refuses.
    Pallant::testing::SetH264CodecFactory([] { return nullptr; });
    EXPECT_EQ(e.object->SetUpH26xEncoder(), Wrenfield::kResultNotMade);
}

// Each start code is replaced by a four-byte big-endian length of the unit behind it. A four-byte
// code is overwritten in place, while a three-byte code makes the sample one byte longer.
TEST(H264Samples, StartCodesOfThreeAndFourBytesBecomeLengths) {
    struct Case {
        const char* name;
        Bytes in, out;
    };
    // In the mixed row 15 bytes become 16: the units 06, 25 01 and 21 get the lengths 1, 2 and 1,
    // and only the middle code had three bytes. In the last row 00 00 03 01 stays inside the unit,
    // whose length is 5.
    const Case cases[] = {
        {"one unit at 0", {0, 0, 0, 1, 0x65, 7, 8}, {0, 0, 0, 3, 0x65, 7, 8}},
        {"two four-byte codes", {0, 0, 0, 1, 9, 0, 0, 0, 1, 0x41, 2}, {0, 0, 0, 1, 9, 0, 0, 0, 2, 0x41, 2}},
        {"three-byte codes grow", {0, 0, 1, 6, 5, 0, 0, 1, 0x41}, {0, 0, 0, 2, 6, 5, 0, 0, 0, 1, 0x41}},
        {"mixed", {0, 0, 0, 1, 6, 0, 0, 1, 0x25, 1, 0, 0, 0, 1, 0x21},
         {0, 0, 0, 1, 6, 0, 0, 0, 2, 0x25, 1, 0, 0, 0, 1, 0x21}},
        {"bytes before the first code stay", {7, 0, 0, 1, 5}, {7, 0, 0, 0, 1, 5}},
        {"no start code", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"escaped zeros are no code", {0, 0, 0, 1, 0x65, 0, 0, 3, 1}, {0, 0, 0, 5, 0x65, 0, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.in;
        const size_t size = Wrenfield::LengthPrefixedSize(b.data(), b.size());
        EXPECT_EQ(size, c.out.size());
        // The conversion works in place, so the buffer must have its final size beforehand, while
        // the call is given the size of the input. Taking the larger of the two keeps the input
        // whole even if the predicted size were too small.
        b.resize(std::max(size, b.size()));
        EXPECT_EQ(Wrenfield::ConvertStartCodesToLengths(b.data(), c.in.size()), c.out.size());
        b.resize(size);
        EXPECT_EQ(b, c.out);
    }
}

// Bytes with every 00 00 00 01 written as 00 00 01 until none is left.
Bytes ThreeByteCodes(Bytes b) {
    // One pass is not enough, because an erase can form a new match behind the scan. 00 00 00 00
    // 01 becomes 00 00 00 01 in the first pass and 00 00 01 in the second, so any longer run of
    // zeros before a 01 shrinks to two.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t p = 0; p + 4 <= b.size(); ++p) {
            if (b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 0 && b[p + 3] == 1) {
                b.erase(b.begin() + long(p));
                changed = true;
            }
        }
    }
    return b;
}

// Arbitrary bytes rich in zeros: the lengths walk the sample to its last byte, no unit holds a
// start code, and the units behind start codes again give the bytes that came in.
TEST(H264Samples, AnyBytesConvertToUnitsThatGiveThemBack) {
    // The seed is fixed and the standard defines this generator's output, so a failing round comes
    // back on every run.
    std::mt19937 random(22);
    // Four of the nine values are zero and two are one, so start codes, long runs of zeros and
    // neighbouring codes turn up often in samples of at most 39 bytes. Empty samples occur too.
    const uint8_t alphabet[] = {0, 0, 0, 0, 1, 1, 3, 0x41, 0x65};
    for (int round = 0; round < 20000; ++round) {
        Bytes in(random() % 40);
        for (uint8_t& b : in) b = alphabet[random() % sizeof alphabet];
        SCOPED_TRACE(::testing::PrintToString(in));
        Bytes b = in;
        const size_t size = Wrenfield::LengthPrefixedSize(b.data(), b.size());
        // A length is at least as long as the code it replaces, so the sample cannot shrink.
        ASSERT_GE(size, in.size());
        b.resize(size);
        ASSERT_EQ(Wrenfield::ConvertStartCodesToLengths(b.data(), in.size()), size);

        size_t first = 0;  // where the first start code was: the bytes before it stay
        while (first + 3 <= in.size() && !(in[first] == 0 && in[first + 1] == 0 && in[first + 2] == 1)) ++first;
        // Without a start code there is nothing to replace, and the sample must come out
        // unchanged.
        if (first + 3 > in.size()) {
            EXPECT_EQ(b, in);
            continue;
        }
        // A zero right before 00 00 01 belongs to a four-byte code and is replaced with it. For 07
        // 00 00 00 01 05 the search stops at 2 and steps back to 1, so only the 07 stays in front.
        if (first > 0 && in[first - 1] == 0) --first;
        Bytes rebuilt(in.begin(), in.begin() + long(first));
        ASSERT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), b.begin()));
        // Walks from length to length as a reader of the track would. Both bounds are asserted
        // before the unit is copied, so a wrong length ends the test instead of reading past the
        // buffer, and the walk must end exactly at the last byte.
        for (size_t p = first; p < b.size();) {
            ASSERT_LE(p + 4, b.size());
            const size_t n = (size_t(b[p]) << 24) | (size_t(b[p + 1]) << 16) | (size_t(b[p + 2]) << 8) | b[p + 3];
            ASSERT_LE(n, b.size() - p - 4);
            const Bytes unit(b.begin() + long(p + 4), b.begin() + long(p + 4 + n));
            EXPECT_EQ(ThreeByteCodes(unit).size(), unit.size()) << "a start code left in a unit";
            rebuilt.insert(rebuilt.end(), {0, 0, 1});
            rebuilt.insert(rebuilt.end(), unit.begin(), unit.end());
            p += 4 + n;
        }
        // A length does not tell whether its code had three or four bytes. The units were put back
        // behind three-byte codes, so the input is brought to the same form before the comparison.
        EXPECT_EQ(ThreeByteCodes(rebuilt), ThreeByteCodes(in));
    }
}

// Time stamps count 27000000 to the second, so a frame at 30000/1001 lasts 900900 and a quarter of
// it is 225225. The number is the time in frames plus a quarter, rounded down: 7.75 frames give 8,
// and one count less gives 7.
TEST(H264Samples, PictureNumbersRoundAQuarterFrameEarly) {
    const int64_t tps = qelmediatypes::kTicksPerSecond;
    EXPECT_EQ(Wrenfield::PictureNumber(7 * 900900, tps, k2997), 7);
    EXPECT_EQ(Wrenfield::PictureNumber(7 * 900900 + 675675 - 1, tps, k2997), 7);
    EXPECT_EQ(Wrenfield::PictureNumber(7 * 900900 + 675675, tps, k2997), 8);  // three quarters past
    EXPECT_EQ(Wrenfield::PictureNumber(1080000 * 5, tps, framestest::kFrame25), 5);
    // A duration that does not reduce, and a late time stamp: no overflow.
    EXPECT_EQ(Wrenfield::PictureNumber(uint64_t(27000000) * 3600 * 24, tps, 254016000001), 86400);
    // A rate of zero ticks a second gives picture 0 instead of a division by zero.
    EXPECT_EQ(Wrenfield::PictureNumber(12345, 0, framestest::kFrame25), 0);
}

// The index counts pictures in the order they are sent, from the start of the range at 10. The
// sample value is the place in presentation order, so the sent order 0, 3, 1, 2 is filed under 10,
// 11, 12 and 13.
TEST(H264Samples, PicturesAreFiledInDecodeOrderWithPresentationNumbersAndDependencies) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    e.Range(10, 20, 4);
    const uint64_t frame = 1080000;  // 1/25 s
    // I0 (in two slices), P3, B1 (referenced), b2, as an encoder with B-pyramids sends them.
    const ScriptedUnit units[] = {
        {{0, 0, 0, 1, 0x06, 5, 0, 0, 1, 0x65, 1}, Pallant::kH26xPictureSync, 0},
        {{0, 0, 0, 1, 0x65, 2}, Pallant::kH26xPicturePredicted, 0},
        {{0, 0, 0, 1, 0x41, 3}, Pallant::kH26xPicturePredicted, 3 * frame},
        {{0, 0, 0, 1, 0x21, 4}, Pallant::kH26xPicturePredicted, frame},
        {{0, 0, 0, 1, 0x01, 5}, Pallant::kH26xPictureDisposable, 2 * frame},
    };
    // The fake calls back before Report returns, so the queue can be checked without waiting. The
    // first two units share time stamp 0 and form one picture; a picture is filed once a unit with
    // another time stamp shows that it is complete.
    for (const ScriptedUnit& u : units) e.encoder->Report(u);
    EXPECT_EQ(e.QueuedIndices(), 3u) << "the last picture waits for the end of the stream";
    e.encoder->Finish(0);
    ASSERT_EQ(e.QueuedIndices(), 4u);

    struct Expected {
        int32_t index;
        std::vector<Bytes> samples;
        uint32_t value;
        uint8_t flags;
    };
    // The flags follow the picture type: 0x20 for sync, 0x10 for predicted and 0x08 for
    // disposable. The second slice of the first picture was reported as predicted, yet it must
    // carry 0x20 like the slice before it.
    const Expected expected[] = {
        {10, {{0, 0, 0, 2, 6, 5, 0, 0, 0, 2, 0x65, 1}, {0, 0, 0, 2, 0x65, 2}}, 0, 0x20},
        {11, {{0, 0, 0, 2, 0x41, 3}}, 3, 0x10},
        {12, {{0, 0, 0, 2, 0x21, 4}}, 1, 0x10},
        {13, {{0, 0, 0, 2, 0x01, 5}}, 2, 0x08},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.index);
        const auto group = e.Group(x.index);
        ASSERT_EQ(group.size(), x.samples.size());
        for (size_t i = 0; i < group.size(); ++i) {
            EXPECT_EQ(SampleBytes(group[i]), x.samples[i]);
            EXPECT_EQ(group[i].frameIndex, x.index);
            EXPECT_EQ(group[i].sampleValue, x.value);
            EXPECT_EQ(group[i].sampleFlags, x.flags) << "a further sample takes the first one's flags";
            EXPECT_EQ(group[i].newSample, i == 0 ? 1 : 0);
            EXPECT_EQ(group[i].repeatCount, 0);
            EXPECT_EQ(group[i].frame->GetPixelFormat().format, qelmediatypes::PixelFormatName("@vc1"));
        }
    }
    // Counts pictures and not units: five units made four pictures.
    EXPECT_EQ(e.object->mH26xSamplesReleased, 4);
    EXPECT_EQ(e.object->mFirstError.load(), 0);
    // The end of the stream again, with nothing collected: nothing changes.
    e.object->OnEncodedSample(nullptr, 0, 0, true);
    EXPECT_EQ(e.QueuedIndices(), 4u);
    EXPECT_EQ(e.object->mH26xSamplesReleased, 4);
}

// The filler 0x5a holds no start code, so the sample is one unit behind the code at its start, and
// any piece lost or misplaced in the copy would show in the comparison.
TEST(H264Samples, ALargeSampleIsCopiedWhole) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    ScriptedUnit big{Bytes(0x180000, 0x5a), Pallant::kH26xPictureSync, 0};  // 1.5 MiB: three pieces
    big.bytes[0] = big.bytes[1] = big.bytes[2] = 0, big.bytes[3] = 1;
    e.encoder->Report(big);
    e.encoder->Finish(0);
    const auto group = e.Group(0);
    ASSERT_EQ(group.size(), 1u);
    Bytes expected = big.bytes;
    // The length leaves out its own four bytes: 0x180000 - 4 = 0x17FFFC, stored as 00 17 FF FC.
    const uint32_t length = 0x180000 - 4;
    expected[0] = 0, expected[1] = uint8_t(length >> 16), expected[2] = uint8_t(length >> 8), expected[3] = uint8_t(length);
    EXPECT_EQ(SampleBytes(group[0]), expected);
}

// Each fault must record the track failure as the first error, raise the stop flag and file
// nothing.
TEST(H264Samples, FaultsEndTheExportInsteadOfWritingWrongSamples) {
    struct Case {
        const char* name;
        int64_t frameDuration;
        size_t delivered;
        bool duplicateIndex;
    };
    const Case cases[] = {
        {"a sample shorter than announced", framestest::kFrame25, 5, false},
        {"no frame duration", 0, SIZE_MAX, false},
        {"a picture group on an index that is taken", framestest::kFrame25, SIZE_MAX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H264Export e;
        ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
        // Changed after the set-up, so that the encoder starts normally and the missing duration
        // is met only when a sample arrives.
        e.object->mSettings.frameDuration = c.frameDuration;
        if (c.duplicateIndex) {
            qelcore::threads::RecursiveMutexLock lock(e.object->mFrameQueueLock);
            // An empty entry takes index 0, where the first picture would go. It must be the only
            // index left at the end, hence the expected count of 1.
            e.object->mFrameQueue[0].push(Wrenfield::FrameQueueEntry{});
        }
        // The unit has 10 bytes. With 5 delivered the fake announces 10, hands over 5 and then
        // reports nothing more, while SIZE_MAX delivers the whole unit.
        ScriptedUnit unit{{0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5}, Pallant::kH26xPictureSync, 0, c.delivered};
        e.encoder->Report(unit);
        e.encoder->Finish(0);
        EXPECT_EQ(e.object->mFirstError.load(), Wrenfield::kResultTrackFailed);
        EXPECT_EQ(e.object->mStop.load(), 1);
        EXPECT_EQ(e.QueuedIndices(), c.duplicateIndex ? 1u : 0u);
    }
}

// Frames may arrive in any order but must reach the encoder by index. Frame 1 is parked first, and
// the feed returns 0 without a push, since waiting for frame 0 is no failure.
TEST(H264Feed, PushesEachFrameInIndexOrderAsOftenAsItRepeats) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    e.Range(0, 5, 8);
    e.object->mRenderPixelFormat = qelmediatypes::LookupPixelFormat(framestest::Name("uyv7"));
    e.Park(1, 1);
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0) << "frame 0 has not arrived";
    EXPECT_TRUE(e.encoder->pushes.empty());
    e.Park(0, 1);
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0);
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0);
    ASSERT_EQ(e.encoder->pushes.size(), 2u);
    const Wrenfield::ExportSettings& s = e.object->mSettings;
    EXPECT_EQ(e.encoder->pushes[0].width, s.width);
    EXPECT_EQ(e.encoder->pushes[0].height, s.height);
    EXPECT_GE(e.encoder->pushes[0].rowBytes, 2 * s.width) << "a top-down format, as stored";
    // Frame 2 stands for 3 frames; the end comes after its second push.
    e.Range(0, 4, 8);
    // This counter is the index of the next frame to push and goes up with each push, repeats
    // included. Frame 2 could cover 2, 3 and 4, but the range now ends at 4, so two pushes bring
    // the counter to 4 and the third is dropped.
    e.object->mH26xFramesFed = 2;
    e.Park(2, 3);
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0);
    EXPECT_EQ(e.encoder->calls, (std::vector<std::string>{"init", "pass 0", "push", "push", "push", "push", "finish"}));
    EXPECT_EQ(e.object->mH26xFramesFed, 4);
    // Reached the end again, and finishing after the loop: Finish ran once.
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0);
    e.object->FinishH26xEncoding();
    // Both the feed and FinishH26xEncoding can reach the end of the stream. A second Finish would
    // send the end event twice, so the first one has to be remembered.
    EXPECT_EQ(std::count(e.encoder->calls.begin(), e.encoder->calls.end(), "finish"), 1);
    EXPECT_EQ(e.object->mFramesInFlight.load(), 0);
    EXPECT_EQ(e.Buffers().Outstanding(), 0u);
}

// The second of four pushes fails, so the last two are not tried. The failed push is still
// counted, which makes the counter 2 and the frame named in the message 1.
TEST(H264Feed, AFailedPushEndsTheRepeatsAndTheFrameIsStillDisposed) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    e.Range(0, 10, 8);
    e.object->mRenderPixelFormat = qelmediatypes::LookupPixelFormat(framestest::Name("uyv7"));
    e.encoder->pushResults = {0, Pallant::kH26xErrCodec};
    e.Park(0, 4);
    EXPECT_EQ(e.object->FeedH26xEncoder(), Pallant::kH26xErrCodec);
    EXPECT_EQ(e.encoder->pushes.size(), 2u);
    EXPECT_EQ(e.object->mH26xFramesFed, 2);
    EXPECT_EQ(e.object->mFramesInFlight.load(), 0);
    EXPECT_EQ(e.Buffers().Outstanding(), 0u);
    // The export does not end with the encoder's bare result: the user is shown what failed.
    EXPECT_EQ(e.object->ReportH26xFeedFailure(Pallant::kH26xErrCodec), Wrenfield::kResultEncoderRefused);
    const std::vector<hostsim::ShownMessage> shown = e.host.Export().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_EQ(qelcore::string::UTF16ToStd8String(shown[0].text),
              "The H.264 encoder could not encode frame 1 (its result -4).");
    // Zero, 1 and the result for a frame without data are not encoder failures. They come back
    // unchanged, and the message count below stays at 1.
    for (const zpResult passed : {0, 1, int32_t(Wrenfield::kResultFrameWithoutData)})
        EXPECT_EQ(e.object->ReportH26xFeedFailure(passed), passed);
    EXPECT_EQ(e.host.Export().Messages().size(), 1u);
}

// The null buffer gives its own result before the encoder is touched, and the frame still leaves
// the in-flight count.
TEST(H264Feed, AFrameWithoutPixelsIsNeverPushed) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    e.Range(0, 10, 8);
    e.Park(0, 1, nullptr, false);
    EXPECT_EQ(e.object->FeedH26xEncoder(), Wrenfield::kResultFrameWithoutData);
    EXPECT_TRUE(e.encoder->pushes.empty());
    EXPECT_EQ(e.object->mFramesInFlight.load(), 0);
}

// This format stores the bottom row first. The encoder gets the address of the last stored row,
// which is the top of the picture, and a negative step that leads back through memory to the
// bottom row.
TEST(H264Feed, ABottomUpFormatIsPushedFromItsTopRowWithNegativeRowBytes) {
    H264Export e;
    ASSERT_EQ(e.object->SetUpH26xEncoder(), 0);
    e.Range(0, 10, 8);
    e.object->mRenderPixelFormat = qelmediatypes::LookupPixelFormat(framestest::Name("bgra"));
    void* buffer = e.MakeFrameBuffer(0, framestest::Name("bgra"));
    char* pixels = nullptr;
    // Asked for before the feed, which disposes of the buffer. Afterwards the pointer serves only
    // as an address to compare with.
    e.object->mVixelSuite->GetPixels(buffer, 0, &pixels);
    e.Park(0, 1, buffer);
    EXPECT_EQ(e.object->FeedH26xEncoder(), 0);
    ASSERT_EQ(e.encoder->pushes.size(), 1u);
    const int32_t rowBytes = 4 * e.object->mSettings.width;
    EXPECT_EQ(e.encoder->pushes[0].rowBytes, -rowBytes);
    EXPECT_EQ(e.encoder->pushes[0].pixels, pixels + (e.object->mSettings.height - 1) * rowBytes);
}

}  // namespace
