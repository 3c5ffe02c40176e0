// The video track and its sample description.
#include "Export/FramePipeline.h"
#include "ParamUtils.h"
#include "Pallant/DNxHD.h"
#include "Scrivel/QTWriter.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"

#include <boost/endian/conversion.hpp>

#include <cstring>
#include <optional>

namespace Wrenfield {

using boost::endian::store_big_u16;
using boost::endian::store_big_u32;

namespace {

// The exact ratio ProRes readers expect for a display width over a stored width.
qelmediatypes::PixelAspectRatio ProResPixelAspect(int32_t displayWidth, int32_t width) {
    struct Row {
        int32_t display, width, num, den;
    };
    static constexpr Row kRows[] = {{654, 720, 10, 11},   {872, 720, 40, 33},   {787, 720, 59, 54},
                                    {1050, 720, 118, 81}, {1920, 1280, 3, 2},   {1920, 1440, 4, 3},
                                    {1920, 1920, 1, 1},   {1280, 960, 4, 3},    {1280, 1280, 1, 1}};
    for (const Row& r : kRows)
        if (r.display == displayWidth && r.width == width) return {r.num, r.den};
    // Without an exact match on both widths the ratio goes out unreduced: 3840 over 3840 stays
    // 3840:3840.
    return {displayWidth, width};
}

}  // namespace

// The ProRes family gets an aperture only at exactly 720x480 or 720x576; the other codes listed
// take theirs whatever s.width and s.height are. With no match the description is left untouched.
void Wrenfield::SetCleanAperture(const ExportSettings& s, QT::QTImageDescription& description) {
    struct Aperture {
        int32_t widthN, widthD, height;
    };
    std::optional<Aperture> aperture;
    const uint32_t code = s.videoCodec;
    if (IsProResFamilyCodec(code) && s.width == 720 && s.height == 480) {
        aperture = Aperture{704, 1, 480};
    } else if (IsProResFamilyCodec(code) && s.width == 720 && s.height == 576) {
        // The width is a fraction because it is not whole: 41472/59 is about 702.9, and at 59:54
        // pixels it displays as exactly 768, which is 4:3 against 576 lines.
        aperture = Aperture{41472, 59, 576};
    } else if (code == FourCC("dv5n")) {
        aperture = Aperture{704, 1, 480};
    } else if (code == FourCC("dv5p")) {
        aperture = Aperture{41472, 59, 576};
    } else if (code == FourCC("dvh2") || code == FourCC("dvh5")) {
        aperture = Aperture{1416, 1, 1062};
    } else if (code == FourCC("dvh3") || code == FourCC("dvh6")) {
        // 3776/3 is about 1258.7; at 3:2 pixels it displays as 1888, as does the 1416 above at 4:3
        // pixels, and 1888 by 1062 is 16:9.
        aperture = Aperture{3776, 3, 1062};
    } else if (code == FourCC("dvhp") || code == FourCC("dvhq")) {
        aperture = Aperture{936, 1, 702};
    }
    if (aperture) description.SetCleanAperture(aperture->widthN, aperture->widthD, aperture->height, 1, 0, 1, 0, 1);
}

// The compression ID k decides the data format, whether APRG is added and several ADHR fields;
// alphaType and mAlpha touch only the two values at offsets 20 and 22.
void Wrenfield::AddDNxHDDescriptionExtensions(QT::QTImageDescription& description, int32_t alphaType) {
    description.SetVendor(FourCC("AVID"));
    description.SetFrameCount(1);
    description.SetRevisionLevel(4);
    const uint32_t k = uint32_t(mDNxParamHelper.GetEncodedCompressionID(GetExporterID(), 0, mExportParamSuite));
    description.SetDataFormat(FourCC("AVdh"));
    const bool dnxhr = Pallant::IsDNxHR(k);
    if (!dnxhr) {
        description.SetDataFormat(FourCC("AVdn"));
        uint8_t aprg[16];
        store_big_u32(aprg, FourCC("APRG"));
        store_big_u32(aprg + 4, FourCC("0001"));
        store_big_u32(aprg + 8, mSettings.fieldType == 1 || mSettings.fieldType == 2 ? 2 : 1);
        store_big_u32(aprg + 12, 0);
        description.AddExtension(FourCC("APRG"), aprg, sizeof aprg);
    }
    const bool is444 = Pallant::IsDNxHR_444(k);
    // Four 32-bit values, four 16-bit ones and a last 32-bit one make 16 + 8 + 4 = 28 bytes, all
    // big-endian. They cover the whole array, so no uninitialised byte is passed on; a new field
    // needs a larger size.
    uint8_t adhr[28];
    store_big_u32(adhr, FourCC("0002"));
    store_big_u32(adhr + 4, k);
    store_big_u32(adhr + 8, is444 ? 2 : 0);
    store_big_u32(adhr + 12, uint32_t(Pallant::DNxHRFlavorToBitDepthCode(k)));
    store_big_u16(adhr + 16, is444 ? 1 : 0);
    store_big_u16(adhr + 18, 0);
    store_big_u16(adhr + 20, alphaType != 0 ? 1 : 0);
    // Depends on the value before it: a nonzero mAlpha counts for nothing while alphaType is 0.
    store_big_u16(adhr + 22, alphaType != 0 && mAlpha != 0 ? 1 : 0);
    store_big_u32(adhr + 24, Pallant::IsRGBFlavor(k) ? 2 : 1);
    description.AddExtension(FourCC("ADHR"), adhr, sizeof adhr);
}

// The description is completed before the writer gets it, and a negative answer from AddTrack
// becomes the error result.
zpResult Wrenfield::AddVideoTrack(QT::QTWriter& writer, uint64_t& track) {
    const ExportSettings& s = mSettings;
    const uint32_t code = s.videoCodec;

    // A zero denominator counts as square pixels, which avoids dividing by it.
    const double ratio = s.pixelAspectDenominator != 0 ? double(s.pixelAspectNumerator) / s.pixelAspectDenominator : 1.0;
    // The cast truncates, and the ProRes table is searched with the result: 10/11 of 720 is 654.5
    // and becomes 654, the key of the 10:11 row.
    const int32_t displayWidth = int32_t(ratio * double(s.width));
    const qelmediatypes::PixelAspectRatio pixelAspect =
        IsProResFamilyCodec(code) ? ProResPixelAspect(displayWidth, s.width)
                                      : qelmediatypes::PixelAspectRatio{displayWidth, s.width};

    // DNxHR is written as 'AVdh', under the name of the one DNx item of the catalogue.
    const uint32_t catalogueCode = code == FourCC("AVdh") ? FourCC("AVdn") : code;
    // Stays empty when no item has the code; among duplicates the last one wins.
    std::u16string name;
    for (const VideoCodecItem& item : mVideoCodecCatalogue)
        if (item.code == catalogueCode) name = item.displayName;

    const int32_t depth = s.bitDepthCode == 3 || s.bitDepthCode == 5 ? 32 : 24;
    const int32_t fieldType = s.fieldType == 1 || s.fieldType == 2 ? s.fieldType : 0;
    std::shared_ptr<QT::QTImageDescription> description =
        QT::CreateImageDescription(code, name.c_str(), s.width, s.height, depth, fieldType, pixelAspect);
    if (description) {
        if (IsDNxCodec(code)) {
            const int32_t alphaType = ParamFieldValue<int32_t>(
                ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, "CRVNDNxHDAlphaType").value);
            // Has to come after CreateImageDescription, since it sets the data format again: the
            // compression ID, not code, settles between AVdn and AVdh.
            AddDNxHDDescriptionExtensions(*description, alphaType);
        }
        if (code != FourCC("raw ") && code != FourCC("rle "))
            description->SetColorTag(mColorPrimaries, mTransferCharacteristics, mMatrixCoefficients);
        SetCleanAperture(s, *description);
        if (IsH26xCodec(code)) AddH26xDecoderConfiguration(*description);
        const bool fullQuality = IsDNxCodec(code) || code == FourCC("2vuy") || code == FourCC("v210") ||
                                 code == FourCC("raw ");
        description->SetSpatialQuality(fullQuality ? 1024 : 1023);
    }
    // Cleared first, so that a value the caller left there does not survive into the call.
    track = 0;
    if (writer.AddTrack(QT::kTrackVideo, s.movieTimescale, uint32_t(s.width), uint32_t(s.height), description, &track) < 0)
        return kZpResultError;
    return kZpResultSuccess;
}

}  // namespace Wrenfield
