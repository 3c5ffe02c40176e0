// The fixed-choice value lists of the export dialog, and the rule each list applies to a stored
// value it does not hold.
#include "Params/DialogParams.h"
#include "Export/ExportResults.h"
#include "KMX/KMX.h"
#include "ParamIDs.h"
#include "ZpSuiteCache.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "qelmediatypes/AudioChannelLayout.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace Wrenfield {

namespace {

// Adjacent string literals join at compile time, so each table key below becomes one full path.
// Both macros are undefined after the tables, which is why the functions further down spell their
// paths out.
#define R1 "$$$/Tavrel/Exporters/Velquin/"
#define R2 "$$$/Tavrel/MediaLayer/ExporterHost/Exporter/"

// `value` is the number stored in the parameter and `key` goes to LocalizedText for display.
// Entries are looked up or added by `value`, so a row's position in its table sets the order in
// which it is added and not its meaning.
struct Entry {
    int32_t value;
    const char* key;
};

const Entry kBitDepthNames[] = {
    {0, R1 "8bit=256 colors"},   {1, R1 "16bit=65536 colors"}, {2, R1 "24bit=8-bpc"},
    {3, R1 "32bit=8-bpc + alpha"}, {4, R1 "48bit=16-bpc"},    {5, R1 "64bit=16-bpc + alpha"},
};
// These names replace the general ones for codes 2 and 3 when the codec is CFHD; the other codes
// keep their name from kBitDepthNames.
const Entry kCineFormBitDepthNames[] = {
    {2, R1 "24bitYUV=YUV 10-bpc"},
    {3, R1 "32bitRGBA=RGBA 12-bpc + alpha"},
};

const Entry kHintedMovieTypes[] = {
    {0, R1 "HintedMovie1=Not Self Contained"},
    {1, R1 "HintedMovie2=Self Contained and Optimized"},
    {2, R1 "HintedMovie3=Self Contained"},
};
const Entry kPayloadEncodings[] = {
    {0, R1 "PayloadEncodingNative=Use Native Encoding if possible"},
    {1, R1 "PayloadEncodingNativeOnly=Stop export if native encoding not possible"},
    {2, R1 "PayloadEncodingQT=Always use QuickTime encoding"},
};
// The values run at about 100 per Kbps: 56 Kbps is 5600 and 1.5 Mbps is 150000, while the two
// slowest are rounded down to 1400 and 2800. The last entry is the largest int32_t, so it stays
// above every numbered speed.
const Entry kConnections[] = {
    {1400, R1 "AlternateConnection1=14.4 Kbps Modem"},
    {2800, R1 "AlternateConnection2=28.8/33.6 Kbps Modem"},
    {5600, R1 "AlternateConnection3=56 Kbps Modem/ISDN"},
    {11200, R1 "AlternateConnection4=112 Kbps Dual ISDN/DSL"},
    {25600, R1 "AlternateConnection5=256 Kbps DSL/Cable"},
    {38400, R1 "AlternateConnection6=384 Kbps DSL/Cable"},
    {51200, R1 "AlternateConnection7=512 Kbps DSL/Cable"},
    {76800, R1 "AlternateConnection8=768 Kbps DSL/Cable"},
    {100000, R1 "AlternateConnection9=1 Mbps Cable"},
    {150000, R1 "AlternateConnection10=1.5 Mbps T1/Intranet/LAN"},
    {2147483647, R1 "AlternateConnection11=Intranet/LAN"},
};
// The stored value counts from 0 but the number in the key counts from 1, so value 11 goes with
// AlternateLanguage12. Keep both in step when adding a row.
const Entry kLanguages[] = {
    {0, R1 "AlternateLanguage1=English"},    {1, R1 "AlternateLanguage2=French"},
    {2, R1 "AlternateLanguage3=German"},     {3, R1 "AlternateLanguage4=Italian"},
    {4, R1 "AlternateLanguage5=Dutch"},      {5, R1 "AlternateLanguage6=Swedish"},
    {6, R1 "AlternateLanguage7=Spanish"},    {7, R1 "AlternateLanguage8=Danish"},
    {8, R1 "AlternateLanguage9=Portugese"},  {9, R1 "AlternateLanguage10=Norwegian"},
    {10, R1 "AlternateLanguage11=Hebrew"},   {11, R1 "AlternateLanguage12=Japanese"},
    {12, R1 "AlternateLanguage13=Arabic"},   {13, R1 "AlternateLanguage14=Finnish"},
    {14, R1 "AlternateLanguage15=Greek"},    {15, R1 "AlternateLanguage16=Icelandic"},
    {16, R1 "AlternateLanguage17=Maltese"},  {17, R1 "AlternateLanguage18=Turkish"},
    {18, R1 "AlternateLanguage19=Croatian"}, {19, R1 "AlternateLanguage20=Traditional Chinese"},
    {20, R1 "AlternateLanguage21=Urdu"},     {21, R1 "AlternateLanguage22=Hindi"},
    {22, R1 "AlternateLanguage23=Thai"},     {23, R1 "AlternateLanguage24=Korean"},
};
const Entry kPlatforms[] = {{0, R1 "AlternatePlatform1=Any Platform"}, {1, R1 "AlternatePlatform2=Macintosh"}};
// Here the stored value is the version number itself, 3 to 7, and not an index.
const Entry kQTVersions[] = {
    {3, R1 "AlternateQTVersion1=QuickTime 3"}, {4, R1 "AlternateQTVersion2=QuickTime 4"},
    {5, R1 "AlternateQTVersion3=QuickTime 5"}, {6, R1 "AlternateQTVersion4=QuickTime 6"},
    {7, R1 "AlternateQTVersion5=QuickTime 7"},
};

constexpr char kTrackLayoutSingle[] = R2 "AudioTrackLayoutSingle=Single Track";
// WithNumber fills the @0 in this text and the next one; the other two layout texts have no
// placeholder and go straight to LocalizedText.
constexpr char kTrackLayoutMono[] = R2 "AudioTrackLayoutMultipleMono=@0 Mono Tracks";
constexpr char kTrackLayoutStereo[] = R2 "AudioTrackLayoutStereoPairs=@0 Stereo Pairs";
constexpr char kDiscrete[] = R2 "AudioTrackLayoutDiscrete=Discrete";

// These are the values for two channels. UpdateAudioBitrateList halves them for one channel, and
// it takes the first element as its default, so the lowest rate has to stay in front.
constexpr uint32_t kAudioBitrates[] = {128, 144, 160, 192, 224, 256, 288, 320};

// The ProRes export colour spaces by code (the H.26x ones are kH26xExportColorSpaces).
const char* const kProResColorSpaces[] = {"BT.709", "BT.2100 HLG", "BT.2100 PQ"};

#undef R1
#undef R2

// The fixed names are tested before the general form. Any other code builds its own key: 4 gives a
// key that ends in "4Channel=4 Channel". FillChannelCountList asks HasChannelCountName first, so
// only codes accepted there arrive here.
std::u16string ChannelCountName(int32_t code) {
    if (code == 1) return LocalizedText("$$$/Tavrel/MediaLayer/ExporterHost/Exporter/Mono=Mono");
    if (code == 2) return LocalizedText("$$$/Tavrel/MediaLayer/ExporterHost/Exporter/Stereo=Stereo");
    if (code == kChannelCount51) return LocalizedText("$$$/Tavrel/MediaLayer/ExporterHost/Exporter/51=5.1");
    const std::string n = std::to_string(code);
    return LocalizedText(("$$$/Tavrel/MediaLayer/ExporterHost/Exporter/" + n + "Channel=" + n + " Channel").c_str());
}

bool HasChannelCountName(int32_t code) { return code == 1 || code == 2 || code == kChannelCount51 || (code >= 3 && code <= 32); }

// ReplaceInString takes ten replacements. Only slot 0 is filled, so the text passed in should use
// no placeholder but @0. With n = 6 the mono text becomes "6 Mono Tracks".
std::u16string WithNumber(const char* key, int32_t n) {
    std::array<std::u16string, 10> replacements;
    replacements[0] = qelcore::string::AsciiToUTF16(std::to_string(n));
    return qelcore::string::ReplaceInString(LocalizedText(key), replacements);
}

// The array is taken by reference so that its length N is deduced from the table and a new row
// needs no other change. The list is cleared first because these lists are refilled on later
// calls. The stored value is neither checked nor changed here.
template <size_t N>
void RebuildList(const DialogParamHelper& params, const char* identifier, const Entry (&entries)[N]) {
    params.ClearList(identifier);
    for (const Entry& e : entries) params.AddIntEntry(identifier, e.value, LocalizedText(e.key));
}

// A value of the channel-layout and mono-discrete lists other than the listed ones becomes an
// all-zero record.
void KeepListedOrZero(const DialogParamHelper& params, const char* identifier, std::initializer_list<int32_t> listed) {
    const int32_t v = params.ReadInt(identifier);
    if (std::find(listed.begin(), listed.end(), v) == listed.end()) params.WriteZeroRecord(identifier, 0);
}

// Codes 1 to 3 are the 5.1 orders, and 4 is offered only for eight channels. Code 5, the discrete
// layout, has no case of its own and gets its name from the default branch, so a new code needs a
// case or it would also read as discrete.
std::u16string LayoutName(int32_t value) {
    using namespace qelmediatypes;
    switch (value) {
    case 0: return AudioChannelLabelDescription(0, false);
    case 1: return AudioChannelLayoutDescription(CreateBroadcast51ChannelLayout());
    case 2: return AudioChannelLayoutDescription(Create_L_C_R_Ls_Rs_LFE_ChannelLayout());
    case 3: return AudioChannelLayoutDescription(CreateLegacy51ChannelLayout());
    case 4: return AudioChannelLayoutDescription(CreateSmpteDtvChannelLayout());
    default: return LocalizedText(kDiscrete);
    }
}

// Entries are added in the order passed in, not by code, so {0, 5, 4} puts the discrete entry
// ahead of layout 4.
void AddLayoutEntries(const DialogParamHelper& params, const char* identifier, std::initializer_list<int32_t> values) {
    params.ClearList(identifier);
    for (int32_t v : values) params.AddIntEntry(identifier, v, LayoutName(v));
}


// The channel-count list of the record's choices; an unlisted count becomes mono. The count.
int32_t FillChannelCountList(DialogParamHelper& params, const InstanceRecord& record) {
    // The stored count is read before the list is cleared and rebuilt, so the comparison below
    // uses the value held on entry.
    int32_t n = params.ReadInt(kAudioNumChannelsParam);
    params.ClearList(kAudioNumChannelsParam);
    bool channelsListed = false;
    for (int32_t c : record.channelCountChoices) {
        // A choice without a name is left out of the list and cannot count as a match either. A
        // stored count equal to such a choice therefore falls back to 1 below.
        if (!HasChannelCountName(c)) continue;
        params.AddIntEntry(kAudioNumChannelsParam, c, ChannelCountName(c));
        channelsListed = channelsListed || c == n;
    }
    if (!channelsListed) {
        params.SetIntParamValue(kAudioNumChannelsParam, 1, 0);
        // The local copy follows the stored value, because the caller passes the returned count on
        // to the track-layout and channel-layout lists.
        n = 1;
    }
    return n;
}

// The sample rates within the record's bounds.
void FillSampleRateList(DialogParamHelper& params, const InstanceRecord& record) {
    params.ClearList(kAudioRatePerSecondParam);
    for (int32_t r : kSampleRateTable) {
        // Both bounds are inclusive: with bounds of 32000 and 48000, a table rate of exactly 48000
        // is offered and 96000 is not. The text is built from the rate itself, as in "48000 Hz".
        if (record.lowestSampleRate <= double(r) && double(r) <= record.highestSampleRate) {
            const std::string text = std::to_string(r);
            params.AddIntEntry(kAudioRatePerSecondParam, r,
                               LocalizedText(("$$$/Tavrel/MediaLayer/ExporterHost/Exporter/AudioSampleRate" + text + "=" +
                                          text + " Hz").c_str()));
        }
    }
}

// The alternate-movie and payload lists, each from its table.
void FillAlternateMovieLists(DialogParamHelper& params) {
    RebuildList(params, kAlternatesHintedMovieTypeParam, kHintedMovieTypes);
    RebuildList(params, kVideoPayloadEncodingParam, kPayloadEncodings);
    RebuildList(params, kAlternatesConnectionParam, kConnections);
    RebuildList(params, kAlternatesLanguageParam, kLanguages);
    RebuildList(params, kAlternatesPlatformParam, kPlatforms);
    RebuildList(params, kAlternatesQTVersionParam, kQTVersions);
}

// The stored sample rate held within the record's bounds: an unlisted rate inside them stays.
void ClampSampleRate(DialogParamHelper& params, const InstanceRecord& record) {
    // The rate is read again for the second test, so that test sees what the first one may have
    // written. With bounds of 8000 and 48000, a stored 96000 becomes 48000, a stored 0 becomes
    // 8000, and 12345 is kept.
    if (double(params.ReadInt(kAudioRatePerSecondParam)) < record.lowestSampleRate)
        params.SetIntParamValue(kAudioRatePerSecondParam, int32_t(record.lowestSampleRate), 0);
    if (double(params.ReadInt(kAudioRatePerSecondParam)) > record.highestSampleRate)
        params.SetIntParamValue(kAudioRatePerSecondParam, int32_t(record.highestSampleRate), 0);
}

// The legacy track-layout list for `n` channels. Its resets keep a migration marker that is set, so
// the migration never runs again over the host's per-track layouts. The stored layout.
int32_t FillTrackLayoutList(DialogParamHelper& params, const InstanceRecord& record, int32_t n) {
    const bool migrated = params.ReadInt(kAudioTrackLayoutParam) == kAudioTrackLayoutMigrated;
    params.ClearList(kAudioTrackLayoutParam);
    params.AddIntEntry(kAudioTrackLayoutParam, 0, LocalizedText(kTrackLayoutSingle));
    // With fewer than two channel counts to choose from, the single-track entry is the only one
    // offered and the stored layout goes back to 0, unless it holds the migration marker.
    if (record.channelCountChoices.size() < 2) {
        if (!migrated) params.SetIntParamValue(kAudioTrackLayoutParam, 0, 0);
    } else {
        // Stereo pairs need an even count. Six channels give a single track, 6 mono tracks and 3
        // stereo pairs; three channels give a single track and 3 mono tracks; one channel gives
        // the single track alone.
        if (n > 1) params.AddIntEntry(kAudioTrackLayoutParam, 1, WithNumber(kTrackLayoutMono, n));
        if (n % 2 == 0) params.AddIntEntry(kAudioTrackLayoutParam, 2, WithNumber(kTrackLayoutStereo, n / 2));
    }
    // The value is read back because the reset above may have changed it. The result can also be
    // the migration marker, which FillChannelLayoutLists has to tell apart from a real layout.
    return params.ReadInt(kAudioTrackLayoutParam);
}

// The channel-layout and mono-discrete lists by the channel count `n` and track layout `t`.
void FillChannelLayoutLists(DialogParamHelper& params, int32_t n, int32_t t) {
    // For 5.1 the list holds only real 5.1 orders, with neither 0 nor the discrete code, so a
    // stored value outside 1 to 3 moves to 1, the first entry. The track layout returns to 0 as
    // well, except where it holds the migration marker.
    if (n == kChannelCount51) {
        AddLayoutEntries(params, kChannelLayoutParam, {1, 2, 3});
        const int32_t l = params.ReadInt(kChannelLayoutParam);
        if (l < 1 || l > 3) params.WriteZeroRecord(kChannelLayoutParam, 1);
        if (t != kAudioTrackLayoutMigrated) params.WriteZeroRecord(kAudioTrackLayoutParam, 0);
    } else if (n == 8 && t == 0) {
        AddLayoutEntries(params, kChannelLayoutParam, {0, 5, 4});
        KeepListedOrZero(params, kChannelLayoutParam, {0, 4, 5});
    } else {
        AddLayoutEntries(params, kChannelLayoutParam, {0, 5});
        KeepListedOrZero(params, kChannelLayoutParam, {0, 5});
    }

    // This list is the same for every channel count and track layout, so it is rebuilt outside the
    // branches.
    AddLayoutEntries(params, kAudioStreamMonoDiscreteParam, {0, 5});
    KeepListedOrZero(params, kAudioStreamMonoDiscreteParam, {0, 5});
}

}  // namespace

