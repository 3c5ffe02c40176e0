// The DNx parameter helper on the host's parameter store: the compression and alpha lists,
// the constraints a compression sets, validation and the export-time getters.
#include "DNxParamHelper.h"
#include "Pallant/DNxHD.h"
#include "ParamUtils.h"
#include "ParamsTestSupport.h"
#include "qelcore/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using paramstest::ExporterWithHost;

// These are frame durations, not rates: k24 * 24, k25 * 25 and k60 * 60 all give 254016000000, so
// a larger value is a slower rate.
constexpr int64_t k23_976 = 10594584000, k24 = 10584000000, k25 = 10160640000, k29_97 = 8475667200;
constexpr int64_t k30 = 8467200000, k48 = 5292000000, k50 = 5080320000, k59_94 = 4237833600, k60 = 4233600000;
// The stored value of the "Match Source" entry. It stands in the parameter where a table index
// otherwise would.
constexpr int32_t kMS = 0x7FFFFFFF;

// The order of these lists matters: a stored rate that the list lacks is replaced by its first
// entry, so 24 on a 720-line compression becomes 23.976 and 50 on an interlaced one becomes 25.
const std::vector<int64_t> kInterlacedRates{k25, k29_97};
const std::vector<int64_t> k720Rates{k23_976, k25, k29_97, k50, k59_94};
const std::vector<int64_t> kAllRates{k23_976, k24, k25, k29_97, k48, k50, k59_94, k60};

// The table index of a compression id.
int32_t IndexOf(int32_t id) {
    // The cases name compressions by id, while the parameter stores the table index, so expected
    // and stored values go through this lookup. An id the table lacks gives -1.
    const Pallant::DNxHDCompressionInfo* info = Pallant::GetCompressionInfoForCompressionID(uint32_t(id));
    return info ? int32_t(info->index) : -1;
}

// A case names only the fields it is about, in the order declared here, as designated initializers
// require. The default index 0 is no table entry, so a test that needs a valid compression has to
// set one.
struct Output {
    const char* codec = "AVdn";
    int32_t index = 0;
    int32_t width = 1920, height = 1080, fieldType = 0;
    int64_t fps = k25;
    int32_t alpha = 0;
};

// The records AddParam receives, through a copy of the suite that keeps them.
std::vector<NewParamRecord> sAdded;
// The host's own function, which must be stored before KeepingAddParam is installed. It is a
// global because a plain function pointer in the suite cannot carry it.
zpResult (*sHostAddParam)(uint32_t, uint32_t, const char*, const NewParamRecord*) = nullptr;
// The record is copied before it is passed on, because the caller's record need not outlive the
// call. The host's result goes back unchanged, so the helper behaves as it does without the copy
// in between.
zpResult KeepingAddParam(uint32_t id, uint32_t mg, const char* group, const NewParamRecord* record) {
    sAdded.push_back(*record);
    return sHostAddParam(id, mg, group, record);
}

// A host with the parameters of an export dialog, and the exporter's DNx helper.
struct Dialog {
    explicit Dialog(const Output& o = {}) { SetUp(o); }

    ExporterWithHost env;
    // Bound to the exporter inside env, so env has to stay declared first: members are initialised
    // in the order of their declaration.
    const DNxParamHelper& helper = env.object->mDNxParamHelper;

    const zpExportParamSuite* Suite() { return env.object->mExportParamSuite; }
    hostsim::ParamStore& Params() { return env.Params(); }

