/*
 * Keeps the host's export parameters in step with the chosen DNx compression. The host's parameter
 * records hold all the state: a table index is stored there, and each call resolves it to a table
 * entry and then to a compression ID. PostProcessParams builds the resolution list and hands on to
 * UpdateResolutionDependentParams, which sets size, aspect, field order and frame rates, then to
 * UpdateAlphaParams and finally UpdateBitDepthForAlpha, each relying on what the one before
 * stored. The getters resolve the same records without writing, while the dialog updates may first
 * replace an invalid index.
 */
#include "DNxParamHelper.h"

#include "Pallant/DNxHD.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "qelcore/String.h"
#include "qelmediatypes/FieldType.h"
#include "qelmediatypes/PixelRatio.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Stands both for a stored index and, in CompressionIDOfIndex, for the resulting ID. Code that
// needs a real compression must test for it first.
constexpr int32_t kMatchSource = int32_t(kDNxMatchSourceIndex);
// This is a compression ID while the parameter stores an index, hence the search in FallbackIndex.
constexpr int32_t kFallbackCompressionID = int32_t(Pallant::kDNxCompressionID_Default);
// Sources wider than this take the entry of index kWideMatchSourceIndex.
constexpr int32_t kWideMatchSourceWidth = 1920;
// A table index, not a compression ID; it is looked up with GetCompressionInfoFromIndex.
constexpr uint32_t kWideMatchSourceIndex = 1016;
// A resolution-independent compression takes frames from this size up.
constexpr int32_t kMinIndependentWidth = 256, kMinIndependentHeight = 120;
// Bit-depth choices: 8 bits per channel, and 8 bits with alpha.
constexpr int32_t kBitDepth8 = 2, kBitDepth8Alpha = 3;

constexpr char kCodecGroup[] = "CRVNVideoCodecGroup";
constexpr char kResolutionName[] = "$$$/Tavrel/Exporters/CRVNVideoResolution=Resolution";
constexpr char kAlphaName[] = "$$$/Tavrel/Exporters/DNxHD/CRVNAlphaType=Alpha";
constexpr char kMatchSourceName[] =
    "$$$/Tavrel/Exporters/DNxHD/VideoResolution_DNX_MatchSource_COMPRESSION_ID=Match Source";
constexpr char kAlphaNoneName[] = "$$$/Tavrel/Exporters/DNxHD/AlphaNone=None";
constexpr char kAlphaCompressedName[] = "$$$/Tavrel/Exporters/DNxHD/AlphaCompressed=Compressed";

using qelmediatypes::kFrameDuration23976;
using qelmediatypes::kFrameDuration24;
using qelmediatypes::kFrameDuration25;
using qelmediatypes::kFrameDuration2997;
using qelmediatypes::kFrameDuration48;
using qelmediatypes::kFrameDuration50;
using qelmediatypes::kFrameDuration5994;
using qelmediatypes::kFrameDuration60;

// The host parameters of one call, read and changed record by record.
struct Params {
    // The methods fill this struct by position, and the first two members have the same type, so
    // swapping them would go unnoticed when building.
    uint32_t exporterID;
    uint32_t group;
    const zpExportParamSuite* suite;

    ParamValueRecord Read(const char* identifier) const {
        return ReadParamRecord(suite, exporterID, group, identifier);
    }
    int32_t ReadInt(const char* identifier) const { return ParamFieldValue<int32_t>(Read(identifier).value); }
    // Reads the record right before changing and writing it, so that nothing stored since an
    // earlier read is undone.
    template <class Change>
    void Modify(const char* identifier, Change change) const {
        ParamValueRecord record = Read(identifier);
        change(record);
        WriteParamRecord(suite, exporterID, group, identifier, record);
    }
    void SetInt(const char* identifier, int32_t value) const {
        // Replaces the value alone; the rest of the record, such as its disabled state, is written
        // back as it was read.
        Modify(identifier, [&](ParamValueRecord& r) { SetParamFieldValue(r.value, value); });
    }
    void SetFlag(const char* identifier, ParamFlag flag, bool on) const {
        SetParamFlag(suite, exporterID, group, group, identifier, flag, on);
    }
    void ClearList(const char* identifier) const { ClearParamList(suite, exporterID, group, identifier); }
    void AddEntry(const char* identifier, const ParamValueField& value, const std::u16string& name) const {
        AddParamListEntry(suite, exporterID, group, identifier, value, name);
    }
    // Asks the stored codec each time, independently of the isDNx argument that PostProcessParams
    // receives.
    bool IsDNxOutput() const { return DNxParamHelper::IsDNxCodec(uint32_t(ReadInt(kVideoCodecParam))); }
};