// The order matters. FillChannelCountList may correct the stored count, FillTrackLayoutList builds
// its texts from that corrected count, and FillChannelLayoutLists needs both results. The choices
// and bounds in `record` must be up to date before the call, as UpdateCodecDependentLists
// arranges.
void Wrenfield::FillParamValueLists(uint32_t exporterID, InstanceRecord& record) {
    FillBitDepthList(exporterID, record);
    DialogParamHelper params(exporterID, mExportParamSuite);
    const int32_t channels = FillChannelCountList(params, record);
    FillSampleRateList(params, record);
    FillAlternateMovieLists(params);
    ClampSampleRate(params, record);
    const int32_t trackLayout = FillTrackLayoutList(params, record, channels);
    FillChannelLayoutLists(params, channels, trackLayout);
}

// Offers one entry for each bit depth in the record, named by table lookup. The codec is read from
// the host and not passed in, so the codec parameter must already hold the codec that the record's
// choices belong to.
void Wrenfield::FillBitDepthList(uint32_t exporterID, const InstanceRecord& record) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    const uint32_t codec = GetVideoCodecParam(exporterID);
    const bool cineForm = codec == FourCC("CFHD");
    int32_t requested = GetVideoBitDepth(exporterID);
    if (cineForm && requested == 5) requested = 3;
    params.ClearList(kVideoBitDepthParam);
    bool listed = false;
    for (int32_t code : record.bitDepthChoices) {
        const char* key = nullptr;
        // The general name is found first and the CFHD name then overwrites it. Code 3 reads
        // "8-bpc + alpha" for other codecs and "RGBA 12-bpc + alpha" for CFHD. The second search
        // has to come last for this to work.
        for (const Entry& e : kBitDepthNames)
            if (e.value == code) key = e.key;
        if (cineForm)
            for (const Entry& e : kCineFormBitDepthNames)
                if (e.value == code) key = e.key;
        // A code without a name still gets its entry, with empty text, so the list holds every
        // depth in the record.
        params.AddIntEntry(kVideoBitDepthParam, code, key ? LocalizedText(key) : std::u16string());
        listed = listed || code == requested;
    }
    // No table code is -1, so passing it asks for the fallback and not for a match. This must
    // follow the loop, because SnapVideoBitDepth reads the entries just added. With entries 1, 2
    // and 4, the stored depth becomes 2.
    if (!listed) SnapVideoBitDepth(exporterID, -1);

    if (KMX::GetApplicationType() == 1) {
        params.SetParamName(kVideoBitDepth8BitGrayParam,
                            "$$$/Tavrel/Exporters/Velquin/Use8BitGrayscale=Use 8bit grayscale", 0);
        VideoCodecItem item;
        // GetCurrentVideoCodecItem leaves `item` unset when the codec is not in the catalogue. Its
        // result is tested first, so the field is not read in that case and the switch is
        // disabled.
        const bool gray = GetCurrentVideoCodecItem(exporterID, item) && item.allows8BitGrayscale != 0;
        if (!gray) SetParamDisabled(exporterID, kVideoBitDepth8BitGrayParam, true);
        // The record is read, changed and written back whole, so the stored colour and the other
        // fields survive. Only the range is set, to 0 through 0xFFFFFF, which is three 8-bit
        // components.
        ParamValueRecord matte = params.Read(kVideoAlphaMatteColorParam, 0);
        SetParamFieldValue(matte.minimum, int32_t(0));
        SetParamFieldValue(matte.maximum, int32_t(0xFFFFFF));
        params.Write(kVideoAlphaMatteColorParam, matte, 0);
    }
}