    // The host's parameters of an export dialog, with the helper's own two added by it.
    void SetUp(const Output& o) {
        hostsim::ParamStore& p = Params();
        // The first character goes into the top byte, so "AVdn" becomes 0x4156646E. The step
        // through uint8_t keeps a negative char from filling the higher bytes with ones.
        p.SetInt("CRVNVideoCodec", int32_t(uint32_t(uint8_t(o.codec[0])) << 24 | uint32_t(uint8_t(o.codec[1])) << 16 |
                                           uint32_t(uint8_t(o.codec[2])) << 8 | uint32_t(uint8_t(o.codec[3]))));
        p.SetInt("CRVNVideoWidth", o.width);
        p.SetInt("CRVNVideoHeight", o.height);
        p.SetInt("CRVNVideoFieldType", o.fieldType);
        p.SetInt64("CRVNVideoFPS", o.fps);
        ParamValueRecord aspect{};
        // Two 32-bit integers, numerator then denominator. Starting from 10:11 rather than square
        // pixels makes a later change to 1:1 visible.
        const int32_t ratio[2] = {10, 11};
        std::memcpy(aspect.value, ratio, sizeof ratio);
        p.Set("CRVNVideoAspect", aspect);
        // The alpha tests expect 2 or 3 here, so a depth that was never written stays recognisable
        // as 4.
        p.SetInt("CRVNVideoBitDepth", 4);
        // Adding the two parameters gives them the value 0, so the index and alpha of the case
        // have to be stored after this call.
        helper.AddParams(env.ID(), 0, Suite(), nullptr, nullptr, nullptr, true);
        p.SetInt(kDNxResolutionParam, o.index);
        p.SetInt(kDNxAlphaTypeParam, o.alpha);
        // Wrote looks through the recorded calls, and the setup's own must not count.
        p.ClearCalls();
    }
    // The two flags act separately: isDNx brings the lists and values up to date, visibility sets
    // the hidden flags, and with both false nothing is called.
    void PostProcess(bool isDNx = true, bool visibility = true) {
        helper.PostProcessParams(env.ID(), 0, Suite(), nullptr, nullptr, nullptr, isDNx, visibility);
    }
    // Sets the frame size, pixel aspect, field order and rates from the chosen compression. Tests
    // call it directly because post-processing leaves these alone for Match Source.
    void UpdateDependents() { helper.UpdateResolutionDependentParams(env.ID(), 0, Suite()); }

    ParamValueRecord Record(const char* id) { return Params().Find(id)->record; }
    int32_t Int(const char* id) { return ParamFieldValue<int32_t>(Record(id).value); }
    int64_t Int64(const char* id) { return ParamFieldValue<int64_t>(Record(id).value); }
    template <class T>
    std::vector<T> List(const char* id) {
        std::vector<T> out;
        const hostsim::StoredParam stored = *Params().Find(id);
        for (const auto& [field, name] : stored.list) out.push_back(ParamFieldValue<T>(field.bytes));
        return out;
    }
    std::vector<std::u16string> Names(const char* id) {
        std::vector<std::u16string> out;
        const hostsim::StoredParam stored = *Params().Find(id);
        for (const auto& [field, name] : stored.list) out.push_back(name);
        return out;
    }
    // Slot 5 is the one that stores a value record. The answer covers the calls since the last
    // ClearCalls, so a test clears them right before the step it watches.
    bool Wrote(const char* id) {
        const std::vector<hostsim::ParamCall> calls = Params().Calls();
        for (const hostsim::ParamCall& c : calls)
            if (c.slot == 5 && c.identifier == id) return true;
        return false;
    }
};


