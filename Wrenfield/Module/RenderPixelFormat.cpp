/*
 * Chooses the pixel format an export asks its frames in, and reports colour information to the
 * host from the same choice. The codec family decides first, and codecs without a rule of their
 * own fall back to the callback format in the settings, then to a table by code and frame height.
 * The colour query runs the same selection for the ProRes codecs it accepts, so the reported bit
 * depth comes from the format that would be requested. H.26x codecs take their colour values from
 * their parameter helper instead.
 */
#include "ParamIDs.h"
#include "Module/RenderPixelFormat.h"

#include "Module/DebugSettings.h"
#include "Gravis/PixelFormats.h"
#include "ParamUtils.h"
#include "Export/PixelFormatUtils.h"
#include "Module/Wrenfield.h"
#include "sdk/ExportColorInfoRecord.h"

namespace Wrenfield {

namespace {

using qelmediatypes::PixelFormatPair;

// Choice 3 is settled before the height is looked at. Otherwise 576 lines is the last height of
// the smaller group: a deep 1080-line frame with choice 1 gets {0x31313276, 0x808a3}, and a
// 576-line one gets {0x30313276, 0x80883}.
PixelFormatPair GetCineFormRenderPixelFormat(int32_t choice, bool deep, int32_t height) {
    if (choice == 3) return deep ? PixelFormatPair{0x62677241, 0x82124} : PixelFormatPair{0x61726762, 0x80120};
    if (height <= 576) return deep ? PixelFormatPair{0x30313276, 0x80883} : PixelFormatPair{0x79767975, 0x80881};
    return deep ? PixelFormatPair{0x31313276, 0x808a3} : PixelFormatPair{0x37767975, 0x808a1};
}

}  // namespace

PixelFormatPair GetRenderPixelFormat(const Wrenfield& exporter, uint32_t code, int32_t choice, bool deep,
                                     int32_t height) {
    // The DNx family takes the format of its compression, which its parameter helper knows.
    if (IsDNxCodec(code))
        return exporter.mDNxParamHelper.GetPreferredPixelFormat(exporter.GetExporterID(), exporter.mParamGroup,
                                                                exporter.mExportParamSuite);
    // With the native encoder switched off, this codec drops through to the callback format at the
    // end.
    if (code == FourCC("rle ") && IsAnimationNativeEncoderEnabled()) return {0x62677261, 0x82120};
    if (code == FourCC("CFHD")) return GetCineFormRenderPixelFormat(choice, deep, height);
    if (IsProResCodec(code)) {
        // The mode is a sum of three bits: 4 for heights up to 576, 2 for choices 3 and 5, and 1
        // for deep colour or choices 4 and 5. Height 1080 with choice 5 gives 0 + 1 + 2 = 3 even
        // without deep colour; height 480 with choice 3 and deep colour gives 7.
        const uint32_t mode = (height <= 576 ? 4u : 0u) + ((deep || choice == 4 || choice == 5) ? 1u : 0u) +
                              ((choice == 3 || choice == 5) ? 2u : 0u);
        return GetProResPixelFormat(code, mode);
    }
    const uint32_t callbackFormat = exporter.mSettings.callbackPixelFormat;
    // Zero in the settings means no callback format was set. A code or height the table does not
    // hold then passes kPW_PixelFormat_None to the conversion.
    return PW_PWPixelFormatToQELPixelFormat(callbackFormat != 0 ? callbackFormat
                                                                : GetUncompressedRenderFormat(exporter, code, height));
}

// The DV codes need their exact height, so "dvc " at 486 lines gives none. The uncompressed codes
// accept any height and change from the 601 to the 709 variant above 576.
PW_PixelFormat GetUncompressedRenderFormat(const Wrenfield&, uint32_t code, int32_t height) {
    switch (code) {
    case FourCC("dvc "):
    case FourCC("pr24"):
        return height == 480 ? kPW_DV25_NTSC : kPW_PixelFormat_None;
    case FourCC("dvcp"):
        return height == 576 ? kPW_DV25_PAL : kPW_PixelFormat_None;
    case FourCC("dv5n"):
        return height == 480 ? kPW_DV50_NTSC : kPW_PixelFormat_None;
    case FourCC("dv5p"):
        return height == 576 ? kPW_DV50_PAL : kPW_PixelFormat_None;
    case FourCC("dvh2"):
    case FourCC("dvh5"):
        return height == 1080 ? kPW_DV100_1080_PAL : kPW_PixelFormat_None;
    case FourCC("dvh3"):
    case FourCC("dvh6"):
        return height == 1080 ? kPW_DV100_1080_NTSC : kPW_PixelFormat_None;
    case FourCC("dvhp"):
        return height == 720 ? kPW_DV100_720_NTSC : kPW_PixelFormat_None;
    case FourCC("dvhq"):
        return height == 720 ? kPW_DV100_720_PAL : kPW_PixelFormat_None;
    case FourCC("2vuy"):
    case FourCC("uyvy"):
        return height <= 576 ? kPW_UYVY_422_8u_601 : kPW_UYVY_422_8u_709;
    case FourCC("v210"):
        return height <= 576 ? kPW_V210_422_10u_601 : kPW_V210_422_10u_709;
    default:
        return kPW_PixelFormat_None;
    }
}

// A null record or a ProRes setting that cannot be resolved is an error, while a codec outside the
// two handled families is unsupported, which lets the caller tell the two apart.
zpResult Wrenfield::GetExportColorInfo(zpStdParams*, void* param1) {
    auto* record = static_cast<zpExportColorInfoRecord*>(param1);
    if (!record) return kZpResultError;
    const uint32_t exporterID = record->exporterID;
    VideoCodecItem item;
    if (!GetCurrentVideoCodecItem(exporterID, item)) return kZpResultUnsupported;
    const uint32_t code = item.code;

    if (IsProResHQOr4444(code, GetBoolParam(exporterID, kRenderDeepColorParam))) {
        const int32_t height = GetVideoHeightParam(exporterID);
        const bool deep = GetBoolParam(exporterID, kRenderDeepColorParam);
        const PixelFormatPair pair = GetRenderPixelFormat(*this, code, GetVideoBitDepth(exporterID), deep, height);
        if (pair == qelmediatypes::kPixelFormatPair_Invalid) return kZpResultError;
        int32_t primaries = 0, transfer = 0, matrix = 0;
        // These values index the ProRes list (BT.709, HLG, PQ). The H.26x list has BT.2020 in
        // second place, so the same number there means another space. HLG and PQ share primaries
        // and matrix and differ in the transfer value, 18 against 16.
        switch (ParamFieldValue<int32_t>(
            ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, "CRVNExportColorSpace").value)) {
        case 0: primaries = 1, transfer = 1, matrix = 1; break;
        case 1: primaries = 9, transfer = 18, matrix = 9; break;
        case 2: primaries = 9, transfer = 16, matrix = 9; break;
        default: return kZpResultError;
        }
        // Filled in after the format and the colour space are both accepted, so the error returns
        // above leave the record unwritten.
        record->filled = 3;
        record->colorPrimaries = primaries;
        record->transferCharacteristics = transfer;
        record->matrixCoefficients = matrix;
        // Bits 1 to 3 of the flags hold the channel depth code, and the next two fields are bits 7
        // and 0 inverted. Flags of 0x808a3, for example, give depth code 1 and 0 in both fields.
        record->encodingBitDepth = GV::ChannelBitDepthToEncodingBitDepth((pair.flags >> 1) & 7);
        record->field4c = (pair.flags & 0x80) ? 0 : 1;
        record->field50 = (pair.flags & 0x1) ? 0 : 1;
        record->field54 = 0;
        return kZpResultSuccess;
    }
    if (IsH26xCodec(code)) {
        // The codes of the export colour space and profile; a space the H.26x list does not
        // hold leaves the start values.
        zpSEIColorCodesRec codes{1, 1, 1, 8, 0, 0, 0};
        MakeH26xParamHelper(exporterID)->GetExportColorimetry(codes);
        record->filled = 3;
        // One copy fills the run of fields starting at colorPrimaries, so the order and sizes in
        // zpSEIColorCodesRec must match that part of the record.
        std::memcpy(reinterpret_cast<uint8_t*>(record) + offsetof(zpExportColorInfoRecord, colorPrimaries), &codes,
                    sizeof codes);
        return kZpResultSuccess;
    }
    return kZpResultUnsupported;
}

}  // namespace Wrenfield
