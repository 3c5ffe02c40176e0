// The export dialog after the user's chains of changes (selector 5 for each): the pixel aspect's
// state and the field orders offered follow the codec chosen last, the export colour space keeps
// its meaning whichever codecs lie between, and the host's lists stay usable before this
// process has copied them.
#include "DialogTestSupport.h"
#include "sdk/ExportColorInfoRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using dialogtest::Dialog;
using dialogtest::FieldAs;

constexpr int64_t k25 = 10160640000, k2997 = 8475667200;
const std::vector<int32_t> kHostFieldOrders{0, 1, 2};

// One change of the user's: the value stored, then selector 5 for its identifier.
struct Change {
    const char* identifier;
    int32_t value;
};
Change Codec(const char (&code)[5]) { return {"CRVNVideoCodec", int32_t(FourCC(code))}; }
Change DeepColour(int32_t on) { return {"CRVNRenderDeepColor", on}; }
Change ColourSpace(int32_t code) { return {"CRVNExportColorSpace", code}; }

// The chain as the trace shows it.
std::string Text(const std::vector<Change>& chain) {
    std::string text;
    for (const Change& c : chain) {
        const std::string id = c.identifier;
        if (!text.empty()) text += " -> ";
        text += id == "CRVNVideoCodec" ? "'" + FourCCText(uint32_t(c.value)) + "'" : id + "=" + std::to_string(c.value);
    }
    return text;
}

// A new instance at its default parameters, with colour management, and what the tests ask
// of it.
struct Instance {
    Instance() {
        Wrenfield::sColorManagementSupported = true;
        d.AddStandardParams();
        EXPECT_EQ(d.DefaultParams(), 0);
        d.SetInt("CRVNVideoMPEGProfile", 4);  // High 10: H.264 keeps a wide colour space only there
    }
    void Make(const std::vector<Change>& chain) {
        for (const Change& c : chain) {
            d.SetInt(c.identifier, c.value);
            EXPECT_EQ(d.Changed(c.identifier), 0) << c.identifier;
        }
    }
    std::vector<int64_t> Entries(const char* identifier) {
        std::vector<int64_t> v;
        for (const auto& e : d.Get(identifier).list) v.push_back(FieldAs<int64_t>(e.first.bytes));
        return v;
    }
    int64_t Value64(const char* identifier) { return FieldAs<int64_t>(d.Get(identifier).record.value); }
    // Selector 16's colour primaries and transfer characteristics; a refusal gives its result
    // and -1.
    std::pair<int32_t, int32_t> ColourCodes() {
        zpExportColorInfoRecord record{};
        record.exporterID = d.ID();
        const zpResult r = d.object->GetExportColorInfo(d.host.StdParams(), &record);
        if (r != kZpResultSuccess) return {r, -1};
        return {record.colorPrimaries, record.transferCharacteristics};
    }
    Dialog d;
};

template <class T>
bool Holds(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST(CodecChanges, PixelAspectAndFieldOrdersFollowTheCodecChosenLast) {
    struct Case {
        std::vector<Change> chain;
        int32_t aspectDisabled;
        size_t ratios;  // entries the aspect list offers
        std::vector<int32_t> fieldOrders;
        int32_t fieldOrder;  // -1: any value the list offers
    };
    const size_t host = hostsim::HostPixelAspectRatios().size();
    const Case cases[] = {
        {{Codec("AVdn")}, 1, 1, {0}, 0},  // DNxHR HQ: square pixels, progressive
        {{Codec("AVdn"), Codec("apcn")}, 0, host, kHostFieldOrders, -1},
        {{Codec("AVdn"), Codec("avc1")}, 0, host, kHostFieldOrders, -1},
        {{Codec("AVdn"), Codec("rle ")}, 0, host, kHostFieldOrders, -1},
        {{Codec("AVdn"), Codec("v210")}, 0, host, kHostFieldOrders, -1},
        {{Codec("AVdn"), Codec("dvcp")}, 0, 2, kHostFieldOrders, 2},
        {{Codec("AVdn"), Codec("dvh5")}, 1, 1, kHostFieldOrders, 1},
        // Each DVCPRO HD item allows one ratio; DV after it offers the widescreen one again.
        {{Codec("apcn"), Codec("dvh2")}, 1, 1, kHostFieldOrders, 0},
        {{Codec("apcn"), Codec("dvh3")}, 1, 1, kHostFieldOrders, 0},
        {{Codec("apcn"), Codec("dvh5")}, 1, 1, kHostFieldOrders, 1},
        {{Codec("apcn"), Codec("dvh6")}, 1, 1, kHostFieldOrders, 1},
        {{Codec("apcn"), Codec("dvhp")}, 1, 1, kHostFieldOrders, 0},
        {{Codec("apcn"), Codec("dvhq")}, 1, 1, kHostFieldOrders, 0},
        {{Codec("dvhq"), Codec("AVdn"), Codec("dvc ")}, 0, 2, kHostFieldOrders, 2},
        {{Codec("dvh5"), Codec("apcn")}, 0, host, kHostFieldOrders, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.chain));
        Instance i;
        i.Make(c.chain);
        const hostsim::StoredParam aspect = i.d.Get("CRVNVideoAspect");
        EXPECT_EQ(aspect.record.disabled, c.aspectDisabled);
        EXPECT_EQ(aspect.list.size(), c.ratios);
        if (c.ratios < host) {
            EXPECT_TRUE(Holds(i.Entries("CRVNVideoAspect"), i.Value64("CRVNVideoAspect")));
        }
        EXPECT_EQ(i.d.List("CRVNVideoFieldType"), c.fieldOrders);
        const int32_t fieldOrder = i.d.Int("CRVNVideoFieldType");
        if (c.fieldOrder >= 0) {
            EXPECT_EQ(fieldOrder, c.fieldOrder);
        }
        EXPECT_TRUE(Holds(c.fieldOrders, fieldOrder)) << fieldOrder;
    }
}