TEST(DNxParamHelper, AddsItsTwoParametersToTheCodecGroupWithTheirNames) {
    Dialog d;
    // The Dialog constructor has already added both parameters, so they are removed to let the
    // additions below be seen from an empty start.
    d.Params().Remove(kDNxResolutionParam);
    d.Params().Remove(kDNxAlphaTypeParam);
    zpExportParamSuite keeping = *d.Suite();
    sHostAddParam = keeping.AddParam;
    keeping.AddParam = KeepingAddParam;
    // The vector is global and would otherwise keep records from an earlier run in the same
    // process.
    sAdded.clear();
    d.helper.AddParams(d.env.ID(), 0, &keeping, nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(sAdded.empty()) << "add false adds nothing";
    d.helper.AddParams(d.env.ID(), 0, &keeping, nullptr, nullptr, nullptr, true);
    ASSERT_EQ(sAdded.size(), 2u);
    const struct {
        const char* id;
        const char16_t* name;
    } expected[] = {{kDNxResolutionParam, u"Resolution"}, {kDNxAlphaTypeParam, u"Alpha"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].id);
        const NewParamRecord& r = sAdded[i];
        EXPECT_STREQ(r.identifier, expected[i].id);
        EXPECT_EQ(std::u16string(r.name), expected[i].name);
        EXPECT_EQ(r.version, 1);
        EXPECT_EQ(r.type, kParamTypeInt);
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.value.version, 1);
        EXPECT_EQ(ParamFieldValue<int32_t>(r.value.value), 0);
        EXPECT_EQ(r.value.disabled, 0);
        EXPECT_EQ(r.value.hidden, 0);
        // The value record carries the parameter's identifier as UTF-16 text in this field, next
        // to the plain identifier of the outer record.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.value.reserved388)),
                  qelcore::string::Std8ToUTF16String(expected[i].id));
        EXPECT_EQ(d.Params().Find(expected[i].id)->parent, "CRVNVideoCodecGroup");
    }
    d.helper.SetParamNames(d.env.ID(), 0, d.Suite());
    EXPECT_EQ(d.Params().Find(kDNxResolutionParam)->name, u"Resolution");
    EXPECT_EQ(d.Params().Find(kDNxAlphaTypeParam)->name, u"Alpha");
}

