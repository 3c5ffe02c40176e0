// Matching the output codec to the source the host describes.
#include "Export/FramePipeline.h"
#include "Export/ExportResults.h"
#include "Gravis/PixelFormats.h"
#include "Pallant/CodecFactory.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Module/Wrenfield.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Wrenfield {

// Compared with the GUID that comes with the source's settings. Only settings under this GUID are
// read as DNx settings in the last step of ChooseCodecMatchingSource.
const qelcore::utility::Guid kDNxSettingsBlobGuid =
    qelcore::utility::Guid::FromString("4374c860-32dc-4e16-aa17-0f8ebe6f10d4");

namespace {

// Both CineForm values stand for the one catalogue item CFHD. Which of them the source has decides
// the bit-depth value written beside the codec.
constexpr uint32_t kCineFormYUVFrames = 0x59464340;  // "@CFY"
constexpr uint32_t kCineFormRGBFrames = 0x48464340;  // "@CFH"
constexpr uint32_t kBGRAPixelFormat = 0x61726762;    // "bgra" in memory
// Shorter settings are not used: QuerySourceCodecInfo drops them and ChooseCodecMatchingSource
// tests the size again, because the callback passes the host's settings on without that first
// check. Of the bytes present, 0 to 7 are read here.
constexpr uint32_t kMinDNxSettingsSize = 32;

// What the exporter hands the host with the query; valid until the query returns.
struct MatchSourceContext {
    Wrenfield* exporter;
    uint32_t exporterID;
};

// The source's description as the host wrote it, from the pixel-format list's pointer on
// (the record's byte 16). Counts below 0 count as 0; a list without a pointer is empty.
struct SourceDescription {
    // The three pointers refer to the host's memory and this struct frees nothing.
    // QuerySourceCodecInfo copies what they point to and disposes of it; the callback only looks
    // at it during its call.
    const uint32_t* pixelFormats = nullptr;
    int32_t pixelFormatCount = 0;
    const uint32_t* compressedFormats = nullptr;
    int32_t compressedFormatCount = 0;
    // Unlike the lists, the GUID lies inside the record itself, so it is copied by value and needs
    // no disposal.
    uint8_t guid[16] = {};
    uint32_t settingsSize = 0;
    const uint8_t* settings = nullptr;
};

// Reads the packed layout field by field. The pointers at offsets 12 and 44 are not on 8-byte
// boundaries, so memcpy is used where a cast to a struct or pointer could read misaligned or
// padded data. A null address gives the empty description.
SourceDescription ReadDescription(const uint8_t* at16) {
    SourceDescription d;
    if (!at16) return d;
    std::memcpy(&d.pixelFormats, at16 + 0, 8);
    std::memcpy(&d.pixelFormatCount, at16 + 8, 4);
    std::memcpy(&d.compressedFormats, at16 + 12, 8);
    std::memcpy(&d.compressedFormatCount, at16 + 20, 4);
    std::memcpy(d.guid, at16 + 24, 16);
    std::memcpy(&d.settingsSize, at16 + 40, 4);
    std::memcpy(&d.settings, at16 + 44, 8);
    if (d.pixelFormatCount < 0) d.pixelFormatCount = 0;
    if (d.compressedFormatCount < 0) d.compressedFormatCount = 0;
    return d;
}

// Gives a count that is fit for indexing: a null list with count 5 yields 0, and so does a real
// list with count -1.
int32_t ListCount(const uint32_t* list, int32_t count) { return list && count > 0 ? count : 0; }

// Some DV items share one pixel format, so the frame duration and field type have to tell them
// apart.
enum class DVCondition { LowerField, UpperField, DVCPROHD1080i60, DVCPROHD1080i60Upper, None };

// item is matched against a catalogue code, while format and flags must both equal those of the
// source's converted pixel format. The condition is tested last.
struct DVMatch {
    uint32_t item;
    uint32_t format;
    uint32_t flags;
    DVCondition condition;
};

// The DV and DVCPRO items a source of DV pixels matches, by its pixel format and the settings.
constexpr DVMatch kDVMatches[] = {
    {FourCC("dvc "), qelmediatypes::PixelFormatName("dvn2"), 0x89081, DVCondition::LowerField},
    {FourCC("dv5n"), qelmediatypes::PixelFormatName("dvn5"), 0xB9081, DVCondition::LowerField},
    {FourCC("dv5p"), qelmediatypes::PixelFormatName("dvp5"), 0xC1081, DVCondition::LowerField},
    {FourCC("dvcp"), qelmediatypes::PixelFormatName("dvp2"), 0x91081, DVCondition::LowerField},
    {FourCC("dvh2"), qelmediatypes::PixelFormatName("dvp1"), 0xB10A1, DVCondition::LowerField},
    {FourCC("dvh3"), qelmediatypes::PixelFormatName("dvn1"), 0xA90A1, DVCondition::DVCPROHD1080i60},
    {FourCC("dvh5"), qelmediatypes::PixelFormatName("dvp1"), 0xB10A1, DVCondition::UpperField},
    {FourCC("dvh6"), qelmediatypes::PixelFormatName("dvn1"), 0xA90A1, DVCondition::DVCPROHD1080i60Upper},
    {FourCC("dvhp"), qelmediatypes::PixelFormatName("dvn7"), 0x990A1, DVCondition::None},
    {FourCC("dvhq"), qelmediatypes::PixelFormatName("dvp7"), 0xA10A1, DVCondition::None},
};

// For example, dvn1 pixels at the 29.97 duration match dvh3 with field type 0 and dvh6 with field
// type 1, but neither with 2. At the 23.976 duration dvh3 matches whatever the field type.
bool ConditionHolds(DVCondition condition, int64_t frameDuration, int32_t fieldType) {
    switch (condition) {
    case DVCondition::LowerField: return fieldType == 2;
    case DVCondition::UpperField: return fieldType == 1;
    case DVCondition::DVCPROHD1080i60:
        return frameDuration == qelmediatypes::kFrameDuration23976 ||
               (frameDuration == qelmediatypes::kFrameDuration2997 && fieldType == 0);
    case DVCondition::DVCPROHD1080i60Upper: return frameDuration == qelmediatypes::kFrameDuration2997 && fieldType == 1;
    case DVCondition::None: return true;
    }
    return false;
}

}  // namespace