// The stored colour space is read in the codes of the list it was chosen from, however many
// codecs or deep-colour settings without a list lie between: selector 16 answers its meaning.
// (Choosing H.264 turns deep colour off.)
TEST(CodecChanges, TheExportColourSpaceKeepsItsMeaningThroughEveryPath) {
    const std::pair<int32_t, int32_t> k709{1, 1}, kHLG{9, 18}, kPQ{9, 16};
    struct Case {
        std::vector<Change> chain;
        std::pair<int32_t, int32_t> codes;
        int32_t stored;
    };
    const Case cases[] = {
        {{Codec("avc1"), ColourSpace(3), Codec("ap4h"), DeepColour(1)}, kPQ, 2},
        {{Codec("avc1"), ColourSpace(1), Codec("apcn"), DeepColour(1), Codec("ap4h")}, k709, 0},  // no BT.2020
        {{DeepColour(1), Codec("ap4h"), ColourSpace(2), Codec("apcn"), Codec("avc1")}, kPQ, 3},
        {{DeepColour(1), Codec("ap4h"), ColourSpace(1), DeepColour(0), DeepColour(1)}, kHLG, 1},
        {{Codec("avc1"), ColourSpace(2), Codec("apcn"), Codec("ap4h"), Codec("avc1")}, kHLG, 2},
        {{DeepColour(1), Codec("ap4x"), ColourSpace(2), Codec("rle "), Codec("avc1")}, kPQ, 3},
        {{DeepColour(1), Codec("apch"), ColourSpace(1), Codec("avc1")}, kHLG, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.chain));
        Instance i;
        i.Make(c.chain);
        EXPECT_EQ(i.ColourCodes(), c.codes);
        EXPECT_EQ(i.d.Int("CRVNExportColorSpace"), c.stored);
        EXPECT_TRUE(Holds(i.d.List("CRVNExportColorSpace"), c.stored));
    }
}

// A stored set post-processed before this process copied the host's lists: a codec with lists
// of its own keeps the host's lists and still gets a value they allow, and the next codec finds
// them there.
TEST(CodecChanges, TheHostsListsStayUntilTheyAreCopied) {
    Instance i;
    Dialog& d = i.d;
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("dvcp")));
    d.Params().SetInt64("CRVNVideoFPS", k2997);
    d.NewProcess();
    ASSERT_EQ(Wrenfield::testing::CachedAspectRatioCount(), 0u);
    ASSERT_EQ(d.PostProcess(), 0);
    EXPECT_EQ(i.Entries("CRVNVideoFPS").size(), hostsim::HostFrameRates().size());
    EXPECT_EQ(i.Value64("CRVNVideoFPS"), k25);
    EXPECT_EQ(d.Get("CRVNVideoFPS").record.disabled, 1);
    EXPECT_EQ(i.Entries("CRVNVideoAspect").size(), hostsim::HostPixelAspectRatios().size());
    EXPECT_EQ(FieldAs<int32_t>(d.Get("CRVNVideoAspect").record.value), 768) << "DV PAL";
    EXPECT_EQ(d.Int("CRVNVideoFieldType"), 2);

    i.Make({Codec("apcn")});
    EXPECT_EQ(i.Entries("CRVNVideoFPS").size(), hostsim::HostFrameRates().size());
    EXPECT_EQ(i.Entries("CRVNVideoAspect").size(), hostsim::HostPixelAspectRatios().size());
    EXPECT_EQ(d.Get("CRVNVideoFPS").record.disabled, 0);
    EXPECT_EQ(d.Get("CRVNVideoAspect").record.disabled, 0);
    EXPECT_EQ(d.List("CRVNVideoFieldType"), kHostFieldOrders);
}

}  // namespace