// A compression's frame size, pixel aspect, field order and frame rates.
TEST(DNxParamHelper, EachCompressionSetsItsFrameSizeFieldOrderAndRates) {
    // Ids 1238 to 1258 force their frame size and lock it. Ids 1270 to 1274 only adjust it: at
    // least 256 by 120, with the width made even except for 1270. So 1001 becomes 1002, while
    // INT32_MAX, which is odd, goes down by one because one more would overflow.
    const struct {
        int32_t id;
        int32_t width, height;
        int64_t fps;
        int32_t wantWidth, wantHeight;
        bool sizeFixed;
        int32_t field;
        const std::vector<int64_t>& rates;
        int64_t wantFps;
    } cases[] = {
        {1238, 1280, 720, k30, 1920, 1080, true, 0, kAllRates, k23_976},     // 1080p: 30 is not offered
        {1243, 1280, 720, k50, 1920, 1080, true, 1, kInterlacedRates, k25},  // 1080i
        {1251, 1920, 1080, k59_94, 1280, 720, true, 0, k720Rates, k59_94},   // 720p keeps 59.94
        {1258, 1920, 1080, k24, 960, 720, true, 0, k720Rates, k23_976},      // 720 lines: no 24
        {1272, 1001, 100, k48, 1002, 120, false, 0, kAllRates, k48},         // DNxHR: even width
        {1270, 1001, 100, k60, 1001, 120, false, 0, kAllRates, k60},         // 4:4:4 keeps an odd width
        {1272, INT32_MAX, 100, k48, INT32_MAX - 1, 120, false, 0, kAllRates, k48},  // no wider even width
        {1274, 100, 100, k25, 256, 120, false, 0, kAllRates, k25},           // the smallest frame
        {1271, 3840, 2160, k29_97, 3840, 2160, false, 0, kAllRates, k29_97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The field order starts at 2, which no case expects, so both 0 and 1 prove that it was
        // written.
        Dialog d({.index = IndexOf(c.id), .width = c.width, .height = c.height, .fieldType = 2, .fps = c.fps});
        d.UpdateDependents();
        EXPECT_EQ(d.Int("CRVNVideoWidth"), c.wantWidth);
        EXPECT_EQ(d.Int("CRVNVideoHeight"), c.wantHeight);
        EXPECT_EQ(d.Record("CRVNVideoWidth").disabled, c.sizeFixed ? 1 : 0);
        EXPECT_EQ(d.Record("CRVNVideoHeight").disabled, c.sizeFixed ? 1 : 0);
        EXPECT_EQ(d.List<int32_t>("CRVNVideoFieldType"), std::vector<int32_t>{c.field});
        EXPECT_EQ(d.Names("CRVNVideoFieldType")[0], c.field ? u"Upper First" : u"Progressive");
        EXPECT_EQ(d.Int("CRVNVideoFieldType"), c.field);
        // The single field order and the rates stay enabled even though the former leaves no
        // choice; only the pixel aspect, and a fixed frame size, are disabled.
        EXPECT_EQ(d.Record("CRVNVideoFieldType").disabled, 0);
        EXPECT_EQ(d.List<int64_t>("CRVNVideoFPS"), c.rates);
        EXPECT_EQ(d.Int64("CRVNVideoFPS"), c.wantFps);
        EXPECT_EQ(d.Record("CRVNVideoFPS").disabled, 0);
        // Square pixels only, and not to be changed.
        EXPECT_EQ(d.List<int64_t>("CRVNVideoAspect"), std::vector<int64_t>{int64_t(1) << 32 | 1});
        EXPECT_EQ(d.Names("CRVNVideoAspect"), std::vector<std::u16string>{u"Square Pixels (1.0)"});
        EXPECT_EQ(d.Params().Find("CRVNVideoAspect")->listFlag, 0);
        // The two 32-bit halves of the ratio read as one 64-bit number. Both are 1, so the value
        // does not depend on the byte order.
        EXPECT_EQ(d.Int64("CRVNVideoAspect"), int64_t(1) << 32 | 1);
        EXPECT_EQ(d.Record("CRVNVideoAspect").disabled, 1);
    }
}

// Match Source keeps the frame size and takes the rest from the compression the size chooses.
TEST(DNxParamHelper, MatchSourceChoosesTheCompressionByFrameSize) {
    const struct {
        int32_t width, height, field;
        int32_t chosen;  // 0: none fits
    } cases[] = {
        {3840, 2160, 0, 1272},  // wider than 1920: the entry of index 1016
        {1921, 100, 1, 1272},
        {1920, 1080, 0, 1235},  // the first progressive 1920x1080 entry
        {1920, 1080, 2, 1241},  // lower field first counts as interlaced
        {1280, 720, 0, 1250},
        {1440, 1080, 1, 1244},
        {-1, 720, 0, 1250},     // -1: any width
        {1000, 500, 0, 0},
        {1280, 720, 1, 0},      // no interlaced 720 compression
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " field " << c.field);
        // 30 is in none of the rate lists, so a compression that fits must replace it with the
        // first rate of its list, and a frame that fits none must leave it alone.
        Dialog d({.index = kMS, .width = c.width, .height = c.height, .fieldType = c.field, .fps = k30});
        // The two getters differ here: the first returns the Match Source value as stored, the
        // second resolves it to a compression by frame size and field order.
        EXPECT_EQ(d.helper.GetCompressionID(d.env.ID(), 0, d.Suite()), kMS);
        EXPECT_EQ(d.helper.GetEncodedCompressionID(d.env.ID(), 0, d.Suite()), c.chosen);
        d.PostProcess();
        EXPECT_EQ(d.List<int32_t>(kDNxResolutionParam), std::vector<int32_t>{kMS});
        EXPECT_EQ(d.Names(kDNxResolutionParam), std::vector<std::u16string>{u"Match Source"});
        EXPECT_EQ(d.Int(kDNxResolutionParam), kMS);
        EXPECT_TRUE(d.Params().Find("CRVNVideoFPS")->list.empty()) << "post-processing leaves the dependents";
        d.UpdateDependents();
        EXPECT_EQ(d.Int("CRVNVideoWidth"), c.width);
        EXPECT_EQ(d.Int("CRVNVideoHeight"), c.height);
        if (c.chosen == 0) {
            EXPECT_TRUE(d.Params().Find("CRVNVideoFPS")->list.empty()) << "nothing fits: nothing changes";
            EXPECT_EQ(d.Int64("CRVNVideoFPS"), k30);
            continue;
        }
        // The expected field order is that of the chosen compression, not the stored one: 1921x100
        // with field 1 selects the progressive 1272 and ends at 0, while 1920x1080 with field 2
        // selects 1241 and ends at 1.
        const bool interlaced = !Pallant::IsProgressive(uint32_t(c.chosen));
        EXPECT_EQ(d.List<int32_t>("CRVNVideoFieldType"), std::vector<int32_t>{interlaced ? 1 : 0});
        EXPECT_EQ(d.Int64("CRVNVideoFPS"), interlaced ? k25 : k23_976);
    }
}