// Runs the choice in two stages. The callback given to the query only answers whether a match
// exists; once the query has returned, the same choice runs on the copied description with apply
// set and writes the parameters. A failed query and a source without a match give the same result
// code.
int32_t Wrenfield::MatchSourceCodec(uint32_t exporterID) {
    // Lives on this stack frame, and the host gets its address through the record, so it must
    // outlast the query call.
    MatchSourceContext context{this, exporterID};
    std::vector<uint32_t> pixelFormats, compressedFormats;
    qelcore::utility::Guid guid;
    std::vector<uint8_t> settings;
    if (!QuerySourceCodecInfo(exporterID, &MatchSourceCodecCallback, &context, pixelFormats, compressedFormats, guid,
                              settings))
        return kResultVideoCodecMissing;
    uint8_t guidBytes[16];
    guid.GuidToBytes(guidBytes);
    const bool matched = ChooseCodecMatchingSource(
        exporterID, true, pixelFormats.empty() ? nullptr : pixelFormats.data(), int32_t(pixelFormats.size()),
        compressedFormats.empty() ? nullptr : compressedFormats.data(), int32_t(compressedFormats.size()), guidBytes,
        uint32_t(settings.size()), settings.empty() ? nullptr : settings.data());
    return matched ? 0 : kResultVideoCodecMissing;
}

