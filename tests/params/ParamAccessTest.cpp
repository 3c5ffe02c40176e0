// The exporter's getters and flag setters over the host's parameter store.
#include "ParamUtils.h"
#include "ParamsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using paramstest::ExporterWithHost;
using paramstest::ValueOf;

// Each test writes values into a simulated host's parameter store, then reads them back through
// the exporter's getters or calls its setters and checks what was stored. The store also records
// the suite calls the exporter makes, so several tests compare slot numbers to prove that a write
// or a second read did or did not happen. The fixture is built anew for each test, so nothing
// carries over. The members x, store and id come from env, which must stay declared first because
// members are initialised in declaration order.
class ParamAccessTest : public ::testing::Test {
protected:
    ExporterWithHost env;
    Wrenfield::Wrenfield& x = *env.object;
    hostsim::ParamStore& store = env.Params();
    const uint32_t id = env.ID();

    // SetInt goes first because the result of Find is dereferenced unchecked. The flags are then
    // changed in a copy of the record, which takes effect only when Set writes it back.
    void SetFlags(const char* identifier, int32_t value, int32_t disabled, int32_t hidden, int32_t optional) {
        store.SetInt(identifier, value);
        ParamValueRecord r = store.Find(identifier)->record;
        r.disabled = disabled, r.hidden = hidden, r.optionalEnabled = optional;
        store.Set(identifier, r);
    }
};

TEST_F(ParamAccessTest, IntegerGettersAndTheirFallbacks) {
    struct Case {
        const char* identifier;
        int32_t stored;  // INT32_MIN: missing
        // The lambdas below capture nothing, so they convert to this pointer type. Getters that
        // take no id simply ignore the second argument.
        int32_t (*read)(const Wrenfield::Wrenfield&, uint32_t);
        int32_t expected;
    };
    // Field type 2 is kept while 3 and -1 read as 0. A quality of 0, -3 or none at all reads as 1,
    // and 80 passes through.
    const Case cases[] = {
        {"CRVNVideoFieldType", 2, [](auto& w, uint32_t i) { return w.GetFieldTypeParam(i); }, 2},
        {"CRVNVideoFieldType", 3, [](auto& w, uint32_t i) { return w.GetFieldTypeParam(i); }, 0},
        {"CRVNVideoFieldType", -1, [](auto& w, uint32_t i) { return w.GetFieldTypeParam(i); }, 0},
        {"CRVNVideoQuality", 0, [](auto& w, uint32_t) { return w.GetVideoQuality(); }, 1},
        {"CRVNVideoQuality", -3, [](auto& w, uint32_t) { return w.GetVideoQuality(); }, 1},
        {"CRVNVideoQuality", 80, [](auto& w, uint32_t) { return w.GetVideoQuality(); }, 80},
        {"CRVNVideoQuality", INT32_MIN, [](auto& w, uint32_t) { return w.GetVideoQuality(); }, 1},
        {"CRVNVideoWidth", 1918, [](auto& w, uint32_t i) { return w.GetVideoWidthParam(i); }, 1918},
        {"CRVNVideoHeight", INT32_MIN, [](auto& w, uint32_t i) { return w.GetVideoHeightParam(i); }, 0},
        {"CRVNVideoBitDepth", 5, [](auto& w, uint32_t i) { return w.GetVideoBitDepth(i); }, 5},
        {"CRVNVideoCodec", int32_t(FourCC("ap4x")),
         [](auto& w, uint32_t i) { return int32_t(w.GetVideoCodecParam(i)); }, int32_t(FourCC("ap4x"))},
        {"CRVNAudioCodec", INT32_MIN, [](auto& w, uint32_t) { return int32_t(w.GetAudioCodecForExport()); }, 0},
        {"CRVNAudioRatePerSecond", 48000, [](auto& w, uint32_t i) { return w.GetAudioSampleRate(i); }, 48000},
        {"CRVNKeyframeEvery", 12, [](auto& w, uint32_t) { return w.GetKeyframeEvery(); }, 12},
    };
    x.mExporterID = id;  // the "current" getters use the stored id outside an export
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.identifier << " = " << c.stored);
        // Rows reuse identifiers: without this, the missing-quality row would still find the 80
        // stored by the row before it.
        store.Remove(c.identifier);
        if (c.stored != INT32_MIN) store.SetInt(c.identifier, c.stored);
        EXPECT_EQ(c.read(x, id), c.expected);
    }
}