TEST(DNxParamHelper, PostProcessingListsTheTableAndMovesOldIndices) {
    // Stored index 3 is translated to the current index of 1238. 50 and 0 have no translation and
    // reach validation, which stores the index of 1272. The width tells the two paths apart: 1251
    // turns 640 into 1280 and 1238 turns it into 1920, while the fallback leaves 640.
    const struct {
        const char* what;
        int32_t stored;
        int32_t index;    // afterwards
        bool dependents;  // the frame size follows the compression
    } cases[] = {
        {"a current index", IndexOf(1251), IndexOf(1251), true},
        {"an index of the first table", 3, IndexOf(1238), true},
        {"an old index without a current one", 50, IndexOf(1272), false},  // then validated
        {"index 0", 0, IndexOf(1272), false},
    };
    // The expected entries are read from the table itself, so the parameter's list must match it
    // in order as well as in content.
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* table = Pallant::GetAllCompressionInfos(&count);
    std::vector<int32_t> indices;
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < count; ++i) {
        indices.push_back(int32_t(table[i].index));
        names.push_back(Pallant::MakeDisplayString(&table[i]));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d({.index = c.stored, .width = 640, .height = 480});
        d.PostProcess();
        EXPECT_EQ(d.List<int32_t>(kDNxResolutionParam), indices);
        EXPECT_EQ(d.Names(kDNxResolutionParam), names);
        EXPECT_EQ(d.Int(kDNxResolutionParam), c.index);
        EXPECT_EQ(d.Int("CRVNVideoWidth") != 640, c.dependents);
        EXPECT_FALSE(d.Params().Find(kDNxAlphaTypeParam)->list.empty()) << "the alpha list always follows";
    }
}

// The visibility step reads each record afresh: an index stored by an earlier step survives.
TEST(DNxParamHelper, VisibilityFollowsTheCodecWithoutUndoingEarlierSteps) {
    // 5000 is no table index, so validation has to replace it in the same pass that clears the
    // hidden flag. Writing back a record read before validation would bring 5000 back.
    Dialog d({.index = 5000});
    ParamValueRecord hidden = d.Record(kDNxResolutionParam);
    hidden.hidden = 1;
    d.Params().Set(kDNxResolutionParam, hidden);
    d.PostProcess(true, true);
    EXPECT_EQ(d.Int(kDNxResolutionParam), IndexOf(1272)) << "stored by validation, kept by the hidden-flag write";
    EXPECT_EQ(d.Record(kDNxResolutionParam).hidden, 0);
    EXPECT_EQ(d.Record(kDNxAlphaTypeParam).hidden, 0);
    // The general bit depth is shown exactly when the two DNx parameters are hidden, since the
    // alpha choice sets it for DNx.
    EXPECT_EQ(d.Record("CRVNVideoBitDepth").hidden, 1);

    // Another codec: the lists stay, and only the flags change.
    const size_t listed = d.Params().Find(kDNxResolutionParam)->list.size();
    d.Params().SetInt("CRVNVideoCodec", int32_t(FourCC("apcn")));
    d.Params().ClearCalls();
    d.PostProcess(false, true);
    EXPECT_EQ(d.Params().Find(kDNxResolutionParam)->list.size(), listed);
    EXPECT_EQ(d.Record(kDNxResolutionParam).hidden, 1);
    EXPECT_EQ(d.Record(kDNxAlphaTypeParam).hidden, 1);
    EXPECT_EQ(d.Record("CRVNVideoBitDepth").hidden, 0);
    const std::vector<hostsim::ParamCall> calls = d.Params().Calls();
    for (const hostsim::ParamCall& c : calls) EXPECT_TRUE(c.slot == 5 || c.slot == 6) << c.slot;
    d.Params().ClearCalls();
    // The codec is still another one here, so even hidden flags that could be written must stay
    // untouched when visibility is false.
    d.PostProcess(false, false);
    EXPECT_TRUE(d.Params().Calls().empty()) << "neither DNx nor visibility: nothing to do";
}

