/*
 * Renders the host's pattern for the same frame in BGRA and turns the mean squared difference of
 * the colour samples into decibels.
 */
#include "support/PatternCheck.h"

#include "Renderer.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <cmath>

namespace testsupport {

double PatternPSNR(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t index, Packing packing) {
    const GV::IVideoFrameRef pattern = hostsim::Renderer::RenderPattern(
        index, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra")), width, height, {1, 1});
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(pattern);
    const bool rgb = packing == Packing::RGB24;
    const size_t step = rgb ? 3 : 4;
    double squares = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* want = memory->GetPixelAddress() + y * memory->GetRowBytes();
        // The decoded picture has no row padding, while the pattern's rows follow its own row
        // bytes.
        const uint8_t* got = pixels + size_t(y) * width * step;
        for (uint32_t x = 0; x < width; ++x, want += 4, got += step) {
            for (int c = 0; c < 3; ++c) {  // B, G, R of the pattern
                // RGB24 is read backwards: c = 0, blue, takes got[2].
                const double d = double(got[rgb ? 2 - c : c]) - want[c];
                squares += d * d;
            }
        }
    }
    const double mse = squares / (double(width) * height * 3);
    // Equal pictures would divide by zero; a mean error of 1 gives about 48.1.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace testsupport