// A half-open range over the library's entries, borrowed and not owned. The default has two null
// ends and so counts as empty.
struct Table {
    const Pallant::DNxHDCompressionInfo* begin = nullptr;
    const Pallant::DNxHDCompressionInfo* end = nullptr;
    bool Empty() const { return begin == end; }
};

Table TheTable() {
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* infos = Pallant::GetAllCompressionInfos(&count);
    // The count is used only with a non-null array. With 3 entries, end is infos + 3, one past the
    // last.
    return infos ? Table{infos, infos + count} : Table{};
}

// The index is the number in an entry's index field, as stored in the parameter and its list; take
// it from there rather than from a position in the table. Null means that no entry has it.
const Pallant::DNxHDCompressionInfo* EntryOfIndex(int32_t index) {
    return Pallant::GetCompressionInfoFromIndex(uint32_t(index));
}

// The index the fallback compression has in the table, or the index unchanged when the
// table has no such entry.
int32_t FallbackIndex(const Table& table, int32_t index) {
    const auto* entry = std::find_if(table.begin, table.end, [](const Pallant::DNxHDCompressionInfo& info) {
        return int32_t(info.compressionID) == kFallbackCompressionID;
    });
    // An empty table also lands here with begin equal to end, so nothing is dereferenced and the
    // index comes back as it was.
    return entry != table.end ? int32_t(entry->index) : index;
}

// Whether an index is Match Source or names an entry, as a validated index does.
bool IsValidIndex(int32_t index) { return index == kMatchSource || EntryOfIndex(index); }

// Gives one of three results: Match Source unchanged, the ID of a known entry, or 0 for an index
// that names no entry.
int32_t CompressionIDOfIndex(int32_t index) {
    if (index == kMatchSource) return kMatchSource;
    const Pallant::DNxHDCompressionInfo* entry = EntryOfIndex(index);
    return entry ? int32_t(entry->compressionID) : 0;
}

// The index the parameters name, with an invalid index of DNx output read as validation
// would store it.
int32_t EffectiveIndex(const Params& p) {
    // The reading counterpart of ValidateResolution: it yields the index validation would store
    // but writes nothing, so the getters can use it. The codec is read only when the index is
    // invalid.
    const int32_t index = p.ReadInt(kDNxResolutionParam);
    if (IsValidIndex(index) || !p.IsDNxOutput()) return index;
    const Table table = TheTable();
    return table.Empty() ? index : FallbackIndex(table, index);
}

// The entry Match Source stands for with a frame of w x h and field type f (-1: any).
const Pallant::DNxHDCompressionInfo* MatchSourceEntry(int32_t w, int32_t h, int32_t f) {
    // Height and field type play no part for wide sources: 3840x2160 goes straight to index 1016,
    // while a width of exactly 1920 is still searched for below.
    if (w > kWideMatchSourceWidth) return Pallant::GetCompressionInfoFromIndex(kWideMatchSourceIndex);
    const Table table = TheTable();
    // The first match wins, so the order of the table decides between entries of equal size and
    // field order.
    const auto* entry = std::find_if(table.begin, table.end, [&](const Pallant::DNxHDCompressionInfo& info) {
        const uint32_t id = info.compressionID;
        // A width, height or field type of -1 matches anything. Field types 1 and 2 need an
        // interlaced entry and other values a progressive one; with 1920, 1080 and 0, the first
        // progressive 1920x1080 entry that is not RGB is taken.
        return (w == -1 || int64_t(Pallant::GetWidth(id)) == w) && (h == -1 || int64_t(Pallant::GetHeight(id)) == h) &&
               (f == -1 || Pallant::IsProgressive(id) == (f != 1 && f != 2)) &&
               !(info.pixelFormat == Pallant::kDNxRGBPixelFormat);
    });
    // Null means no entry fits, so each caller has to test the result.
    return entry != table.end ? entry : nullptr;
}

