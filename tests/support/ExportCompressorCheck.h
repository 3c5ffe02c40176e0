// An export of Animation, DNx or ProRes output in progress, set up as the export run leaves it,
// and libavcodec as the outside reader of the compressed frames it queues.
#pragma once

#include "Export/FramePipeline.h"
#include "Module/RenderPixelFormat.h"
#include "support/ExportInProgress.h"
#include "support/PatternCheck.h"

#include <cstdint>
#include <vector>

namespace compressors_test {

struct Output {
    const char code[5];      // the export's codec ('AVdn' for DNx)
    int32_t bitDepthCode;    // 2 8-bit, 3 8-bit with alpha, 4 deep, 5 deep with alpha
    bool deepColor;
    uint32_t width, height;
    uint32_t dnxIndex = 0;   // the DNx table index of the compression (DNx only)
};

// Sets the export's parameters and settings for the output and requests frames in the render
// pixel format the exporter chooses for it.
void SetUpOutput(framestest::ExportInProgress& e, const Output& o);

// The bytes a queued frame holds; empty when it has none.
std::vector<uint8_t> FrameBytes(const GV::IVideoFrameRef& frame);

// The PSNR (over R, G and B) of compressed bytes, decoded by libavcodec's `decoder`, against
// the host's test pattern of frame `index`; `bitsPerCodedSample` and `codecTag` are what the
// movie's sample description tells a decoder. Y'CbCr is read with the matrix of `renderFormat`
// (Rec. 709 or 601). 0 with a test failure when they do not decode. `alpha` receives whether
// the decoded picture has an alpha channel.
double DecodedPSNR(const char* decoder, const std::vector<uint8_t>& bytes, int bitsPerCodedSample, uint32_t codecTag,
                   uint32_t width, uint32_t height, int32_t index, const qelmediatypes::PixelFormat& renderFormat, bool& alpha);

}  // namespace compressors_test
