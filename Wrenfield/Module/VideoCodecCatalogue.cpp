/*
 * Builds the list of video codecs an export can be written in, each entry holding the formats and
 * settings its codec permits, and answers questions about codec codes. BuildVideoCodecList turns
 * fixed rows and a few availability checks into items, merges them with the entries of the
 * catalogue it is given and leaves the list sorted by display name. Exporter objects copy the
 * global catalogues when constructed, so a build has to come before the objects that should see
 * it. The family tests work on the code alone, while IsCodecInList searches one exporter's own
 * copy.
 */
#include "Module/VideoCodecCatalogue.h"

#include "DNxParamHelper.h"
#include "Module/DebugSettings.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <map>

namespace Wrenfield {

std::vector<VideoCodecItem> sVideoCodecCatalogue;
std::vector<AudioCodecItem> sAudioCodecCatalogue;
// Set by a call during static initialisation, so it reads false to any code that runs before this
// file's globals are initialised.
bool sColorManagementSupported = KMX::IsAbleToSupportColorManagement();

namespace {

constexpr uint32_t kVendorMaker = FourCC("crvn");
constexpr uint32_t kVendorApple = FourCC("appl");

using qelmediatypes::kFrameDuration23976;
using qelmediatypes::kFrameDuration25;
using qelmediatypes::kFrameDuration2997;
using qelmediatypes::kFrameDuration50;
using qelmediatypes::kFrameDuration5994;

// The fixed part of a catalogue entry. Whatever a row does not carry must be set on the item after
// MakeItem.
struct CatalogueRow {
    uint32_t code;
    uint32_t vendor;
    // Codes, not numbers of bits: the 10-bit 'v210' row holds 4 and the 8-bit '2vuy' row holds 2.
    std::vector<int32_t> bitDepths;
    const char* key;
    bool dvFormats = false;  // the DV format table applies
};

// Fills four fields and leaves the rest at their defaults, which mean no size limit, any rate, any
// pixel aspect ratio, field order 4 and every optional setting off.
VideoCodecItem MakeItem(const CatalogueRow& row) {
    VideoCodecItem item;
    item.code = row.code;
    item.vendor = row.vendor;
    item.bitDepths = row.bitDepths;
    item.displayName = qelcore::config::Localizer::Get().Localize(row.key);
    return item;
}

}  // namespace

// The lists and field order are reset first, so a code outside the switch ends with no restriction
// on them. Its size limits stay as they came in.
void FillDVCodecFormats(VideoCodecItem& item) {
    using namespace qelmediatypes;
    item.frameDurations.clear();
    item.pixelAspectRatios.clear();
    item.fieldOrder = 4;
    // Equal minimum and maximum pin the frame to exactly one size.
    auto fixed = [&item](uint32_t w, uint32_t h, std::vector<int64_t> durations,
                         std::vector<PixelAspectRatio> ratios, int32_t fieldOrder) {
        item.minWidth = item.maxWidth = w;
        item.minHeight = item.maxHeight = h;
        item.frameDurations = std::move(durations);
        item.pixelAspectRatios = std::move(ratios);
        item.fieldOrder = fieldOrder;
    };
    switch (item.code) {
    case FourCC("dvc "):
    case FourCC("dv5n"):
        fixed(720, 480, {kFrameDuration2997}, {kPixelAspectRatio_DVNTSC, kPixelAspectRatio_DVNTSCWide}, 2);
        break;
    case FourCC("dvcp"):
    case FourCC("dv5p"):
        fixed(720, 576, {kFrameDuration25}, {kPixelAspectRatio_DVPAL, kPixelAspectRatio_DVPALWide}, 2);
        break;
    // Durations are per frame, not per field: 1080i60 is listed at 29.97 frames a second. 'dvh3'
    // has the same frame size but is progressive, and so can also offer 23.976.
    case FourCC("dvh6"):
        fixed(1280, 1080, {kFrameDuration2997}, {kPixelAspectRatio_DVCProHD}, 1);
        break;
    case FourCC("dvh3"):
        fixed(1280, 1080, {kFrameDuration2997, kFrameDuration23976}, {kPixelAspectRatio_DVCProHD}, 0);
        break;
    case FourCC("dvh5"):
        fixed(1440, 1080, {kFrameDuration25}, {kPixelAspectRatio_HDAnamorphic1080}, 1);
        break;
    case FourCC("dvh2"):
        fixed(1440, 1080, {kFrameDuration25}, {kPixelAspectRatio_HDAnamorphic1080}, 0);
        break;
    // DVCPRO HD 720p stores 960 columns for a picture 1280 wide, so its pixels are 4/3 as wide as
    // they are high (960 x 4/3 = 1280), the same shape as in 1440x1080.
    case FourCC("dvhp"):
        fixed(960, 720, {kFrameDuration5994, kFrameDuration2997, kFrameDuration23976},
              {kPixelAspectRatio_HDAnamorphic1080}, 0);
        break;
    case FourCC("dvhq"):
        fixed(960, 720, {kFrameDuration50, kFrameDuration25}, {kPixelAspectRatio_HDAnamorphic1080}, 0);
        break;
    default:
        break;
    }
}

// The argument is both input and output. It is only read until the final assignment, so an
// exception on the way leaves the old catalogue whole.
void BuildVideoCodecList(std::vector<VideoCodecItem>& catalogue) {
    // The rows keep only the keys; names are looked up again on each build. Row order has no
    // effect on the finished list, which is sorted below.
    static const CatalogueRow kRows[] = {
        {FourCC("pr24"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DV25NTSC24p=DV25 NTSC 24p"},
        {FourCC("v210"), kVendorMaker, {4}, "$$$/Tavrel/Compilers/Velquin/Uncompressed_YUV_10_bit_4_2_2=Uncompressed YUV 10 bit 4:2:2"},
        {FourCC("2vuy"), kVendorMaker, {2}, "$$$/Tavrel/Compilers/Velquin/Uncompressed_YUV_8_bit_4_2_2=Uncompressed YUV 8 bit 4:2:2"},
        {FourCC("avc1"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Velquin/H264=H.264"},
        {FourCC("raw "), kVendorMaker, {3, 2}, "$$$/Tavrel/Exporters/Wrenfield/NoneCodec=None (Uncompressed RGB 8-bit)"},
        {FourCC("apco"), kVendorApple, {2, 4}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes422Proxy=Apple ProRes 422 Proxy"},
        {FourCC("apcs"), kVendorApple, {2, 4}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes422LT=Apple ProRes 422 LT"},
        {FourCC("apcn"), kVendorApple, {2, 4}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes422=Apple ProRes 422"},
        {FourCC("apch"), kVendorApple, {2, 4}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes422HQ=Apple ProRes 422 HQ"},
        {FourCC("ap4h"), kVendorApple, {2, 3, 4, 5}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes4444=Apple ProRes 4444"},
        {FourCC("ap4x"), kVendorApple, {2, 3, 4, 5}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/AppleProRes4444XQ=Apple ProRes 4444 XQ"},
        {FourCC("dvc "), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DV25NTSC=DV25 NTSC", true},
        {FourCC("dvcp"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DV25PAL=DV25 PAL", true},
        {FourCC("dv5n"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DV50NTSC=DV50 NTSC", true},
        {FourCC("dv5p"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DV50PAL=DV50 PAL", true},
        {FourCC("dvh6"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD1080i60=DVCPRO HD 1080i60", true},
        {FourCC("dvh3"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD1080p30=DVCPRO HD 1080p30", true},
        {FourCC("dvh2"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD1080p25=DVCPRO HD 1080p25", true},
        {FourCC("dvh5"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD1080i50=DVCPRO HD 1080i50", true},
        {FourCC("dvhp"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD720p60=DVCPRO HD 720p60", true},
        {FourCC("dvhq"), kVendorMaker, {2}, "$$$/Tavrel/Exporters/Wrenfield/CodecItem/DVCPROHD720p50=DVCPRO HD 720p50", true},
    };
    static const CatalogueRow kDNxRow{FourCC("AVdn"), 0, {2, 3}, "$$$/Tavrel/Exporters/Wrenfield/NativeDNxHD=DNxHR/DNxHD"};
    static const CatalogueRow kAnimationRow{FourCC("rle "), 0, {2, 3}, "$$$/Tavrel/Exporters/Wrenfield/NativeAnimationCodec=Animation"};
    static const CatalogueRow kCineFormRow{FourCC("CFHD"), 0, {2, 3}, "$$$/Tavrel/Exporters/Wrenfield/NativeCineform=GoPro CineForm"};

    // The factory is asked about 'dnhd', though the entry is listed as 'AVdn'. The answer is used
    // twice: to add that entry and to drop 'AVdh' in step 4.
    const bool dnxAvailable = Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd"));

    // 1. The entries available now, by code (signed compare); the first entry of a code wins.
    std::map<int32_t, VideoCodecItem> built;
    // emplace leaves an existing entry alone. The key is computed before emplace runs and
    // std::move is only a cast, so the code is read before the item is emptied.
    auto add = [&built](VideoCodecItem item) {
        built.emplace(static_cast<int32_t>(item.code), std::move(item));
    };
    for (const CatalogueRow& row : kRows) {
        VideoCodecItem item = MakeItem(row);
        if (row.dvFormats) FillDVCodecFormats(item);
        // 'pr24' has no case in FillDVCodecFormats, so its one size, rate and field order are set
        // here.
        if (row.code == FourCC("pr24")) {
            item.minWidth = item.maxWidth = 720;
            item.minHeight = item.maxHeight = 480;
            item.frameDurations = {kFrameDuration23976};
            item.pixelAspectRatios = {qelmediatypes::kPixelAspectRatio_DVNTSC, qelmediatypes::kPixelAspectRatio_DVNTSCWide};
            item.fieldOrder = 0;
        } else if (row.code == FourCC("avc1")) {
            item.allowsKeyFrameInterval = 1;
        }
        add(std::move(item));
    }
    if (dnxAvailable) {
        VideoCodecItem item = MakeItem(kDNxRow);
        item.forcesUncompressedAudio = 1;
        add(std::move(item));
    }
    if (IsAnimationNativeEncoderEnabled()) {
        VideoCodecItem item = MakeItem(kAnimationRow);
        item.forcesUncompressedAudio = 1;
        add(std::move(item));
    }
    if (Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 5)) {
        VideoCodecItem item = MakeItem(kCineFormRow);
        item.allowsQuality = 1;
        item.forcesUncompressedAudio = 1;
        add(std::move(item));
    }

    // 2. What the last build had and this one did not make, then this build's entries.
    std::vector<VideoCodecItem> result;
    // For example, if 'CFHD' was listed before and its check fails now, the old item is copied
    // unchanged, including its earlier display name.
    for (const VideoCodecItem& old : catalogue)
        if (!built.count(static_cast<int32_t>(old.code))) result.push_back(old);
    for (auto& [code, item] : built) result.push_back(std::move(item));

    // 3. One entry per code.
    std::sort(result.begin(), result.end(), [](const VideoCodecItem& a, const VideoCodecItem& b) {
        return static_cast<int32_t>(a.code) < static_cast<int32_t>(b.code);
    });
    // std::unique removes only neighbours, hence the sort by code just before. Duplicates can come
    // only from the old catalogue, since the map's keys are unique and its codes were skipped
    // above.
    result.erase(std::unique(result.begin(), result.end(), CodecItemsHaveSameFourCC), result.end());

    // 4. A native DNx compressor replaces an older catalogue's 'AVdh' entry.
    if (dnxAvailable) {
        // No row makes 'AVdh', so it can only be a kept entry, and step 3 has left at most one.
        auto it = std::find_if(result.begin(), result.end(),
                               [](const VideoCodecItem& i) { return i.code == FourCC("AVdh"); });
        if (it != result.end()) result.erase(it);
    }

    // 5. By display name, code unit by code unit.
    std::stable_sort(result.begin(), result.end(), [](const VideoCodecItem& a, const VideoCodecItem& b) {
        // A name that is the start of another comes first, as "Apple ProRes 422" before "Apple
        // ProRes 422 HQ". Being stable, the sort leaves equal names in code order.
        return a.displayName < b.displayName;
    });
    // The list is no longer in code order from here on, so a lookup by code has to scan it.
    catalogue = std::move(result);
}

// Exact equality, unlike CodecFourCCsMatch: 'AVdn' and 'AVdh' both survive step 3, which is why
// step 4 exists.
bool CodecItemsHaveSameFourCC(const VideoCodecItem& a, const VideoCodecItem& b) { return a.code == b.code; }

bool CodecFourCCsMatch(uint32_t a, uint32_t b) {
    return a == b || (DNxParamHelper::IsDNxCodec(a) && DNxParamHelper::IsDNxCodec(b));
}

bool IsH26xCodec(uint32_t code) { return code == FourCC("avc1") || code == FourCC("HEVC"); }

bool IsProRes422Codec(uint32_t code) {
    return code == FourCC("apch") || code == FourCC("apcn") || code == FourCC("apco") || code == FourCC("apcs");
}

bool IsProRes4444Codec(uint32_t code) { return code == FourCC("ap4h") || code == FourCC("ap4x"); }

bool IsProResCodec(uint32_t code) { return IsProRes422Codec(code) || IsProRes4444Codec(code); }

bool IsProResFamilyCodec(uint32_t code) {
    return IsProResCodec(code) || code == FourCC("aprh") || code == FourCC("aprn");
}

bool IsDNxCodec(uint32_t code) { return DNxParamHelper::IsDNxCodec(code); }

// 'pr24' is not among these codes, so the 24p DV entry answers false.
bool IsDVCodec(uint32_t code) {
    for (uint32_t c : {FourCC("dvc "), FourCC("dvcp"), FourCC("dvpp"), FourCC("dv5n"), FourCC("dv5p"), FourCC("dvh2"),
                       FourCC("dvh3"), FourCC("dvh5"), FourCC("dvh6"), FourCC("dvhp"), FourCC("dvhq")})
        if (code == c) return true;
    return false;
}

// The flag matters only for these three codes; 'apcn', 'apcs' and 'apco' give false whatever it
// is.
bool IsProResHQOr4444(uint32_t code, bool flag) {
    return (code == FourCC("apch") || code == FourCC("ap4h") || code == FourCC("ap4x")) && flag;
}

// Host support is a precondition for every codec. With it, 'avc1' passes whatever deepColor is,
// 'apch' passes only with deepColor, and 'apcn' never does.
bool CodecAllowsColorManagedOutput(uint32_t code, bool deepColor) {
    if (!sColorManagementSupported) return false;
    if (IsH26xCodec(code)) return true;
    return IsProResHQOr4444(code, deepColor);
}

// Searches the copy the exporter took at construction, so a later rebuild of the global catalogue
// does not change the answer. Audio codes must match exactly; with an empty audio catalogue only
// code 0 is found.
bool IsCodecInList(const Wrenfield& exporter, bool isVideo, uint32_t code) {
    if (code == 0) return true;
    if (isVideo) {
        return std::any_of(exporter.mVideoCodecCatalogue.begin(), exporter.mVideoCodecCatalogue.end(),
                           [code](const VideoCodecItem& i) { return CodecFourCCsMatch(i.code, code); });
    }
    return std::any_of(exporter.mAudioCodecCatalogue.begin(), exporter.mAudioCodecCatalogue.end(),
                       [code](const AudioCodecItem& i) { return i.code == code; });
}

}  // namespace Wrenfield
