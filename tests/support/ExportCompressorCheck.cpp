/*
 * Prepares an export for one kind of output and judges the compressed frames that come of it.
 * SetUpOutput comes first, before frames are requested, as it settles codec, size and render
 * format. FrameBytes then copies out a queued frame, and DecodedPSNR decodes those bytes, converts
 * them to BGRA and compares them with the host's pattern for that frame index.
 */
#include "support/ExportCompressorCheck.h"

#include "support/CompressorCheck.h"
#include "support/PatternCheck.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}


namespace compressors_test {

// The same values go into the host's parameters and the object's settings, which must agree.
// SetCodec has to run first, because s.videoCodec is read further down.
void SetUpOutput(framestest::ExportInProgress& e, const Output& o) {
    e.SetCodec(o.code);
    hostsim::ParamStore& params = e.host.Params();
    params.SetInt("CRVNVideoWidth", int32_t(o.width));
    params.SetInt("CRVNVideoHeight", int32_t(o.height));
    params.SetInt("CRVNVideoBitDepth", o.bitDepthCode);
    params.SetInt("CRVNVideoResolution", int32_t(o.dnxIndex));
    params.SetInt("CRVNDNxHDAlphaType", 0);
    Wrenfield::ExportSettings& s = e.object->mSettings;
    s.width = int32_t(o.width);
    s.height = int32_t(o.height);
    s.bitDepthCode = o.bitDepthCode;
    s.deepColor = o.deepColor;
    s.callbackPixelFormat = Wrenfield::CompressedFrameFormatName(s.videoCodec);
    s.frameProcessing = 1;
    const qelmediatypes::PixelFormat render =
        Wrenfield::GetRenderPixelFormat(*e.object, s.videoCodec, o.bitDepthCode, o.deepColor, int32_t(o.height));
    e.SetRenderFormat(render.format);
    // SetRenderFormat keeps only the four-character name and looks the format up again; this
    // checks that nothing was lost on the way.
    ASSERT_EQ(e.object->mRenderPixelFormat, render) << "a format the host knows by its name";
}

// Takes exactly one row, so the frame must hold its compressed data as a single row whose length
// is the data size.
std::vector<uint8_t> FrameBytes(const GV::IVideoFrameRef& frame) {
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
    if (!memory) return {};
    const uint8_t* bytes = memory->GetPixelAddress();
    return std::vector<uint8_t>(bytes, bytes + memory->GetRowBytes());
}

double DecodedPSNR(const char* decoder, const std::vector<uint8_t>& bytes, int bitsPerCodedSample, uint32_t codecTag,
                   uint32_t width, uint32_t height, int32_t index, const qelmediatypes::PixelFormat& renderFormat, bool& alpha) {
    const pallant_test::FramePtr decoded = pallant_test::Decode(decoder, bytes, width, height, bitsPerCodedSample, codecTag);
    if (!decoded) {
        ADD_FAILURE() << decoder << " does not decode the frame";
        return 0;
    }
    EXPECT_EQ(uint32_t(decoded->width), width);
    EXPECT_EQ(uint32_t(decoded->height), height);
    const AVPixelFormat from = AVPixelFormat(decoded->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(from);
    // Set only once decoding has succeeded; on an earlier return the caller's value stays.
    alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);

    SwsContext* sws = sws_getContext(decoded->width, decoded->height, from, int(width), int(height), AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) {
        ADD_FAILURE() << "no conversion from " << (desc ? desc->name : "?");
        return 0;
    }
    const bool rec709 = (renderFormat.flags & qelmediatypes::pixelformat::kRec709) != 0;
    const int* coefficients = sws_getCoefficients(rec709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const bool rgb = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
    // RGB sources are read as full range and Y'CbCr as video range, while the BGRA output is full
    // range. Brightness 0 with contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point)
    // leaves the picture unadjusted. It must precede sws_scale.
    sws_setColorspaceDetails(sws, coefficients, rgb ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {int(width) * 4};
    sws_scale(sws, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
    sws_freeContext(sws);

    return testsupport::PatternPSNR(bgra.data(), width, height, index);
}

}  // namespace compressors_test