TEST_F(ParamAccessTest, CurrentGettersUseTheExportRequestsIdAndPassedOnesTheCallersId) {
    store.SetInt("CRVNVideoCodec", int32_t(FourCC("apcn")));
    EXPECT_EQ(x.GetVideoCodecForExport(), 0u) << "no id stored: the host finds nothing under 0";
    EXPECT_EQ(x.GetVideoCodecParam(id), FourCC("apcn"));
    ExportRequestRecord request{};
    // mExporterID is left alone here, so the id that makes the next lookup succeed can only come
    // from the request.
    request.exporterID = id;
    x.mExportRequest = &request;
    EXPECT_EQ(x.GetVideoCodecForExport(), FourCC("apcn"));
    // The request is a local, while the exporter lives in the fixture until after the test body;
    // the pointer must not outlast it.
    x.mExportRequest = nullptr;
}

TEST_F(ParamAccessTest, FlagGettersHonourDisabledHiddenAndTheCheckBox) {
    x.mExporterID = id;
    // The two results follow different rules. The enabled getters need the parameter visible, not
    // disabled and its check box on, whatever the value: the last row stores 0 and still gives
    // true. The boolean getters need a non-zero value, visible and not disabled, and ignore the
    // check box, as the second row shows.
    struct Case {
        int32_t value, disabled, hidden, optional;
        bool bitrateEnabled, reorder;
    };
    const Case cases[] = {
        {1, 0, 0, 1, true, true},
        {1, 0, 0, 0, false, true},   // visible and enabled, check box off
        {1, 0, 1, 1, false, false},  // hidden with the check box on
        {1, 1, 0, 1, false, false},
        {0, 0, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << c.disabled << c.hidden << c.optional);
        for (const char* identifier : {"CRVNVideoBitrate", "CRVNKeyframeEvery", "CRVNReorderFrames",
                                       "CRVNForceTCTimebase"})
            SetFlags(identifier, c.value, c.disabled, c.hidden, c.optional);
        EXPECT_EQ(x.IsVideoBitrateEnabled(), c.bitrateEnabled);
        EXPECT_EQ(x.IsKeyframeEveryEnabled(), c.bitrateEnabled);
        EXPECT_EQ(x.GetReorderFrames(), c.reorder);
        EXPECT_EQ(x.GetForceTCTimebase(), c.reorder);
    }
    SetFlags("CRVNExpandStills", 2, 1, 1, 0);
    EXPECT_TRUE(x.GetExpandStills()) << "the value alone counts";
    store.SetDouble("CRVNVideoBitrate", 12.5);
    EXPECT_EQ(x.GetVideoBitrate(), 12.5);
}

TEST_F(ParamAccessTest, PixelAspectRatioFallsBackToSquare) {
    x.mExporterID = id;
    EXPECT_EQ(x.GetPixelAspectRatio(), (qelmediatypes::PixelAspectRatio{1, 1})) << "missing";
    // Each pair is numerator then denominator. A zero on either side gives 1:1; other pairs come
    // back unreduced and unchanged.
    const int32_t pairs[][2] = {{0, 1}, {1, 0}, {10, 11}, {40, 33}};
    const qelmediatypes::PixelAspectRatio expected[] = {{1, 1}, {1, 1}, {10, 11}, {40, 33}};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        ParamValueRecord r{};
        std::memcpy(r.value, pairs[i], sizeof pairs[i]);
        store.Set("CRVNVideoAspect", r);
        EXPECT_EQ(x.GetPixelAspectRatio(), expected[i]) << pairs[i][0] << ":" << pairs[i][1];
    }
}