// Moves the stored depth to one the list offers. A lone entry wins whatever was requested; then
// comes an exact match, then the CFHD case, then the highest code below 3. If none applies, as
// with entries 3 and 5 and a request for 0, the stored value stays as it is. The list must be
// filled before the call.
void Wrenfield::SnapVideoBitDepth(uint32_t exporterID, int32_t requested) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    const std::vector<int32_t> entries = params.IntList(kVideoBitDepthParam);
    if (entries.size() == 1) {
        params.SetIntParamValue(kVideoBitDepthParam, entries[0], 0);
        return;
    }
    // -1 means that no code below 3 has been seen, since 0 is itself a valid code.
    int32_t below3 = -1;
    for (int32_t e : entries) {
        if (e == requested) {
            params.SetIntParamValue(kVideoBitDepthParam, requested, 0);
            return;
        }
        if (e < 3) below3 = std::max(below3, e);
    }
    // Code 5 is 16-bpc with alpha. For CFHD it maps to 3, the 12-bpc RGBA entry, and the
    // deep-colour setting is switched on along with it.
    if (GetVideoCodecParam(exporterID) == FourCC("CFHD") && requested == 5) {
        params.SetIntParamValue(kVideoBitDepthParam, 3, 0);
        params.SetIntParamValue(kRenderDeepColorParam, 1, 0);
    } else if (below3 >= 0) {
        params.SetIntParamValue(kVideoBitDepthParam, below3, 0);
    }
}