// The frame durations a compression allows, lowest rate first.
FrameDurationSet FrameDurationsOf(uint32_t id) {
    // Interlaced compressions stop at these two. A progressive one of height 720 gets five, since
    // 720 is not above 720, and one of height 1080 gets all eight, as does a
    // resolution-independent progressive one.
    FrameDurationSet durations{kFrameDuration25, kFrameDuration2997};
    if (!Pallant::IsProgressive(id)) return durations;
    durations.insert({kFrameDuration23976, kFrameDuration50, kFrameDuration5994});
    if (Pallant::GetHeight(id) > 720 || Pallant::IsResolutionIndependant(id))
        durations.insert({kFrameDuration24, kFrameDuration48, kFrameDuration60});
    return durations;
}

// The ids whose alpha the alpha update turns off at once.
bool AlphaTurnedOff(int32_t id) {
    // ID 1274 has no alpha either but is not listed here: AllowsAlpha refuses it, and
    // UpdateBitDepthForAlpha then resets its alpha type.
    constexpr std::array<int32_t, 6> kIds{1244, 1253, 1256, 1258, 1259, 1260};
    return std::find(kIds.begin(), kIds.end(), id) != kIds.end();
}

NewParamRecord MakeDNxParamRecord(const char* identifier, const char* nameKey) {
    NewParamRecord record = MakeNewParamRecord(identifier, kParamTypeInt, 0);
    const std::u16string name = LocalizedText(nameKey);
    // Copies at most one character fewer than the array holds, so a long translation is cut short
    // and the last element is left alone.
    std::copy_n(name.begin(), std::min(name.size(), std::size(record.name) - 1), record.name);
    // The identifier again, as UTF-16, in the value record's reserved bytes.
    const std::u16string id16 = qelcore::string::Std8ToUTF16String(identifier);
    // Starts as all zeros, and the copy leaves the final unit out, so the text is terminated at
    // any length and the bytes after it are zero.
    char16_t units[std::size(record.value.reserved388) / sizeof(char16_t)] = {};
    std::copy_n(id16.begin(), std::min(id16.size(), std::size(units) - 1), units);
    std::memcpy(record.value.reserved388, units, sizeof units);
    return record;
}

// The dialog's compression id: an invalid index of DNx output is validated (and stored) first.
int32_t DialogCompressionID(const DNxParamHelper& helper, const Params& p) {
    // Validation may store another index, so the parameter has to be read after it. Callers should
    // expect this lookup to write to the host when the stored index is invalid.
    if (p.IsDNxOutput()) helper.ValidateResolution(p.exporterID, p.group, p.suite);
    return CompressionIDOfIndex(p.ReadInt(kDNxResolutionParam));
}

}  // namespace

bool DNxParamHelper::IsDNxCodec(uint32_t code) {
    return code == FourCC("AVdn") || code == FourCC("AVdh") || code == FourCC("@Vdn") || code == FourCC("@Vdh");
}

bool DNxParamHelper::IsValidCompressionID(int32_t compressionID) {
    // Takes a compression ID, which is numbered separately from the index stored in the resolution
    // parameter.
    return Pallant::GetCompressionInfoForCompressionID(uint32_t(compressionID)) != nullptr;
}

bool DNxParamHelper::AllowsAlpha(int32_t compressionID) {
    // Works by exclusion: an ID that is not named is allowed, including the 0 that
    // CompressionIDOfIndex gives for an unknown index.
    return !AlphaTurnedOff(compressionID) && compressionID != 1274;
}

