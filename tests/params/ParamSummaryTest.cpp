// The parameter summary (selector 6) and the video-bitrate query (selector 13).
#include "DialogTestSupport.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using dialogtest::Dialog;
using qelcore::string::Std8ToUTF16String;

// Asks the exporter for its summary and its video bitrate as a host would. The host writes its own
// video and audio text first, then the exporter adds the codec's name and the bitrate text.
// Records are filled with 0xAB beforehand, so a field that was not written shows up as junk and
// not as an empty text. Fields are read up to the first zero or 256 units, and expected codec
// names come from the exporter's catalogue through the localizer.
std::u16string Text(const char16_t* field) {
    std::u16string t;
    for (size_t i = 0; i < 256 && field[i] != 0; ++i) t.push_back(field[i]);
    return t;
}

// Localised because the tests measure and compare the text as shown. A code outside the catalogue
// gives an empty string.
std::u16string DisplayName(uint32_t code) {
    for (const Wrenfield::VideoCodecItem& item : Wrenfield::sVideoCodecCatalogue)
        if (item.code == code)
            return qelcore::config::Localizer::Get().Localize(qelcore::string::UTF16ToStd8String(item.displayName));
    return {};
}

class ParamSummary : public ::testing::Test {
protected:
    void SetUp() override {
        d.AddStandardParams();
        ASSERT_EQ(d.DefaultParams(), 0);
        // Comes before the three assignments, which it would otherwise wipe out.
        std::memset(summary.get(), 0xAB, sizeof *summary);
        summary->exporterID = d.ID();
        summary->doVideo = 1;
        summary->doAudio = 1;
    }
    zpResult Summary() { return d.object->GetParamSummary(d.host.StdParams(), summary.get()); }
    // The bitrate parameter with its flags as the dialog holds them.
    void SetBitrate(double kbps, int32_t disabled, int32_t hidden, int32_t optionalEnabled) {
        // The copy keeps the stored range; the value and all three flags are replaced, so no row
        // of a table inherits a flag from the one before.
        hostsim::StoredParam p = d.Get("CRVNVideoBitrate");
        std::memcpy(p.record.value, &kbps, sizeof kbps);
        p.record.disabled = disabled;
        p.record.hidden = hidden;
        p.record.optionalEnabled = optionalEnabled;
        d.Params().Set("CRVNVideoBitrate", p.record);
    }
    Dialog d;
    // The record carries whole text fields, so it lives on the heap, one for each test.
    std::unique_ptr<zpParamSummaryRecord> summary = std::make_unique<zpParamSummaryRecord>();
};

TEST_F(ParamSummary, TheCodecsNameFollowsTheHostsVideoText) {
    struct Case {
        const char* code;
        const char16_t* hostText;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"apch", u"QuickTime", u"QuickTime, Apple ProRes 422 HQ"},
        {"dvc ", u"720x480", u"720x480, DV25 NTSC"},
        {"2vuy", u"", u"Uncompressed YUV 8 bit 4:2:2"},
        {"zzzz", u"QuickTime", u"QuickTime"},
    };
    // The comma is added only between two texts: an empty host text leaves the name alone, and the
    // unknown code "zzzz" leaves the host's text alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // FourCC takes an array of five characters. The cast is valid because each code in the
        // table is a literal of four plus the terminator.
        d.SetInt("CRVNVideoCodec", int32_t(FourCC(*reinterpret_cast<const char(*)[5]>(c.code))));
        d.host.Export().summaryVideoText = c.hostText;
        d.host.Export().summaryAudioText = u"48000 Hz, Stereo";
        d.host.ClearSuiteCalls();
        EXPECT_EQ(Summary(), 0);
        EXPECT_EQ(Text(summary->videoSummary), c.expected);
        EXPECT_EQ(Text(summary->audioSummary), u"48000 Hz, Stereo");
        EXPECT_EQ(Text(summary->bitrateSummary), u"");
        const auto calls = d.host.SuiteCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, 3);
        // The arguments are the video flag, the audio flag and a 0.
        EXPECT_EQ(calls[0].arguments, (std::vector<int32_t>{1, 1, 0}));
    }
}

// The record's video flag (+16) and audio flag (+12) reach the host in that order, and only the
// video flag asks for the H.264 bitrate text.
TEST_F(ParamSummary, TheVideoAndAudioFlagsKeepTheirPlaces) {
    struct Case {
        int32_t doVideo, doAudio;
        bool h264BitrateText;
    };
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("avc1")));
    for (const Case& c : {Case{1, 0, true}, Case{0, 1, false}, Case{0, 0, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "video " << c.doVideo << " audio " << c.doAudio);
        summary->doVideo = c.doVideo;
        summary->doAudio = c.doAudio;
        d.host.ClearSuiteCalls();
        EXPECT_EQ(Summary(), 0);
        const auto calls = d.host.SuiteCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].slot, 3);
        EXPECT_EQ(calls[0].arguments, (std::vector<int32_t>{c.doVideo, c.doAudio, 0}));
        // The record is reused from row to row. The text made in the first row must be gone in the
        // second, so without the video flag the field is emptied, not skipped.
        EXPECT_EQ(Text(summary->bitrateSummary).empty(), !c.h264BitrateText) << Text(summary->bitrateSummary).size();
    }
}

