#include "Pallant/DNxHD.h"

#include "DNxTable.h"
#include "ParamBytes.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <array>

namespace Pallant {

namespace detail {
namespace {

// Display order. DNxHD compressions have one fixed frame size; each bit rate of a family
// (175/185/220 at 23.976/25/29.97 frames a second, and so on) is the same compression.
constexpr DNxCompression kCompressions[] = {
    {1000, 1235, u"DNxHD 175x/185x/365x/440x 1920x1080p 10-bit", 1920, 1080, true, 10, false, 175, "dnxhd", false},
    {1001, 1237, u"DNxHD 115/120/145 1920x1080p 8-bit", 1920, 1080, true, 8, false, 115, "dnxhd", false},
    {1002, 1238, u"DNxHD 175/185/220 1920x1080p 8-bit", 1920, 1080, true, 8, false, 175, "dnxhd", false},
    {1003, 1241, u"DNxHD 185x/220x 1920x1080i 10-bit", 1920, 1080, false, 10, false, 185, "dnxhd", false},
    {1004, 1242, u"DNxHD 120/145 1920x1080i 8-bit", 1920, 1080, false, 8, false, 120, "dnxhd", false},
    {1005, 1243, u"DNxHD 185/220 1920x1080i 8-bit", 1920, 1080, false, 8, false, 185, "dnxhd", false},
    {1006, 1244, u"DNxHD 120/145 1440x1080i 8-bit", 1440, 1080, false, 8, false, 120, "dnxhd", false},
    {1007, 1250, u"DNxHD 90x/180x/220x 1280x720p 10-bit", 1280, 720, true, 10, false, 90, "dnxhd", false},
    {1008, 1251, u"DNxHD 90/110/180/220 1280x720p 8-bit", 1280, 720, true, 8, false, 90, "dnxhd", false},
    {1009, 1252, u"DNxHD 60/75/120/145 1280x720p 8-bit", 1280, 720, true, 8, false, 60, "dnxhd", false},
    {1010, 1253, u"DNxHD 36/45/75/90 1920x1080p 8-bit", 1920, 1080, true, 8, false, 36, "dnxhd", false},
    {1011, 1258, u"DNxHD 42/60/75/115 960x720p 8-bit", 960, 720, true, 8, false, 42, "dnxhd", false},
    {1012, 1259, u"DNxHD 63/84/100/110 1440x1080p 8-bit", 1440, 1080, true, 8, false, 63, "dnxhd", false},
    {1013, 1260, u"DNxHD 80/90/100/110 1440x1080i 8-bit", 1440, 1080, false, 8, false, 80, "dnxhd", true},
    {1014, 1274, u"DNxHR LB 8-bit", 0, 0, true, 8, false, 0, "dnxhr_lb", false},
    {1015, 1273, u"DNxHR SQ 8-bit", 0, 0, true, 8, false, 0, "dnxhr_sq", false},
    {1016, 1272, u"DNxHR HQ 8-bit", 0, 0, true, 8, false, 0, "dnxhr_hq", false},
    {1017, 1271, u"DNxHR HQX 10-bit", 0, 0, true, 10, false, 0, "dnxhr_hqx", false},
    {1018, 1270, u"DNxHR 444 10-bit RGB", 0, 0, true, 10, true, 0, "dnxhr_444", false},
};
constexpr uint32_t kCount = sizeof kCompressions / sizeof kCompressions[0];

// The first version of the table numbered the DNxHD compressions from 1 in this order.
constexpr uint32_t kLegacyIndices[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006,
                                       1007, 1008, 1009, 1010, 1011, 1012, 1013};

qelmediatypes::PixelFormat PreferredFormat(const DNxCompression& c) {
    using qelmediatypes::LookupPixelFormat, qelmediatypes::PixelFormatName;
    if (c.rgb) return LookupPixelFormat(PixelFormatName("Argb"));
    return LookupPixelFormat(PixelFormatName(c.bitDepth == 10 ? "v211" : "uyv7"));
}

const std::array<DNxHDCompressionInfo, kCount>& Infos() {
    static const std::array<DNxHDCompressionInfo, kCount> infos = [] {
        std::array<DNxHDCompressionInfo, kCount> a{};
        for (uint32_t i = 0; i < kCount; ++i)
            a[i] = {kCompressions[i].index, kCompressions[i].rgb ? kDNxRGBPixelFormat : PreferredFormat(kCompressions[i]),
                    kCompressions[i].id};
        return a;
    }();
    return infos;
}

// The compression of an id, or the default one for an id the table does not know.
const DNxCompression& OrDefault(uint32_t id) {
    const DNxCompression* c = FindDNxCompression(id);
    return c ? *c : *FindDNxCompression(kDNxCompressionID_Default);
}

}  // namespace

const DNxCompression* FindDNxCompression(uint32_t id) {
    for (const DNxCompression& c : kCompressions)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace detail

using detail::FindDNxCompression;

const DNxHDCompressionInfo* GetAllCompressionInfos(uint32_t* outCount) {
    if (outCount) *outCount = detail::kCount;
    return detail::Infos().data();
}

const DNxHDCompressionInfo* GetCompressionInfoFromIndex(uint32_t index) {
    for (const DNxHDCompressionInfo& info : detail::Infos())
        if (info.index == index) return &info;
    return nullptr;
}

const DNxHDCompressionInfo* GetCompressionInfoForCompressionID(uint32_t compressionID) {
    for (const DNxHDCompressionInfo& info : detail::Infos())
        if (info.compressionID == compressionID) return &info;
    return nullptr;
}

std::u16string MakeDisplayString(const DNxHDCompressionInfo* info) {
    const detail::DNxCompression* c = info ? FindDNxCompression(info->compressionID) : nullptr;
    return c ? std::u16string(c->name) : std::u16string();
}

uint32_t RemapLegacyIndexToCurrentIndex(uint32_t legacyIndex) {
    if (legacyIndex == 0 || legacyIndex > std::size(detail::kLegacyIndices)) return 0;
    return detail::kLegacyIndices[legacyIndex - 1];
}

uint32_t GetWidth(uint32_t compressionID) {
    const detail::DNxCompression* c = FindDNxCompression(compressionID);
    return c ? c->width : 0;
}

uint32_t GetHeight(uint32_t compressionID) {
    const detail::DNxCompression* c = FindDNxCompression(compressionID);
    return c ? c->height : 0;
}

bool IsProgressive(uint32_t compressionID) {
    const detail::DNxCompression* c = FindDNxCompression(compressionID);
    return !c || c->progressive;
}

bool IsResolutionIndependant(uint32_t compressionID) { return IsDNxHR(compressionID); }

uint32_t GetVideoBitDepth(uint32_t compressionID) { return detail::OrDefault(compressionID).bitDepth; }

qelmediatypes::PixelFormat GetPreferredPixelFormat(uint32_t compressionID, int32_t) {
    return detail::PreferredFormat(detail::OrDefault(compressionID));
}

bool IsDNxHR(uint32_t compressionID) { return compressionID >= 1270 && compressionID <= 1274; }
bool IsDNxHR_444(uint32_t compressionID) { return compressionID == 1270; }

bool IsRGBFlavor(uint32_t compressionID) {
    const detail::DNxCompression* c = FindDNxCompression(compressionID);
    return c && c->rgb;
}

uint32_t DNxHRFlavorToBitDepthCode(uint32_t compressionID) { return GetVideoBitDepth(compressionID) == 10 ? 1 : 0; }

bool WritesDNxAlphaType(int32_t alphaType) { return alphaType == 0; }

CodecParams MakeDNxHDCodecParams(const qelmediatypes::PixelFormat& inputFormat, uint32_t compressionID,
                                 int32_t reserved, int32_t alphaType) {
    if (!FindDNxCompression(compressionID)) return {};
    return detail::PackParams(qelmediatypes::PixelFormatName("DNxP"),
                              {inputFormat.format, inputFormat.flags, compressionID, uint32_t(reserved),
                               uint32_t(alphaType)});
}

}  // namespace Pallant