// Refreshes the record for `codec`, then rebuilds the lists from it. A codec missing from the
// catalogue does not stop the work: the record keeps its earlier bit depths, the remaining steps
// still run, and the error is returned at the end.
int32_t Wrenfield::UpdateCodecDependentLists(uint32_t exporterID, uint32_t codec, InstanceRecord& record) {
    int32_t result = 0;
    if (codec == FourCC("RAW ")) {
        record.bitDepthChoices = {0, 1, 2, 3};
    } else {
        const auto it = std::find_if(mVideoCodecCatalogue.begin(), mVideoCodecCatalogue.end(),
                                     [codec](const VideoCodecItem& i) { return i.code == codec; });
        if (it != mVideoCodecCatalogue.end())
            record.bitDepthChoices = it->bitDepths;
        else
            result = kResultVideoCodecMissing;
    }
    // This call receives the record before FillParamValueLists reads the channel counts and rate
    // bounds from it, so the two must not change places.
    UpdateAudioChannelOptions(exporterID, GetAudioCodec(exporterID), record);
    FillParamValueLists(exporterID, record);
    AdjustWidthForCodec(exporterID, codec);
    UpdateAudioChannelConfiguration(exporterID);
    return result;
}

// The bitrate choice is shown only for AAC at 48000 Hz when the first audio track has one or two
// channels. Each other case, including a missing suite or a failed track count, leaves `hidden`
// true.
void Wrenfield::UpdateAudioBitrateList(uint32_t exporterID, int32_t* rebuildFlag) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    bool hidden = true;
    ParamValueRecord record;
    std::memset(&record, 0, sizeof record);
    int32_t first = 0;
    bool found = false;
    const zpExportAudioParamSuite* audio = mExportAudioParamSuite;
    if (GetAudioCodec(exporterID) == FourCC("aac ") && audio && audio->GetNumAudioTracks &&
        audio->GetAudioTrackLayout) {
        int32_t tracks = 0;
        if (audio->GetNumAudioTracks(exporterID, &tracks) >= 0 && tracks >= 1) {
            // The value passed in equals the size of `labels`, and the track's channel count is
            // read from the same variable after the call.
            int32_t channels = kZpMaxAudioTrackChannels;
            int32_t labels[kZpMaxAudioTrackChannels] = {};
            audio->GetAudioTrackLayout(exporterID, 0, &channels, labels);
            const int32_t rate = GetAudioSampleRate(exporterID);
            if ((channels == 1 || channels == 2) && rate == 48000) {
                hidden = false;
                record = params.Read(kAudioBitrateParam, 0);
                const int32_t current = ParamFieldValue<int32_t>(record.value);
                params.ClearList(kAudioBitrateParam);
                for (uint32_t b : kAudioBitrates) {
                    // The table rates are scaled by channels / 2. Stereo gets 128 to 320
                    // unchanged, and mono gets 64 to 160. All table rates are even, so halving
                    // loses nothing.
                    const int32_t v = int32_t(uint32_t(channels) * b / 2);
                    params.AddIntEntry(kAudioBitrateParam, v, qelcore::string::AsciiToUTF16(std::to_string(v)));
                    if (b == kAudioBitrates[0]) first = v;
                    found = found || v == current;
                }
            }
        }
    }
    // If the stored bitrate is not among the new entries, the lowest one replaces it: a stored 320
    // becomes 64 when the track turns mono. In the hidden case the record is still all zero and
    // `first` is 0, so a zero record is written.
    if (!found) {
        SetParamFieldValue(record.value, first);
        params.Write(kAudioBitrateParam, record, 0);
    }
    // The flags are set after the write above, because that write replaces the whole record and
    // the record carries the hidden state too.
    SetParamHidden(exporterID, "CRVNAudioBitrateGroup", hidden);
    SetParamHidden(exporterID, kAudioBitrateParam, hidden);
    // The flag is only raised and never cleared here, so the caller sets its starting value. A
    // null pointer is accepted.
    if (!hidden && rebuildFlag) *rebuildFlag = 1;
}