// Returns true when the host described anything at all, by a nonzero count or settings size, even
// if nothing usable was copied. With 16 bytes of settings and no lists it returns true with all
// vectors empty, and the later choice finds no match. The failure returns before the copying leave
// the output arguments as they were.
bool Wrenfield::QuerySourceCodecInfo(uint32_t exporterID, SourceCodecCallback callback, void* context,
                                     std::vector<uint32_t>& pixelFormats, std::vector<uint32_t>& compressedFormats,
                                     qelcore::utility::Guid& settingsGuid, std::vector<uint8_t>& settings) {
    const zpMemoryManagerSuite* memory = mMemoryManagerSuite;
    if (!memory || !memory->NewPtr || !memory->PrDisposePtr || !mExportInfoSuite ||
        !mExportInfoSuite->GetExportSourceInfo)
        return false;
    auto* record = static_cast<uint8_t*>(memory->NewPtr(uint32_t(sizeof(zpSourceCodecInfoRecord))));
    if (!record) return false;
    // Fields the host leaves unwritten then read as null pointers and zero counts, which
    // ReadDescription and the copying below take as empty.
    std::memset(record, 0, sizeof(zpSourceCodecInfoRecord));
    // The callback and its context fill bytes 0 to 15, so the host's description begins at byte
    // 16, where ReadDescription is pointed.
    std::memcpy(record + 0, &callback, 8);
    std::memcpy(record + 8, &context, 8);

    // The query's argument holds the type in bytes 0 to 3 and the record's address in bytes 4 to
    // 11. That address is unaligned, hence the memcpy.
    uint8_t answer[16] = {};
    const int32_t type = kExportInfoSourceCodecInfoType;
    std::memcpy(answer, &type, 4);
    std::memcpy(answer + 4, &record, 8);
    if (mExportInfoSuite->GetExportSourceInfo(exporterID, kExportInfoSourceCodecInfo, answer) != kZpResultSuccess) {
        memory->PrDisposePtr(record);
        return false;
    }

    const SourceDescription d = ReadDescription(record + 16);
    // The host's lists and settings are its memory: copied, then handed back.
    const auto take = [&](const uint32_t* list, int32_t count, std::vector<uint32_t>& out) {
        // A null list gives n = 0, so assign gets an empty range and clears whatever the vector
        // held.
        const int32_t n = ListCount(list, count);
        out.assign(list, list + n);
        if (list && count > 0) memory->PrDisposePtr(const_cast<uint32_t*>(list));
    };
    // After these two calls the list pointers in d may be dangling. Only its counts may still be
    // used, as the return statement does.
    take(d.pixelFormats, d.pixelFormatCount, pixelFormats);
    take(d.compressedFormats, d.compressedFormatCount, compressedFormats);
    settingsGuid = qelcore::utility::Guid::GuidFromBytes(d.guid);
    // The settings describe the user's media: read only when they can hold what is read of them.
    settings.clear();
    if (d.settingsSize != 0 && d.settings) {
        if (d.settingsSize >= kMinDNxSettingsSize) settings.assign(d.settings, d.settings + d.settingsSize);
        memory->PrDisposePtr(const_cast<uint8_t*>(d.settings));
    }
    // Everything needed from the record is already in d, including the GUID bytes, so it can go
    // before the result is worked out.
    memory->PrDisposePtr(record);
    return d.pixelFormatCount != 0 || d.compressedFormatCount != 0 || d.settingsSize != 0;
}

// Answers the host with 0 when there is no exporter to ask, 1 for no match and 2 for a match. It
// passes apply as false, so no parameter changes while the host's query is still running.
int32_t Wrenfield::MatchSourceCodecCallback(void* context, const void* description) {
    const auto* c = static_cast<const MatchSourceContext*>(context);
    if (!c || !c->exporter) return 0;
    const SourceDescription d = ReadDescription(static_cast<const uint8_t*>(description));
    const bool matched = c->exporter->ChooseCodecMatchingSource(
        c->exporterID, false, d.pixelFormats, ListCount(d.pixelFormats, d.pixelFormatCount), d.compressedFormats,
        ListCount(d.compressedFormats, d.compressedFormatCount), d.guid, d.settingsSize, d.settings);
    return 1 + (matched ? 1 : 0);
}