// A text is written, terminated, only when it is shorter than 255 units.
TEST_F(ParamSummary, ATextOf255UnitsOrMoreLeavesTheField) {
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    // The separator counts too: ", Apple ProRes 422 HQ" is 21 units, so a total of 254 needs a
    // host text of 233.
    const size_t appended = (u", " + DisplayName(FourCC("apch"))).size();
    // At 254 the joined text fits. At 255 the exporter leaves the field with the host's 234 units,
    // without the name. At 300 the host's text has 279 units and is itself cut to 255.
    for (size_t total : {size_t(254), size_t(255), size_t(300)}) {
        SCOPED_TRACE(total);
        const std::u16string host(total - appended, u'x');
        d.host.Export().summaryVideoText = host;
        EXPECT_EQ(Summary(), 0);
        // (The host itself writes at most 255 units.)
        EXPECT_EQ(Text(summary->videoSummary).size(), total == 254 ? 254u : std::min<size_t>(host.size(), 255));
    }
}

// The text rounds to three decimals and the query cuts to whole kbps: 2500.9 reads 2.501 Mbps and
// answers 2500. An answer too large for 32 bits stops at INT32_MAX. Being disabled, hidden or
// switched off as an option is each enough for an empty text and an answer of 0.
TEST_F(ParamSummary, TheBitrateTextAndQueryFollowTheBitrateParameter) {
    struct Case {
        double kbps;
        int32_t disabled, hidden, optionalEnabled;
        const char16_t* text;
        int32_t answer;
    };
    const Case cases[] = {
        {10000, 0, 0, 1, u"Target 10.0 Mbps, Max 10.0 Mbps", 10000},
        {2500.9, 0, 0, 1, u"Target 2.501 Mbps, Max 2.501 Mbps", 2500},
        {1e12, 0, 0, 1, u"Target 1000000000.0 Mbps, Max 1000000000.0 Mbps", INT32_MAX},
        {10000, 1, 0, 1, u"", 0},
        {10000, 0, 1, 1, u"", 0},
        {10000, 0, 0, 0, u"", 0},
    };
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        SetBitrate(c.kbps, c.disabled, c.hidden, c.optionalEnabled);
        EXPECT_EQ(Summary(), 0);
        EXPECT_EQ(Text(summary->bitrateSummary), c.text);
        zpQueryVideoBitrateRecord query{};
        // Makes an answer of 0 meaningful: it has to be written over the filler.
        std::memset(&query, 0xAB, sizeof query);
        query.exporterID = d.ID();
        d.host.ClearSuiteCalls();
        EXPECT_EQ(d.object->QueryVideoBitrate(d.host.StdParams(), &query), 0);
        EXPECT_EQ(query.videoBitrate, c.answer);
        const auto calls = d.host.SuiteCalls();
        // The host's suite is called once in each row, also when the parameter gives no bitrate.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, 2);
    }
}

TEST_F(ParamSummary, HostsWithoutTheirSuitesAreNotCalled) {
    d.SetInt("CRVNVideoCodec", int32_t(FourCC("apch")));
    // Without a basic suite the result is still 0, so only comparing the whole record shows that
    // nothing was touched.
    const zpParamSummaryRecord before = *summary;
    d.host.SetBasicSuiteAvailable(false);
    EXPECT_EQ(Summary(), 0);
    EXPECT_EQ(std::memcmp(&before, summary.get(), sizeof before), 0);
    d.host.SetBasicSuiteAvailable(true);
    // Without the standard-parameter suite the host's texts are missing, the rest is made.
    d.host.SetSuiteFault(kExportStdParamSuiteName, hostsim::SuiteFault::Missing);
    // With no host text to overwrite it, the filler would stand before the codec's name, as the
    // exporter adds to what the field holds.
    summary->videoSummary[0] = 0;
    EXPECT_EQ(Summary(), 0);
    EXPECT_EQ(Text(summary->videoSummary), DisplayName(FourCC("apch")));
    EXPECT_EQ(Text(summary->bitrateSummary), u"");
    SetBitrate(2000, 0, 0, 1);
    // A new exporter, so that it acquires its suites while the standard-parameter suite is
    // missing. The bitrate then comes from the parameter alone.
    Wrenfield::Wrenfield::Reference bare(new Wrenfield::Wrenfield);
    bare->AcquireSuites(d.host.StdParams());
    zpQueryVideoBitrateRecord query{};
    query.exporterID = d.ID();
    EXPECT_EQ(bare->QueryVideoBitrate(d.host.StdParams(), &query), 0);
    EXPECT_EQ(query.videoBitrate, 2000);
    d.host.SetSuiteFault(kExportStdParamSuiteName, hostsim::SuiteFault::None);
}

}  // namespace