void DNxParamHelper::AddParams(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                               const zpExporterUtilitySuite*, const zpColorManagementSuite*, const zpStringSuite*,
                               bool add) const {
    // Nothing is added when the caller says so or when the host does not offer the function.
    if (!add || !paramSuite || !paramSuite->AddParam) return;
    for (const auto& [identifier, nameKey] : {std::pair{kDNxResolutionParam, kResolutionName},
                                              std::pair{kDNxAlphaTypeParam, kAlphaName}}) {
        const NewParamRecord record = MakeDNxParamRecord(identifier, nameKey);
        paramSuite->AddParam(exporterID, multiGroupIndex, kCodecGroup, &record);
    }
}

void DNxParamHelper::SetParamNames(uint32_t exporterID, uint32_t multiGroupIndex,
                                   const zpExportParamSuite* paramSuite) const {
    if (!paramSuite || !paramSuite->SetParamName) return;
    // The temporary string lives until the end of this statement, so the pointer is valid for the
    // duration of the call only.
    paramSuite->SetParamName(exporterID, multiGroupIndex, kDNxResolutionParam, LocalizedText(kResolutionName).c_str());
    paramSuite->SetParamName(exporterID, multiGroupIndex, kDNxAlphaTypeParam, LocalizedText(kAlphaName).c_str());
}

void DNxParamHelper::PostProcessParams(uint32_t exporterID, uint32_t multiGroupIndex,
                                       const zpExportParamSuite* paramSuite, const zpExporterUtilitySuite*,
                                       const zpColorManagementSuite*, const zpStringSuite*, bool isDNx,
                                       bool updateVisibility) const {
    const Params p{exporterID, multiGroupIndex, paramSuite};
    if (isDNx) {
        // Emptied first, since post-processing can run more than once and would otherwise list the
        // entries again.
        p.ClearList(kDNxResolutionParam);
        const int32_t index = p.ReadInt(kDNxResolutionParam);
        // The list holds either Match Source alone or the table's entries, depending on what is
        // stored. In the first case the size-dependent parameters are not updated here.
        if (index == kMatchSource) {
            p.AddEntry(kDNxResolutionParam, MakeParamField(kMatchSource), LocalizedText(kMatchSourceName));
        } else {
            const Table table = TheTable();
            if (table.Empty()) return;
            bool listed = false;
            for (const auto* entry = table.begin; entry != table.end; ++entry) {
                p.AddEntry(kDNxResolutionParam, MakeParamField(entry->index), Pallant::MakeDisplayString(entry));
                // Remembers whether the stored index is still offered; only then can the dependent
                // parameters be updated without remapping.
                listed = listed || int32_t(entry->index) == index;
            }
            if (listed) {
                UpdateResolutionDependentParams(exporterID, multiGroupIndex, paramSuite);
            } else if (index > 0) {
                // An unlisted positive index is treated as a legacy one. A result of 0 is stored
                // too but skips the dependent update; if 0 names no entry, the alpha update below
                // replaces it with the fallback, provided the output codec is DNx.
                const int32_t current = int32_t(Pallant::RemapLegacyIndexToCurrentIndex(uint32_t(index)));
                p.SetInt(kDNxResolutionParam, current);
                if (current != 0) UpdateResolutionDependentParams(exporterID, multiGroupIndex, paramSuite);
            }
        }
        // Also covers the paths that skipped UpdateResolutionDependentParams. Where that already
        // ran, this rebuilds the same alpha list, because the list is cleared first.
        UpdateAlphaParams(exporterID, multiGroupIndex, paramSuite);
    }
    if (updateVisibility) {
        p.SetFlag(kDNxResolutionParam, ParamFlag::Hidden, !isDNx);
        p.SetFlag(kDNxAlphaTypeParam, ParamFlag::Hidden, !isDNx);
        // With DNx the bit depth follows from the alpha type, so its control is hidden while
        // UpdateBitDepthForAlpha still writes its value.
        p.SetFlag(kVideoBitDepthParam, ParamFlag::Hidden, isDNx);
    }
}