namespace {

// The host's display text of a colour space; empty when its colour management cannot name it.
std::u16string ColorSpaceText(const zpColorManagementSuite* cm, const char* name) {
    char16_t text[kColorSpaceTextCapacity] = {};
    if (ColorSpaceDisplayName(cm, name, text) != kZpResultSuccess) return {};
    return text;
}

}  // namespace

// Returns the colour space name behind the stored code, because the same number can mean different
// spaces in the H.26x and ProRes lists. An empty string means the name cannot be determined, and
// TranslateExportColorSpace then leaves the stored code alone.
std::string Wrenfield::StoredExportColorSpace(uint32_t exporterID) const {
    DialogParamHelper params(exporterID, mExportParamSuite);
    const int32_t stored = params.ReadInt("CRVNExportColorSpace");
    // The codes the stored value was chosen in, as this instance last listed them: they hold
    // through a codec or a deep-colour setting that lists none.
    const ExportColorSpaceCodes codes = mDialogInstance ? mDialogInstance->exportColorSpaceCodes
                                                        : ExportColorSpaceCodes::Unknown;
    if (codes != ExportColorSpaceCodes::Unknown) {
        const bool h26x = codes == ExportColorSpaceCodes::H26x;
        const size_t count = h26x ? std::size(kH26xExportColorSpaces) : std::size(kProResColorSpaces);
        // The range is checked against the family's own table, and a negative or too large code
        // gives no name.
        if (stored < 0 || size_t(stored) >= count) return {};
        return h26x ? kH26xExportColorSpaces[stored] : kProResColorSpaces[stored];
    }
    // Not listed in this instance yet (a stored set): the entry the value has in the list shown.
    const zpExportParamSuite* suite = mExportParamSuite;
    if (!suite || !suite->GetConstrainedValueName) return {};
    const std::vector<int32_t> values = params.IntList("CRVNExportColorSpace");
    const auto at = std::find(values.begin(), values.end(), stored);
    if (at == values.end()) return {};
    const void* sdkString = nullptr;
    // The host is asked by position in the list, not by stored value, so the index found above is
    // passed. With values 0, 2, 3 and a stored 3, position 2 is requested.
    if (suite->GetConstrainedValueName(exporterID, 0, "CRVNExportColorSpace", int32_t(at - values.begin()),
                                       &sdkString) != kZpResultSuccess)
        return {};
    std::u16string entryText;
    const zpResult copied = SDKStringToUTF16(mStringSuite, sdkString, entryText);
    // The host's string is released before the copy result is tested, so a failed copy does not
    // leak it.
    if (mStringSuite && mStringSuite->DisposeString) mStringSuite->DisposeString(sdkString);
    // An empty text must be rejected here. ColorSpaceText also returns empty text for a space it
    // cannot name, and the two would otherwise compare equal.
    if (copied != kZpResultSuccess || entryText.empty()) return {};
    for (const char* name : kH26xExportColorSpaces)
        if (ColorSpaceText(mColorManagementSuite, name) == entryText) return name;
    return {};
}

