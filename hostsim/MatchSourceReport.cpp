/*
 * Puts the state of source matching and of DNx Match Source into sentences for the user, reading
 * the parameter store without changing it. MatchSourceOutcome names the codec now stored, through
 * the names in the parameters' value lists, and words the exporter's answer around it.
 * DNxMatchSourceProblem works apart from that: it searches the DNx compression table for the
 * stored frame size and field order and, when none fits, lists the sizes the table has.
 */
#include "MatchSourceReport.h"

#include "Pallant/DNxHD.h"
#include "qelcore/String.h"
#include "sdk/ZpTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hostsim {

namespace {

// The name a parameter's value list gives its current 32-bit value; empty when it lists none.
std::string ListedName(const ParamStore& params, const char* identifier) {
    const std::optional<StoredParam> p = params.Find(identifier);
    if (!p) return {};
    // Compares the first four bytes of a value and nothing more; the first entry that agrees gives
    // the name.
    for (const auto& [value, name] : p->list)
        if (std::memcmp(value.bytes, p->record.value, 4) == 0) return qelcore::string::UTF16ToStd8String(name);
    return {};
}

// "'dvc ' (DV25 NTSC)", with the DNx compression the codec's parameters name.
std::string CodecWithName(const ParamStore& params) {
    const uint32_t code = uint32_t(params.Value<int32_t>("CRVNVideoCodec"));
    std::string text = "'" + FourCCText(code) + "'";
    const std::string name = ListedName(params, "CRVNVideoCodec");
    if (!name.empty()) text += " (" + name + ")";
    if (code == FourCC("AVdn") || code == FourCC("AVdh")) {
        const std::string compression = ListedName(params, "CRVNVideoResolution");
        if (!compression.empty()) text += ", compression '" + compression + "'";
    }
    return text;
}

}  // namespace

std::string MatchSourceOutcome(const ParamStore& params, const std::optional<int32_t>& callbackAnswer,
                               const std::string& source) {
    const std::string codec = CodecWithName(params);
    if (callbackAnswer == 2) return "the source matched " + codec;
    // Reached by any answer but 2, an absent one included; an empty source wins over an answer of
    // 1.
    if (source.empty() || !callbackAnswer) return "no source is described (--source); the codec stays " + codec;
    return "nothing matches the source '" + source + "'; the codec stays " + codec;
}

std::string DNxMatchSourceProblem(const ParamStore& params) {
    const std::optional<StoredParam> resolution = params.Find("CRVNVideoResolution");
    if (!resolution || uint32_t(params.Value<int32_t>("CRVNVideoResolution")) != Pallant::kDNxCompressionID_MatchSource)
        return {};
    constexpr int64_t kWidestChosenBySize = 1920;  // wider frames take one compression
    const int64_t width = params.Value<int32_t>("CRVNVideoWidth"), height = params.Value<int32_t>("CRVNVideoHeight");
    if (width > kWidestChosenBySize) return {};
    const int32_t fieldType = params.Value<int32_t>("CRVNVideoFieldType");
    // Only field types 1 and 2 count as interlaced; any other value is taken as progressive.
    const bool progressive = fieldType != 1 && fieldType != 2;
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* table = Pallant::GetAllCompressionInfos(&count);
    // The fixed frame sizes of the compressions, progressive and interlaced, in table order.
    std::vector<std::string> sizes[2];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = table[i].compressionID;
        const int64_t w = Pallant::GetWidth(id), h = Pallant::GetHeight(id);
        // Entries without a fixed size and RGB entries neither match nor appear in the message.
        if (w == 0 || h == 0 || table[i].pixelFormat == Pallant::kDNxRGBPixelFormat) continue;
        const bool entryProgressive = Pallant::IsProgressive(id);
        // Size and scan must both agree: a 1280x720 frame of field type 1 is not served by a
        // progressive 1280x720 entry. The first match ends the search, so the lists are complete
        // only when nothing fits.
        if (w == width && h == height && entryProgressive == progressive) return {};
        std::vector<std::string>& list = sizes[entryProgressive ? 0 : 1];
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        if (std::find(list.begin(), list.end(), size) == list.end()) list.push_back(size);
    }
    const auto joined = [](const std::vector<std::string>& list) {
        std::string text;
        // Three sizes A, B and C read "A, B or C", two read "A or B", and an empty list gives
        // empty text.
        for (size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
        return text;
    };
    return "Match Source takes the DNx compression of the frame size, and none is " + std::to_string(width) + "x" +
           std::to_string(height) + (progressive ? " progressive" : " interlaced") + " (it takes " +
           joined(sizes[0]) + " progressive, " + joined(sizes[1]) + " interlaced, or a width above " +
           std::to_string(kWidestChosenBySize) + "; or choose a compression)";
}

}  // namespace hostsim