TEST_F(ParamAccessTest, FrameDurationByTypeAndValue) {
    constexpr int64_t tps = 254016000000;
    constexpr int64_t k2997Fallback = 8475675675;  // ticks per second / 29.97, truncated
    struct Case {
        int32_t type;  // 0: missing
        int64_t ticks;
        double rate;
        int64_t expected;
    };
    // A 64-bit duration is accepted from 1 tick up to one second inclusive, so tps stays and tps +
    // 1 falls back. A float is a rate to divide by: 254016000000 / 25 = 10160640000. The time row
    // holds the exact 30000/1001 duration, 8467200 * 1001 = 8475667200, which is 8475 ticks below
    // the fallback, so the two cannot be confused.
    const Case cases[] = {
        {kParamTypeInt64, 0, 0, k2997Fallback},
        {kParamTypeInt64, -5, 0, k2997Fallback},
        {kParamTypeInt64, tps + 1, 0, k2997Fallback},
        {kParamTypeInt64, tps, 0, tps},
        {kParamTypeTime, 8475667200, 0, 8475667200},
        {kParamTypeFloat, 0, 25.0, 10160640000},
        {kParamTypeFloat, 0, 0.0, 1},       // no rate: as for a parameter that cannot be read
        {kParamTypeFloat, 0, -25.0, 1},
        {kParamTypeFloat, 0, 1e-300, 1},    // no 64-bit duration
        {kParamTypeFloat, 0, std::numeric_limits<double>::quiet_NaN(), 1},
        {kParamTypeInt, 0, 0, 1},
        {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " ticks " << c.ticks << " rate " << c.rate);
        store.Remove("CRVNVideoFPS");
        if (c.type == kParamTypeFloat) {
            store.SetDouble("CRVNVideoFPS", c.rate);
        } else if (c.type != 0) {
            store.SetInt64("CRVNVideoFPS", c.ticks);
            // Relabels the 64-bit value just stored, so the same kind of payload can be tried
            // under each type; it needs the parameter to exist already.
            store.SetType("CRVNVideoFPS", c.type);
        }
        EXPECT_EQ(x.GetFrameDurationTicks(id), c.expected);
    }
    // This duration is within range at the usual tick rate, so the result of 1 is due to the zero
    // rate alone.
    store.SetInt64("CRVNVideoFPS", 10160640000);
    env.host.SetTicksPerSecond(0);
    EXPECT_EQ(x.GetFrameDurationTicks(id), 1) << "no ticks per second: nothing to divide";
}

TEST_F(ParamAccessTest, FlagSettersWriteOnlyOnChangeAndWorkOnGroups) {
    store.AddGroup("CRVNAudioTabGroup");
    x.SetParamHidden(id, "CRVNAudioTabGroup", true);
    x.SetParamHidden(id, "CRVNAudioTabGroup", true);
    x.SetParamDisabled(id, "CRVNAudioTabGroup", false);
    // Slot 6 reads the record and slot 5 writes it. The first call reads and writes; the repeat
    // and the clearing of a flag that is already clear each stop after the read.
    EXPECT_EQ(store.CallSlots(), (std::vector<int32_t>{6, 5, 6, 6}));
    EXPECT_EQ(store.Find("CRVNAudioTabGroup")->record.hidden, 1);
}

TEST_F(ParamAccessTest, WidthIsFittedForCineFormOnly) {
    store.SetInt("CRVNVideoWidth", 1918);
    EXPECT_EQ(x.AdjustWidthForCodec(id, FourCC("apcn")), 0);
    // The store's own SetInt is not recorded, so an empty list speaks for the exporter alone.
    EXPECT_TRUE(store.Calls().empty()) << "other codecs make no suite call";
    EXPECT_EQ(x.AdjustWidthForCodec(id, FourCC("CFHD")), 0);
    // 1918 is not a multiple of 16; 1920 is 120 * 16.
    EXPECT_EQ(ValueOf(store.Find("CRVNVideoWidth")->record), 1920);
    // Drops the calls of the first adjustment, so that the single read below belongs to the
    // second.
    store.ClearCalls();
    x.AdjustWidthForCodec(id, FourCC("CFHD"));
    EXPECT_EQ(store.CallSlots(), std::vector<int32_t>{6}) << "a multiple of 16 is left alone";
}

TEST_F(ParamAccessTest, DeepColorCodecs) {
    EXPECT_TRUE(x.IsDeepColorCodec(id, FourCC("avc1")));
    EXPECT_TRUE(x.IsDeepColorCodec(id, FourCC("HEVC")));
    EXPECT_FALSE(x.IsDeepColorCodec(id, FourCC("apch")));
    // The first two codecs count as deep colour without this setting. It turns on apch, and ap4x
    // is true with it, but apcn stays false even so.
    store.SetInt("CRVNRenderDeepColor", 1);
    EXPECT_TRUE(x.IsDeepColorCodec(id, FourCC("apch")));
    EXPECT_TRUE(x.IsDeepColorCodec(id, FourCC("ap4x")));
    EXPECT_FALSE(x.IsDeepColorCodec(id, FourCC("apcn")));
}