void DNxParamHelper::ValidateResolution(uint32_t exporterID, uint32_t multiGroupIndex,
                                        const zpExportParamSuite* paramSuite) const {
    // Does not look at the codec, so callers must establish that the output is DNx, as
    // DialogCompressionID does. A valid index or an empty table causes no write.
    const Params p{exporterID, multiGroupIndex, paramSuite};
    ParamValueRecord record = p.Read(kDNxResolutionParam);
    const int32_t index = ParamFieldValue<int32_t>(record.value);
    const Table table = TheTable();
    if (IsValidIndex(index) || table.Empty()) return;
    // If the table lacks the fallback compression, this puts the same index back.
    SetParamFieldValue(record.value, FallbackIndex(table, index));
    WriteParamRecord(paramSuite, exporterID, multiGroupIndex, kDNxResolutionParam, record);
}

void DNxParamHelper::UpdateResolutionDependentParams(uint32_t exporterID, uint32_t multiGroupIndex,
                                                     const zpExportParamSuite* paramSuite) const {
    const Params p{exporterID, multiGroupIndex, paramSuite};
    const int32_t index = p.ReadInt(kDNxResolutionParam);
    const Pallant::DNxHDCompressionInfo* entry = EntryOfIndex(index);
    // An index that is neither an entry nor Match Source ends the update before any parameter has
    // changed.
    if (!entry && index != kMatchSource) return;
    // Size and field type are read before the writes below, because Match Source chooses its entry
    // from them.
    int32_t w = p.ReadInt(kVideoWidthParam);
    int32_t h = p.ReadInt(kVideoHeightParam);
    const int32_t f = p.ReadInt(kVideoFieldTypeParam);

    if (index == kMatchSource) {
        // The frame size chooses the compression; the size itself stays as it is.
        entry = MatchSourceEntry(w, h, f);
        // With no fitting entry, the lists and values stay as they were, alpha included.
        if (!entry) return;
    } else {
        const uint32_t id = entry->compressionID;
        const bool independent = Pallant::IsResolutionIndependant(id);
        // A compression independent of resolution keeps the user's size within limits: 641x100
        // becomes 642x120, and 100x100 becomes 256x120. ID 1270 keeps an odd width, so there 641
        // stays 641.
        if (independent) {
            w = std::max(w, kMinIndependentWidth);
            // Made even by one more pixel; the largest width, which has none above it, by one less.
            if (w % 2 != 0 && id != 1270) w = w < std::numeric_limits<int32_t>::max() ? w + 1 : w - 1;
            h = std::max(h, kMinIndependentHeight);
        } else {
            // Any other compression dictates its own size, whatever the user had entered.
            w = int32_t(Pallant::GetWidth(id));
            h = int32_t(Pallant::GetHeight(id));
        }
        // Match Source does not come here, so its size fields keep both value and disabled state.
        // The lambda takes v as a copy because a structured binding cannot be captured directly
        // before C++20.
        for (const auto& [identifier, value] : {std::pair{kVideoWidthParam, w}, std::pair{kVideoHeightParam, h}})
            p.Modify(identifier, [&, v = value](ParamValueRecord& r) {
                SetParamFieldValue(r.value, v);
                // The size stays editable only when the compression leaves a choice.
                r.disabled = independent ? 0 : 1;
            });
    }
    // Both branches above leave entry non-null, so it can be used from here on.
    const uint32_t id = entry->compressionID;

    // Square pixels only.
    const qelmediatypes::PixelAspectRatio square = qelmediatypes::kPixelAspectRatio_Square;
    const std::u16string ratioText =
        qelcore::string::NumberToString(double(square.numerator) / double(square.denominator), 1, 2, 4, 31);
    p.ClearList(kVideoAspectParam);
    // The ratio travels as two 32-bit integers, numerator first, in the 8 bytes of one parameter
    // value. The field is therefore made as a 64-bit one and its bytes are then overwritten.
    const int32_t pair[2] = {square.numerator, square.denominator};
    ParamValueField squareField = MakeParamField(int64_t(0));
    std::memcpy(squareField.bytes, pair, sizeof pair);
    p.AddEntry(kVideoAspectParam, squareField,
               qelcore::string::ReplaceInString(qelmediatypes::PixelAspectRatioDescription(square), {ratioText}));
    if (paramSuite && paramSuite->SetConstrainedListFlag)
        paramSuite->SetConstrainedListFlag(exporterID, multiGroupIndex, kVideoAspectParam, 0);
    // Stores the same 8 bytes as the single list entry, so the value matches what is listed, and
    // disables the control because there is nothing to choose.
    p.Modify(kVideoAspectParam, [&](ParamValueRecord& r) {
        std::memcpy(r.value, pair, sizeof pair);
        r.disabled = 1;
    });

    // The compression's field order.
    const int32_t fieldType = Pallant::IsProgressive(id) ? qelmediatypes::kFieldType_Progressive
                                                         : qelmediatypes::kFieldType_UpperFirst;
    // The list is reduced to the one field order of the compression, so a setting left from the
    // previous compression cannot be picked.
    p.ClearList(kVideoFieldTypeParam);
    p.AddEntry(kVideoFieldTypeParam, MakeParamField(fieldType), qelmediatypes::FieldTypeDescription(fieldType));
    // For Match Source this replaces the field type that chose the entry. GetEncodedCompressionID
    // later searches with the value stored here.
    p.Modify(kVideoFieldTypeParam, [&](ParamValueRecord& r) {
        SetParamFieldValue(r.value, fieldType);
        r.disabled = 0;
    });

    // The compression's frame rates.
    p.ClearList(kVideoFPSParam);
    p.SetFlag(kVideoFPSParam, ParamFlag::Disabled, false);
    AddVideoFrameRateConstraint(exporterID, multiGroupIndex, paramSuite, FrameDurationsOf(id));

    // Comes last: which alpha types are offered depends on the index, and the bit depth in turn
    // depends on the alpha type.
    UpdateAlphaParams(exporterID, multiGroupIndex, paramSuite);
}