// Validation in the dialog stores the fallback; the export-time getters only compute it.
TEST(DNxParamHelper, AnIndexOfNoEntryFallsBackToDNxHRHQ) {
    // The fallback to 1272 applies to AVdn, @Vdh and @Vdn alike, and Match Source passes
    // validation unchanged. For apcn the getters give 0, because they look at the codec first,
    // while ValidateResolution does not and still stores the index of 1272.
    const struct {
        const char* codec;
        int32_t stored;
        int32_t id;         // GetCompressionID
        int32_t encoded;    // GetEncodedCompressionID, which the bit depth and format follow
        int32_t validated;  // the index ValidateResolution leaves
    } cases[] = {
        {"AVdn", IndexOf(1235), 1235, 1235, IndexOf(1235)},
        {"AVdh", kMS, kMS, 1235, kMS},  // 1920x1080 progressive
        {"AVdn", 0, 1272, 1272, IndexOf(1272)},
        {"AVdn", 9999, 1272, 1272, IndexOf(1272)},
        {"@Vdh", -1, 1272, 1272, IndexOf(1272)},
        {"@Vdn", 1, 1272, 1272, IndexOf(1272)},  // an index of the first table is no current entry
        {"apcn", 9999, 0, 0, IndexOf(1272)},     // not DNx output: no fallback
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codec << " " << c.stored);
        Dialog d({.codec = c.codec, .index = c.stored});
        EXPECT_EQ(d.helper.GetCompressionID(d.env.ID(), 0, d.Suite()), c.id);
        EXPECT_EQ(d.helper.GetEncodedCompressionID(d.env.ID(), 0, d.Suite()), c.encoded);
        // The expected depth and format are computed from the encoded id, so the Match Source row
        // must give the values of 1235 and the apcn row those of id 0.
        EXPECT_EQ(d.helper.GetVideoBitDepth(d.env.ID(), 0, d.Suite()), Pallant::GetVideoBitDepth(uint32_t(c.encoded)));
        EXPECT_EQ(d.helper.GetPreferredPixelFormat(d.env.ID(), 0, d.Suite()),
                  Pallant::GetPreferredPixelFormat(uint32_t(c.encoded), 0));
        EXPECT_EQ(d.helper.GetFieldType(d.env.ID(), 0, d.Suite()), 0);
        EXPECT_FALSE(d.Wrote(kDNxResolutionParam)) << "the getters never write";
        EXPECT_EQ(d.Int(kDNxResolutionParam), c.stored);
        // Validation comes last because it may overwrite the stored index, which the two checks
        // above need as the getters left it.
        d.helper.ValidateResolution(d.env.ID(), 0, d.Suite());
        EXPECT_EQ(d.Int(kDNxResolutionParam), c.validated);
    }
}

TEST(DNxParamHelper, GettersFromManyThreadsNeverWrite) {
    // 9999 makes each call take the fallback path, the one place where a getter could be tempted
    // to store the corrected index.
    Dialog d({.index = 9999});
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Eight threads make 200 calls each on the same exporter and parameter store. Wrong answers
    // are counted in an atomic and checked once, after the threads have ended.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (d.helper.GetCompressionID(d.env.ID(), 0, d.Suite()) != 1272) ++wrong;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(d.Wrote(kDNxResolutionParam));
}

