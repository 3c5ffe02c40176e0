/*
 * Tells whether a codec can encode a given frame size and field type, and words the refusal if it
 * cannot. CodecFormatProblem picks a check by the codec's code; the check asks the encoder library
 * itself, then builds its message from that library's own limits. An empty string means no
 * objection, and is also the answer for codes with no case. FrameRateText stands apart and only
 * formats a rate. Nothing is kept between calls.
 */
#include "CodecFormats.h"

#include "CFHDEncoder/CFHDEncoder.h"
#include "Pallant/FrameSizes.h"
#include "Pixwold/Pixwold.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ZpTypes.h"

#include <cstdint>
#include <cstdio>

namespace hostsim {

namespace {

std::string SizeProblem(const char* name, uint32_t minWidth, uint32_t minHeight, uint32_t maxWidth,
                        uint32_t maxHeight) {
    return std::string(name) + " needs a frame size of at least " + std::to_string(minWidth) + "x" +
           std::to_string(minHeight) + " and at most " + std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
}

// The compressors of the codec library, by the code the plug-in exports.
std::string CompressorProblem(const char* name, uint32_t type, int64_t width, int64_t height, int32_t fieldType) {
    const Pallant::FrameSizeLimits l = Pallant::GetFrameSizeLimits(type);
    // The signs are tested before the casts, as a negative side would turn into a huge unsigned
    // number.
    if (width >= 0 && height >= 0 && l.Takes(uint64_t(width), uint64_t(height), fieldType != 0)) return "";
    // The reasons are tried from the broadest down: the size range, then the width multiple.
    // Whatever Takes refuses beyond those two is put down to the height of interlaced frames.
    if (width < l.minWidth || height < l.minHeight || width > l.maxWidth || height > l.maxHeight)
        return SizeProblem(name, l.minWidth, l.minHeight, l.maxWidth, l.maxHeight);
    if (uint64_t(width) % l.widthMultiple) return std::string(name) + " needs an even frame width";
    return std::string(name) + " needs an even frame height for interlaced frames";
}

// Uncompressed samples are the rows of a Pixwold format.
std::string UncompressedProblem(const char* name, PW_PixelFormat format, int64_t width, int64_t height) {
    // Keeps the narrowing below from changing the value: a side of 4294967297 would become 1 and
    // pass for a one-pixel frame.
    const auto side = [](int64_t v) { return v >= 0 && v <= int64_t(UINT32_MAX); };
    if (side(width) && side(height) && PW_TakesFrameSize(format, uint32_t(width), uint32_t(height)))
        return "";
    return SizeProblem(name, 1, 1, kPW_LargestSide, kPW_LargestSide);
}

// CineForm: the sizes both its 4:2:2 and its RGB encodings take (the bit depth chooses one).
std::string CineFormProblem(int64_t width, int64_t height) {
    const auto side = [](int64_t v) { return v >= 0 && v <= int64_t(UINT32_MAX); };
    // Both encodings must take the size, because the bit depth that chooses between them is not an
    // argument here.
    if (side(width) && side(height) &&
        CFHD_TakesFrameSize(kCFHD_EncodedFormatYUV422, uint32_t(width), uint32_t(height)) &&
        CFHD_TakesFrameSize(kCFHD_EncodedFormatRGBA4444, uint32_t(width), uint32_t(height)))
        return "";
    return SizeProblem("CineForm", kCFHD_MinWidthYUV, kCFHD_MinHeight, kCFHD_MaxWidth, kCFHD_MaxHeight) +
           ", a width that is a multiple of " + std::to_string(kCFHD_WidthMultiple) +
           ", and a height that is a multiple of 16 where the width is not a multiple of 32";
}

}  // namespace

// The duration must be above 0, as it is the divisor. 8475667200 ticks print as 29.970 and come
// out as 29.97.
std::string FrameRateText(int64_t frameDuration, int64_t ticksPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(ticksPerSecond) / double(frameDuration));
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // The zeros go first and the point after them. The point stops the loop, so 30.000 becomes 30
    // and not 3.
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string CodecFormatProblem(uint32_t codec, int64_t width, int64_t height, int64_t /*frameDurationTicks: the codecs checked here take any rate*/,
                               int32_t fieldType) {
    switch (codec) {
    case FourCC("apco"):
    case FourCC("apcs"):
    case FourCC("apcn"):
    case FourCC("apch"):
    case FourCC("ap4h"):
    case FourCC("ap4x"):
        return CompressorProblem("ProRes", codec, width, height, fieldType);
    case FourCC("AVdn"):
    case FourCC("AVdh"):
        // The field type is passed on as 0, so the rule for interlaced heights does not come into
        // play and the size alone decides.
        return CompressorProblem("DNxHR/DNxHD", codec, width, height, 0);
    case FourCC("rle "):
        return CompressorProblem("Animation", codec, width, height, 0);
    case FourCC("CFHD"):
        return CineFormProblem(width, height);
    case FourCC("raw "):
        // The pixel format matters here only for the frame sizes PW_TakesFrameSize accepts for it;
        // no pixels are converted.
        return UncompressedProblem("Uncompressed RGB", kPW_BGRA_4444_8u, width, height);
    case FourCC("2vuy"):
        return UncompressedProblem("Uncompressed YUV 8 bit 4:2:2", kPW_UYVY_422_8u_601, width, height);
    case FourCC("v210"):
        return UncompressedProblem("Uncompressed YUV 10 bit 4:2:2", kPW_V210_422_10u_601, width, height);
    default:
        return "";
    }
}

}  // namespace hostsim