void DNxParamHelper::UpdateAlphaParams(uint32_t exporterID, uint32_t multiGroupIndex,
                                       const zpExportParamSuite* paramSuite) const {
    const Params p{exporterID, multiGroupIndex, paramSuite};
    // Resolved first, since it may store a valid index, and the list below must suit the
    // compression that ends up stored.
    const int32_t id = DialogCompressionID(*this, p);
    p.ClearList(kDNxAlphaTypeParam);
    p.AddEntry(kDNxAlphaTypeParam, MakeParamField(int32_t(0)), LocalizedText(kAlphaNoneName));
    // Value 0 is None and value 1 is Compressed. SetAlphaType counts on these same entries, two or
    // one, so a further alpha type must be added in both places.
    if (AllowsAlpha(id)) p.AddEntry(kDNxAlphaTypeParam, MakeParamField(int32_t(1)), LocalizedText(kAlphaCompressedName));
    if (AlphaTurnedOff(id)) {
        // The alpha type is reset before the bit depth is worked out from it; in the other order
        // the depth would still be the one with alpha.
        p.SetInt(kDNxAlphaTypeParam, 0);
        UpdateBitDepthForAlpha(exporterID, multiGroupIndex, paramSuite);
    }
    UpdateBitDepthForAlpha(exporterID, multiGroupIndex, paramSuite);
}

void DNxParamHelper::UpdateBitDepthForAlpha(uint32_t exporterID, uint32_t multiGroupIndex,
                                            const zpExportParamSuite* paramSuite) const {
    const Params p{exporterID, multiGroupIndex, paramSuite};
    const int32_t alphaType = p.ReadInt(kDNxAlphaTypeParam);
    // An alpha type may remain from an earlier compression, so it is checked against the current
    // one.
    const bool allowed = AllowsAlpha(DialogCompressionID(*this, p));
    // Alpha 1 on a compression that allows it gives depth 3. Alpha 1 on one that does not is reset
    // to 0 and gives depth 2, as does alpha 0.
    if (alphaType > 0 && allowed) {
        p.SetInt(kVideoBitDepthParam, kBitDepth8Alpha);
        return;
    }
    if (alphaType > 0) p.SetInt(kDNxAlphaTypeParam, 0);
    p.SetInt(kVideoBitDepthParam, kBitDepth8);
}