void Wrenfield::TranslateExportColorSpace(uint32_t exporterID, const std::string& meaning, bool h26xCodes) {
    // The family is recorded even when `meaning` is empty, because the list about to be filled
    // uses its codes and the next StoredExportColorSpace call relies on it.
    if (mDialogInstance)
        mDialogInstance->exportColorSpaceCodes = h26xCodes ? ExportColorSpaceCodes::H26x : ExportColorSpaceCodes::ProRes;
    if (meaning.empty()) return;
    const char* const* names = h26xCodes ? kH26xExportColorSpaces : kProResColorSpaces;
    const size_t count = h26xCodes ? std::size(kH26xExportColorSpaces) : std::size(kProResColorSpaces);
    // Code 0 is the result for a name the new family lacks. "BT.2100 PQ" becomes 2 in the ProRes
    // list, while BT.2020 has no match there and ends as 0, BT.709.
    int32_t code = 0;
    for (size_t i = 0; i < count; ++i)
        if (meaning == names[i]) code = int32_t(i);
    DialogParamHelper params(exporterID, mExportParamSuite);
    if (params.ReadInt("CRVNExportColorSpace") != code) params.SetIntParamValue("CRVNExportColorSpace", code, 0);
}

int32_t Wrenfield::UpdateExportColorSpaceParams(uint32_t exporterID, uint32_t codec) {
    DialogParamHelper params(exporterID, mExportParamSuite);
    // The stored code keeps its meaning when the list is rebuilt for the other codec family;
    // BT.2020, which the ProRes list lacks, becomes BT.709.
    const std::string meaning = StoredExportColorSpace(exporterID);

    // The name had to be fetched before this point: the fallback in StoredExportColorSpace
    // searches the very list that is cleared here, and TranslateExportColorSpace overwrites the
    // recorded family. If clearing fails, visibility and the stored code are left untouched.
    const zpResult cleared = params.ClearList("CRVNExportColorSpace");
    if (cleared != kZpResultSuccess) return cleared;
    const bool deep = IsDeepColorCodec(exporterID, codec);
    SetParamHidden(exporterID, "CRVNExportColorSpace", !deep);
    SetParamDisabled(exporterID, "CRVNExportColorSpace", !deep);
    SetParamHidden(exporterID, "CRVNVideoExportLUT", !deep);
    const bool deepSwitch = GetBoolParam(exporterID, kRenderDeepColorParam);
    if (IsProResHQOr4444(codec, deepSwitch)) {
        TranslateExportColorSpace(exporterID, meaning, false);
        for (int32_t code = 0; code < int32_t(std::size(kProResColorSpaces)); ++code) {
            char16_t text[kColorSpaceTextCapacity] = {};
            zpResult r = ColorSpaceDisplayName(mColorManagementSuite, kProResColorSpaces[code], text);
            if (r == kZpResultSuccess) r = params.AddIntEntry("CRVNExportColorSpace", code, text);
            // The first space that cannot be named or added ends the fill and hides the parameter
            // again, although it was shown above. Entries added before the failure remain in the
            // list.
            if (r != kZpResultSuccess) {
                SetParamHidden(exporterID, "CRVNExportColorSpace", true);
                return r;
            }
        }
        return 0;
    }
    if (IsH26xCodec(codec)) {
        TranslateExportColorSpace(exporterID, meaning, true);
        H26xSetExportColorSpaceList(exporterID);
    }
    // A codec in neither family ends here with an empty list and a hidden, disabled parameter. Its
    // stored code and recorded family are unchanged, so the choice can be recovered when a later
    // codec has a list.
    return 0;
}

}  // namespace Wrenfield