bool Wrenfield::ChooseCodecMatchingSource(uint32_t exporterID, bool apply, const uint32_t* pixelFormats,
                                          int32_t pixelFormatCount, const uint32_t* compressedFormats,
                                          int32_t compressedFormatCount, const uint8_t* settingsGuid,
                                          uint32_t settingsSize, const uint8_t* settings) {
    // Stays 0 until a step finds a codec. The steps run in the order compressed format, pixel
    // format, DNx settings, and each later one is tried only while this is still 0.
    uint32_t match = 0;
    // A source already compressed: the same codec, by its first compressed format.
    if (ListCount(compressedFormats, compressedFormatCount) > 0) {
        const uint32_t first = compressedFormats[0];
        // The first catalogue item that fits wins, so catalogue order decides between items that
        // would both match.
        for (const VideoCodecItem& item : mVideoCodecCatalogue) {
            if (item.code == FourCC("CFHD")) {
                // "@CFY" selects 2 and "@CFH" selects 3. Any other format gives -1, and the search
                // goes on with the next item.
                const int32_t depth = first == kCineFormYUVFrames ? 2 : first == kCineFormRGBFrames ? 3 : -1;
                if (depth < 0) continue;
                if (apply) {
                    // The record is read first and only its value replaced, so its other fields go
                    // back to the host as they came.
                    ParamValueRecord record =
                        ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoBitDepthParam);
                    SetParamFieldValue(record.value, depth);
                    if (mExportParamSuite && mExportParamSuite->SetParamValue)
                        mExportParamSuite->SetParamValue(exporterID, mParamGroup, kVideoBitDepthParam, &record);
                }
                match = item.code;
                break;
            }
            // AVdn is passed over here even if the formats agree, because a DNx source is
            // recognised by its settings, which also supply the resolution and alpha type.
            if (item.code != FourCC("AVdn") && CompressedFrameFormatName(item.code) == first) {
                match = item.code;
                break;
            }
        }
    }
    // A source of DV pixels or of BGRA pixels, by its first pixel format.
    if (match == 0 && !mVideoCodecCatalogue.empty() && ListCount(pixelFormats, pixelFormatCount) > 0) {
        // The DV table is compared with the converted format, while the BGRA test below uses the
        // host's own code.
        const qelmediatypes::PixelFormat p = GV::SDKToBEPixelFormat(pixelFormats[0]);
        const int64_t frameDuration = GetFrameDurationTicks(exporterID);
        const int32_t fieldType = GetFieldTypeParam(exporterID);
        for (const VideoCodecItem& item : mVideoCodecCatalogue) {
            if (item.code == FourCC("raw ") && pixelFormats[0] == kBGRAPixelFormat) {
                match = item.code;
                break;
            }
            const auto dv = std::find_if(std::begin(kDVMatches), std::end(kDVMatches),
                                         [&](const DVMatch& m) { return m.item == item.code; });
            // dvh2 and dvh5 share format dvp1 and flags 0xB10A1: field type 2 picks dvh2, 1 picks
            // dvh5, and 0 picks neither.
            if (dv != std::end(kDVMatches) && p.format == dv->format && p.flags == dv->flags &&
                ConditionHolds(dv->condition, frameDuration, fieldType)) {
                match = item.code;
                break;
            }
        }
    }
    // DNx settings of the source, when DNx can be written.
    if (match == 0 && Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd")) && settingsGuid &&
        qelcore::utility::Guid::GuidFromBytes(settingsGuid) == kDNxSettingsBlobGuid &&
        settingsSize >= kMinDNxSettingsSize && settings) {
        // The compression ID is in bytes 0 to 3 and the alpha flag in bytes 4 to 7. They are
        // copied out because the settings pointer has no promised alignment.
        uint32_t compressionID = 0, alphaFlag = 0;
        std::memcpy(&compressionID, settings, 4);
        std::memcpy(&alphaFlag, settings + 4, 4);
        // Both values must be valid before anything is set. An alpha flag of 1 means no alpha and
        // 2 means alpha; 0 or 3 leaves the source unmatched.
        if (DNxIsValidCompressionID(compressionID) && (alphaFlag == 1 || alphaFlag == 2)) {
            match = FourCC("AVdn");
            if (apply) {
                DNxSetResolutionByCompressionID(exporterID, compressionID);
                DNxSetAlphaType(exporterID, alphaFlag == 2);
            }
        }
    }
    if (match == 0) return false;
    // One place writes the codec for all three steps, after any bit depth or DNx settings that
    // belong to it.
    if (apply) {
        ParamValueRecord record = ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoCodecParam);
        SetParamFieldValue(record.value, int32_t(match));
        if (mExportParamSuite && mExportParamSuite->SetParamValue)
            mExportParamSuite->SetParamValue(exporterID, mParamGroup, kVideoCodecParam, &record);
    }
    return true;
}

}  // namespace Wrenfield
