#include "Pallant/ProRes.h"

#include "LibraryCompressor.h"
#include "ParamBytes.h"
#include "qelcore/FourCharCode.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <cmath>

namespace Pallant {

namespace {

using qelcore::FourCC;

// Target data rates in megabits a second at 29.97 frames a second, per frame size, for
// Proxy, LT, 422, HQ, 4444 and 4444 XQ.
struct TargetRates {
    uint32_t width, height;
    double megabits[6];
};
constexpr TargetRates kTargetRates[] = {
    {720, 486, {10, 23, 34, 50, 75, 113}},
    {1280, 720, {18, 41, 59, 88, 132, 198}},
    {1440, 1080, {38, 85, 122, 184, 275, 413}},
    {1920, 1080, {45, 102, 147, 220, 330, 500}},
    {2048, 1080, {48, 108, 156, 234, 352, 528}},
    {3840, 2160, {182, 409, 589, 884, 1326, 1989}},
    {4096, 2160, {194, 436, 628, 942, 1413, 2120}},
};
constexpr uint32_t kFlavours[] = {FourCC("apco"), FourCC("apcs"), FourCC("apcn"), FourCC("apch"), FourCC("ap4h"), FourCC("ap4x")};

// Bytes of one frame: the rate of the row of that size, or the rate per pixel of the row
// nearest in pixel count, scaled to the frame.
uint32_t TargetFrameBytes(int flavour, uint32_t width, uint32_t height) {
    const double pixels = double(width) * height;
    const TargetRates* nearest = &kTargetRates[0];
    for (const TargetRates& r : kTargetRates) {
        if (std::fabs(double(r.width) * r.height - pixels) < std::fabs(double(nearest->width) * nearest->height - pixels))
            nearest = &r;
    }
    const double megabits = nearest->megabits[flavour] * pixels / (double(nearest->width) * nearest->height);
    return uint32_t(std::lround(megabits * 1e6 / 8 * 1001 / 30000));
}

}  // namespace

CodecParams MakeProResCompressorParams(int32_t fieldType, uint16_t primaries, uint16_t transfer, uint16_t matrix) {
    return detail::PackParams(qelmediatypes::PixelFormatName("PRsP"),
                              {uint32_t(fieldType), primaries, transfer, matrix});
}

int32_t GetProResTargetFrameSize(const std::shared_ptr<Compressor>& codec, uint32_t* outBytes) {
    if (outBytes) *outBytes = 0;
    const auto* library = dynamic_cast<const detail::LibraryCompressor*>(codec.get());
    if (!library || !outBytes) return kCompressorErrInvalidArgument;
    for (int flavour = 0; flavour < 6; ++flavour) {
        if (kFlavours[flavour] != library->GetCodecType()) continue;
        const auto [width, height] = library->FrameSize();
        if (width == 0) return kCompressorErrInvalidArgument;
        *outBytes = TargetFrameBytes(flavour, width, height);
        return kCompressorOK;
    }
    return kCompressorErrInvalidArgument;
}

}  // namespace Pallant