bool DNxParamHelper::SetResolutionByCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                                  const zpExportParamSuite* paramSuite, int32_t compressionID) const {
    const Pallant::DNxHDCompressionInfo* entry = Pallant::GetCompressionInfoForCompressionID(uint32_t(compressionID));
    // An unknown ID leaves the stored index as it was.
    if (!entry) return false;
    // Stores the index alone. Size, field order, rates and alpha follow when
    // UpdateResolutionDependentParams is run afterwards.
    Params{exporterID, multiGroupIndex, paramSuite}.SetInt(kDNxResolutionParam, int32_t(entry->index));
    return true;
}

bool DNxParamHelper::SetAlphaType(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                                  int32_t alphaType) const {
    const Params p{exporterID, multiGroupIndex, paramSuite};
    // The alpha list as the compression makes it: source matching sets the alpha type before
    // the list of a newly chosen compression is built.
    const int32_t entries = AllowsAlpha(DialogCompressionID(*this, p)) ? 2 : 1;
    // The entry count bounds the accepted values: 0 and 1 with two entries, only 0 with one. A
    // refused value leaves the alpha type unchanged.
    if (alphaType < 0 || alphaType >= entries) return false;
    p.SetInt(kDNxAlphaTypeParam, alphaType);
    // Keeps the bit depth in step at once: alpha type 1 brings depth 3, and 0 brings depth 2.
    UpdateBitDepthForAlpha(exporterID, multiGroupIndex, paramSuite);
    return true;
}

int32_t DNxParamHelper::GetCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                         const zpExportParamSuite* paramSuite) const {
    // May return Match Source itself, or 0 when the index resolves to nothing; use
    // GetEncodedCompressionID where a real compression is needed.
    return CompressionIDOfIndex(EffectiveIndex(Params{exporterID, multiGroupIndex, paramSuite}));
}

int32_t DNxParamHelper::GetEncodedCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                                const zpExportParamSuite* paramSuite) const {
    const int32_t id = GetCompressionID(exporterID, multiGroupIndex, paramSuite);
    // Only Match Source needs the search below; any other result, 0 included, is passed on as it
    // is.
    if (id != kMatchSource) return id;
    const Params p{exporterID, multiGroupIndex, paramSuite};
    const Pallant::DNxHDCompressionInfo* entry =
        MatchSourceEntry(p.ReadInt(kVideoWidthParam), p.ReadInt(kVideoHeightParam), p.ReadInt(kVideoFieldTypeParam));
    // Resolved anew from the stored size and field type on each call, so the answer follows later
    // changes to them. 0 means that no entry fits.
    return entry ? int32_t(entry->compressionID) : 0;
}

qelmediatypes::PixelFormat DNxParamHelper::GetPreferredPixelFormat(uint32_t exporterID, uint32_t multiGroupIndex,
                                                                   const zpExportParamSuite* paramSuite) const {
    // Uses the encoded ID, so Match Source is turned into an actual compression first. The alpha
    // type is passed along because the format depends on both.
    return Pallant::GetPreferredPixelFormat(uint32_t(GetEncodedCompressionID(exporterID, multiGroupIndex, paramSuite)),
                                            Params{exporterID, multiGroupIndex, paramSuite}.ReadInt(kDNxAlphaTypeParam));
}

uint32_t DNxParamHelper::GetVideoBitDepth(uint32_t exporterID, uint32_t multiGroupIndex,
                                          const zpExportParamSuite* paramSuite) const {
    // Derived from the compression and not from the bit depth parameter, which here only records
    // the alpha choice.
    return Pallant::GetVideoBitDepth(uint32_t(GetEncodedCompressionID(exporterID, multiGroupIndex, paramSuite)));
}

int32_t DNxParamHelper::GetFieldType(uint32_t exporterID, uint32_t multiGroupIndex,
                                     const zpExportParamSuite* paramSuite) const {
    // Returns what the host has stored, which is the compression's field order once
    // UpdateResolutionDependentParams has completed.
    return Params{exporterID, multiGroupIndex, paramSuite}.ReadInt(kVideoFieldTypeParam);
}