TEST_F(ParamAccessTest, CurrentCodecItemIsCopiedOrLeftAlone) {
    Wrenfield::VideoCodecItem a;
    a.code = FourCC("apcn");
    a.bitDepths = {2, 4};
    x.mVideoCodecCatalogue = {a};
    Wrenfield::VideoCodecItem item;
    // A marker value: if a failed lookup touched the caller's item, 99 would not survive.
    item.code = 99;
    store.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    EXPECT_FALSE(x.GetCurrentVideoCodecItem(id, item));
    EXPECT_EQ(item.code, 99u);
    store.SetInt("CRVNVideoCodec", int32_t(FourCC("apcn")));
    ASSERT_TRUE(x.GetCurrentVideoCodecItem(id, item));
    EXPECT_EQ(item.bitDepths, (std::vector<int32_t>{2, 4}));
}

TEST_F(ParamAccessTest, ArbitraryDataIsReadInTwoCallsAndNeverPastItsBuffer) {
    const zpExportParamSuite* eps = x.mExportParamSuite;
    // Starts non-empty, so the check below proves that an empty value clears old contents.
    GV::BinaryData out(u8"old", 3);
    store.SetInt("CRVNVideoMatchSource", 0);
    GetArbData(out, eps, id, 0, "CRVNVideoMatchSource");
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(store.CallSlots(), std::vector<int32_t>{14}) << "an empty value takes one call";

    store.SetArbData("CRVNVideoMatchSource", {1, 2, 3, 4});
    GetArbData(out, eps, id, 0, "CRVNVideoMatchSource");
    EXPECT_EQ(out, GV::BinaryData("\x01\x02\x03\x04", 4));

    // The first call gives the size and the second fills the buffer, so the result is the smaller
    // of the two counts: 4 against 4096 keeps 4 bytes, and 4 against 2 keeps 2.
    store.SetArbDataReportedCount(4096);  // the host claims more than it first reported
    GetArbData(out, eps, id, 0, "CRVNVideoMatchSource");
    EXPECT_EQ(out.GetSize(), 4u);
    store.SetArbDataReportedCount(2);
    GetArbData(out, eps, id, 0, "CRVNVideoMatchSource");
    EXPECT_EQ(out, GV::BinaryData("\x01\x02", 2));

    // On a failing call the two bytes left from the previous read must be cleared, not returned as
    // if current.
    store.FailSlot(14, 5);
    GetArbData(out, eps, id, 0, "CRVNVideoMatchSource");
    EXPECT_TRUE(out.IsEmpty());
    GetArbData(out, nullptr, id, 0, "CRVNVideoMatchSource");
    EXPECT_TRUE(out.IsEmpty());
}

// No host is attached, so each getter falls back from zeros: quality 0 reads as 1, aspect 0:0 as
// 1:1, and a duration of no known type as 1 tick. The setter has no result to check; it only has
// to return.
TEST(ParamAccessNoSuite, GettersReadAZeroedRecordWithoutTheSuite) {
    Wrenfield::Wrenfield::Reference object(new Wrenfield::Wrenfield);
    EXPECT_EQ(object->GetVideoQuality(), 1);
    EXPECT_EQ(object->GetPixelAspectRatio(), (qelmediatypes::PixelAspectRatio{1, 1}));
    EXPECT_EQ(object->GetFrameDurationTicks(1), 1);
    EXPECT_FALSE(object->IsVideoBitrateEnabled());
    object->SetParamHidden(1, "CRVNVideoQuality", true);
    EXPECT_EQ(object->AdjustWidthForCodec(1, FourCC("CFHD")), 0);
}

TEST(Utf8Strings, EqualAfterConversion) {
    EXPECT_TRUE(Utf8StringsEqual("CRVNVideoCodec", "CRVNVideoCodec"));
    // The second string is the first less its last letter, so matching a prefix is not enough.
    EXPECT_FALSE(Utf8StringsEqual("CRVNVideoCodec", "CRVNVideoCode"));
    EXPECT_TRUE(Utf8StringsEqual("caf\xc3\xa9", "caf\xc3\xa9"));
    EXPECT_TRUE(Utf8StringsEqual("", ""));
}

}  // namespace