TEST(DNxParamHelper, AlphaFollowsTheCompressionAndSetsTheBitDepth) {
    // Bit depth 3 goes with compressed alpha and 2 with none. A compression without alpha, such as
    // 1253, drops a stored 1 to 0 and so ends at depth 2. Match Source with the default 1920x1080
    // progressive frame resolves to 1235 and gives the same list and values.
    const struct {
        int32_t index;
        int32_t alpha;
        std::vector<int32_t> list;
        int32_t wantAlpha, wantBitDepth;
    } cases[] = {
        {IndexOf(1253), 1, {0}, 0, 2},    {IndexOf(1274), 1, {0}, 0, 2}, {IndexOf(1244), 0, {0}, 0, 2},
        {IndexOf(1272), 1, {0, 1}, 1, 3}, {IndexOf(1272), 0, {0, 1}, 0, 2}, {IndexOf(1235), 1, {0, 1}, 1, 3},
        {kMS, 1, {0, 1}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " alpha " << c.alpha);
        Dialog d({.index = c.index, .alpha = c.alpha});
        d.helper.UpdateAlphaParams(d.env.ID(), 0, d.Suite());
        EXPECT_EQ(d.List<int32_t>(kDNxAlphaTypeParam), c.list);
        const std::vector<std::u16string> names{u"None", u"Compressed"};
        // The expected names are cut to the length of the expected list, so a list of {0} must
        // hold "None" alone.
        EXPECT_EQ(d.Names(kDNxAlphaTypeParam), std::vector<std::u16string>(names.begin(), names.begin() + ptrdiff_t(c.list.size())));
        EXPECT_EQ(d.Int(kDNxAlphaTypeParam), c.wantAlpha);
        EXPECT_EQ(d.Int("CRVNVideoBitDepth"), c.wantBitDepth);
    }
}

TEST(DNxParamHelper, SourceMatchingSettersRefuseWhatTheTableOrListLacks) {
    // 1253 has no alpha, so the update below builds a list with the single value 0, which the
    // setter calls then run against.
    Dialog d({.index = IndexOf(1253), .width = 640, .height = 480});
    d.helper.UpdateAlphaParams(d.env.ID(), 0, d.Suite());
    // The alpha update stores values itself; clearing its calls leaves only what the setters
    // write.
    d.Params().ClearCalls();
    EXPECT_FALSE(d.helper.SetAlphaType(d.env.ID(), 0, d.Suite(), 1)) << "the list holds only None";
    EXPECT_FALSE(d.helper.SetAlphaType(d.env.ID(), 0, d.Suite(), -1));
    EXPECT_FALSE(d.Wrote(kDNxAlphaTypeParam));
    EXPECT_FALSE(d.Wrote("CRVNVideoBitDepth"));

    EXPECT_FALSE(d.helper.SetResolutionByCompressionID(d.env.ID(), 0, d.Suite(), 1256));
    EXPECT_FALSE(DNxParamHelper::IsValidCompressionID(1256));
    EXPECT_FALSE(d.Wrote(kDNxResolutionParam));
    // Only the index is stored. The alpha list stays that of 1253, which sets up the alpha call
    // further down.
    ASSERT_TRUE(d.helper.SetResolutionByCompressionID(d.env.ID(), 0, d.Suite(), 1272));
    EXPECT_TRUE(DNxParamHelper::IsValidCompressionID(1272));
    EXPECT_EQ(d.Int(kDNxResolutionParam), IndexOf(1272));
    EXPECT_EQ(d.Int("CRVNVideoWidth"), 640) << "the dependents are not refreshed";

    // The alpha list still is that of the compression before: the new compression's alpha counts.
    ASSERT_TRUE(d.helper.SetAlphaType(d.env.ID(), 0, d.Suite(), 1));
    EXPECT_EQ(d.Int(kDNxAlphaTypeParam), 1);
    EXPECT_EQ(d.Int("CRVNVideoBitDepth"), 3);
    // 2 is refused even though 1272 has alpha, since the choices end at 1.
    EXPECT_FALSE(d.helper.SetAlphaType(d.env.ID(), 0, d.Suite(), 2));
}

}  // namespace
