/*
 * Prepares an export in progress for one codec and output, and measures how closely a compressed
 * frame matches the host's test pattern. SetUpOutput writes the same choice to the host's
 * parameters and to the export's own settings, then derives the render format from those settings.
 * FrameBytes copies the compressed bytes out of a frame, DecodedPSNR decodes such bytes and
 * converts them to BGRA, and PatternPSNR compares the result with a newly rendered pattern of the
 * same index.
 */
#include "CompressorTestSupport.h"

#include "Renderer.h"
#include "pallant/CompressorCheck.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace compressors_test {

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
    // This line and the render format lookup read s.videoCodec, which is not assigned here, so it
    // must already be in place by now.
    s.callbackPixelFormat = Wrenfield::CompressedFrameFormatName(s.videoCodec);
    s.frameProcessing = 1;
    const qelmediatypes::PixelFormat render =
        Wrenfield::GetRenderPixelFormat(*e.object, s.videoCodec, o.bitDepthCode, o.deepColor, int32_t(o.height));
    e.SetRenderFormat(render.format);
    // Only render.format is handed over, so this checks that the export ends up with the whole
    // format, flags included. A failure returns from this function alone; the calling test runs
    // on.
    ASSERT_EQ(e.object->mRenderPixelFormat, render) << "a format the host knows by its name";
}

std::vector<uint8_t> FrameBytes(const GV::IVideoFrameRef& frame) {
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
    if (!memory) return {};
    const uint8_t* bytes = memory->GetPixelAddress();
    // The row bytes are taken as the size of the whole compressed frame, with no height in the
    // sum.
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
    // Written only after a successful decode; otherwise the caller's value stays.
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
    // RGB sources are read as full range and YUV ones as video range, and the output is full
    // range. The last three values are neutral: brightness 0, contrast and saturation 1.0 in 16.16
    // fixed point.
    sws_setColorspaceDetails(sws, coefficients, rgb ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {int(width) * 4};
    sws_scale(sws, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
    sws_freeContext(sws);

    return PatternPSNR(bgra.data(), width, height, index);
}

double PatternPSNR(const uint8_t* bgra, uint32_t width, uint32_t height, int32_t index) {
    const GV::IVideoFrameRef pattern = hostsim::Renderer::RenderPattern(
        index, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra")), width, height, {1, 1});
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(pattern);
    double squares = 0;
    for (uint32_t y = 0; y < height; ++y) {
        // The pattern steps by its own row bytes, while the other picture is packed at width * 4.
        const uint8_t* want = memory->GetPixelAddress() + y * memory->GetRowBytes();
        const uint8_t* got = bgra + size_t(y) * width * 4;
        for (uint32_t i = 0; i < width * 4; ++i) {
            if (i % 4 == 3) continue;  // alpha
            const double d = double(got[i]) - want[i];
            squares += d * d;
        }
    }
    const double mse = squares / (double(width) * height * 3);
    // Identical pictures would divide by zero, so they score a fixed 99. A mean squared error of
    // 6.5025 gives 65025 / 6.5025 = 10000, which is 40 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace compressors_test
