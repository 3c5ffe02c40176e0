/*
 * Picks the pixel formats used for ProRes, decides whether a delivered frame must be converted for
 * the compressor, and converts it with Pixwold. Whether the host's accelerated render invocation
 * is the default one steers both the 4444 format choice and the conversion decision. Conversion to
 * bottom-up formats flips the rows, and Y'CbCr ones may get a second pass that widens samples or
 * changes their range. The width adjustment in the decision step and that second pass depend on
 * each other and must stay in agreement.
 */
#include "Export/PixelFormatUtils.h"

#include "Ferrol/Ferrol.h"
#include "Gravis/PixelFormats.h"
#include "Pixwold/Pixwold.h"
#include "Module/VideoCodecCatalogue.h"
#include "ZpSuiteCache.h"
#include "qelcore/Trace.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/Timecode.h"
#include "sdk/AcceleratedRenderInvocationSuite.h"
#include "sdk/VixelSuite.h"

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Wrenfield {

namespace {

using qelmediatypes::LookupPixelFormat;
using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;

constexpr char kDefaultInvocation[] = "F33089E2-1EDE-47C1-8A9E-B232BB1CC1A4";

bool IsGPUFormat(const PixelFormat& f) {
    static constexpr uint32_t kNames[] = {
        PixelFormatName("sv46"), PixelFormatName("sv44"), PixelFormatName("s4a6"), PixelFormatName("s4as"),
        PixelFormatName("s4p6"), PixelFormatName("s4ps"), PixelFormatName("s4x6"), PixelFormatName("s4xs"),
        PixelFormatName("sv20"), PixelFormatName("sv22")};
    // The name alone is not enough: the flags must also match the catalogue entry, so a format
    // with a listed name but other properties is not taken for a GPU one.
    return std::find(std::begin(kNames), std::end(kNames), f.format) != std::end(kNames) &&
           f == LookupPixelFormat(f.format);
}

// 'ap4h' and 'ap4x' on an accelerated render invocation.
PixelFormat GetProRes4444GPUPixelFormat(bool alpha, bool standardDefinition) {
    if (!GV::IsGPUAccelerationAvailable()) return GV::SDKToBEPixelFormat(qelmediatypes::kPixelFormat_Invalid);
    // With zero copy enabled, only alpha matters; the picture size plays no part in the choice.
    uint32_t name = 0;
    if (RL::EnableAfterburnerZeroCopy())
        name = alpha ? PixelFormatName("@y46") : PixelFormatName("@y47");
    else if (alpha)
        name = standardDefinition ? PixelFormatName("@y61") : PixelFormatName("@y71");
    else
        name = standardDefinition ? PixelFormatName("@y62") : PixelFormatName("@y72");
    return GV::SDKToBEPixelFormat(name);
}

}  // namespace

// The mode is a set of bits: 1 for high depth, 2 for alpha, 4 for standard definition. The 422
// codecs ignore alpha, so mode 5 gives 'v210' with or without bit 2. For 4444 on the default
// invocation, mode 3 selects kTable[1][1][1], 'vUYa'; on any other invocation the depth bit is
// ignored.
PixelFormat GetProResPixelFormat(uint32_t code, uint32_t mode) {
    const bool highDepth = mode & 1, alpha = mode & 2, standardDefinition = mode & 4;
    if (IsProRes422Codec(code)) {
        if (highDepth) return LookupPixelFormat(standardDefinition ? PixelFormatName("v210") : PixelFormatName("v211"));
        return LookupPixelFormat(standardDefinition ? PixelFormatName("uyvy") : PixelFormatName("uyv7"));
    }
    if (!IsProRes4444Codec(code)) return qelmediatypes::kPixelFormatPair_Invalid;
    if (!IsAcceleratedRenderInvocationDefault()) return GetProRes4444GPUPixelFormat(alpha, standardDefinition);
    // By depth and alpha: {standard definition, high definition}.
    static constexpr uint32_t kTable[2][2][2] = {
        {{PixelFormatName("vuyx"), PixelFormatName("vux7")}, {PixelFormatName("vuya"), PixelFormatName("VUYA")}},
        {{PixelFormatName("VUyx"), PixelFormatName("VUx7")}, {PixelFormatName("VUya"), PixelFormatName("vUYa")}},
    };
    return LookupPixelFormat(kTable[highDepth][alpha][standardDefinition ? 0 : 1]);
}

uint32_t GetProResComponentDepth(uint32_t code, uint8_t highDepth) {
    if (IsProRes4444Codec(code)) return highDepth ? 16 : 8;
    return highDepth ? 10 : 8;
}

// The depth code is an index into the table, so code 1 means 10 bits. Zero stands for a format
// outside the packed family or an unknown code, and the conversion below then skips its second
// pass.
uint32_t GetBitsPerChannel(const PixelFormat& format) {
    static constexpr uint32_t kBits[] = {8, 10, 16, 16, 24, 32};
    const uint32_t depth = qelmediatypes::ChannelDepthCode(format.flags);
    if (!qelmediatypes::IsPackedFamily(format.flags) || depth >= std::size(kBits)) return 0;
    return kBits[depth];
}

bool IsAcceleratedRenderInvocationDefault() {
    const zpAcceleratedRenderInvocationSuite* suite = nullptr;
    AcquireSuite(kAcceleratedRenderInvocationSuiteName, kAcceleratedRenderInvocationSuiteVersion, &suite);
    // A host without the suite has no accelerated rendering to tell about.
    if (!suite || !suite->GetCurrentAcceleratedRenderInvocation) return true;
    // A UUID in text form has 36 characters, plus the terminator that is forced below. If the call
    // writes nothing, the zeroed buffer fails the length test and the answer is false. That test
    // also keeps out other spellings the parser would accept, such as one without hyphens.
    char text[37] = {};
    suite->GetCurrentAcceleratedRenderInvocation(text);
    text[36] = 0;
    if (std::strlen(text) != 36) return false;
    try {
        const boost::uuids::uuid id = boost::uuids::string_generator()(text);
        return id.is_nil() || id == boost::uuids::string_generator()(kDefaultInvocation);
    } catch (const std::exception&) {
        return false;
    }
}

// Equal formats can still need conversion, because bottom-up packed rows have to be flipped;
// compressed frames and GPU frames on a non-default invocation are exempt. The width is changed
// only when the answer is true.
bool NeedsCompressorConversion(const PixelFormat& delivered, const PixelFormat& input, uint32_t& width) {
    if (delivered == input) {
        if (!qelmediatypes::IsBottomUpPacked(input.flags) || qelmediatypes::IsCompressedName(input.format))
            return false;
        if (IsGPUFormat(input) && !IsAcceleratedRenderInvocationDefault()) return false;
    }
    // Such 8-bit samples are later widened to 16 bits in place, so each row needs twice the room:
    // 1920 pixels take 7680 bytes at 4 bytes each and 15360 after widening, as much as 3840 pixels
    // at 4 bytes.
    if (qelmediatypes::IsBottomUpPacked(input.flags) && (input.flags & qelmediatypes::pixelformat::kYUV) &&
        GetBitsPerChannel(input) == 8)
        width *= 2;
    return true;
}

// The width here counts real pixels, not the doubled value used for room. The source must be
// valid, and the destination must own destinationRowBytes times height bytes, with a positive row
// size. After a failed conversion the result is false, yet the buffer still holds a complete blank
// picture.
bool ConvertFrameForCompressor(const PixelFormat& sourceFormat, const void* source, int64_t sourceRowBytes,
                               uint32_t width, uint32_t height, const PixelFormat& destinationFormat,
                               void* destination, int64_t destinationRowBytes) {
    if (height == 0 || !destination) return false;
    const bool bottomUp = qelmediatypes::IsBottomUpPacked(destinationFormat.flags);
    auto* d = static_cast<uint8_t*>(destination);
    int64_t rowBytes = destinationRowBytes;
    // Starting at the last row with a negative stride sends source row 0 to the highest address:
    // with 1080 rows of 15360 bytes it lands at offset 16573440. The height test above keeps
    // height - 1 from wrapping.
    if (bottomUp) {
        d += int64_t(height - 1) * destinationRowBytes;
        rowBytes = -destinationRowBytes;
    }
    const PW_PixelFormat from = PW_QELPixelFormatToPWPixelFormat(sourceFormat);
    const PW_PixelFormat to = PW_QELPixelFormatToPWPixelFormat(destinationFormat);
    const uint32_t bits = bottomUp && (destinationFormat.flags & qelmediatypes::pixelformat::kYUV)
                              ? GetBitsPerChannel(destinationFormat)
                              : 0;
    // Other depths, including the 0 set for top-down or non-Y'CbCr destinations, pass through
    // unchanged. Both conversions work in place, so the 8-bit one relies on rows with room for 8
    // bytes per pixel.
    const auto widen = [&](uint8_t* rows, uint32_t count) {
        if (bits == 8)
            PW_Convert_VUYA_4444_8u_To_AYUV_4444_16u_InPlace(rows, rowBytes, width, count);
        else if (bits == 32)
            PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(rows, rowBytes, rows, rowBytes, width,
                                                                             count);
    };
    // Float Y'CbCr into itself: the range conversion reads the source rows directly. Its alpha
    // comes from the fourth sample, which in the opaque formats is written as 1.
    const bool opaqueFloat = to == kPW_VUYX_4444_32f_601 || to == kPW_VUYX_4444_32f_709;
    if (bits == 32 && from == to) {
        constexpr float one = 1.0f;
        const auto* s = static_cast<const uint8_t*>(source);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = d + int64_t(y) * rowBytes;
            PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(s + int64_t(y) * sourceRowBytes,
                                                                             sourceRowBytes, row, rowBytes, width, 1);
            // The result has alpha first in each 16-byte pixel, so the 1 goes to the first of its
            // four floats.
            if (opaqueFloat)
                for (uint32_t x = 0; x < width; ++x) std::memcpy(row + 16 * size_t(x), &one, sizeof one);
        }
        return true;
    }
    // A few rows at a time, so that the second pass finds them still in the cache.
    constexpr uint32_t kStripRows = 8;
    const auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < height; y += kStripRows) {
        // The last strip may be shorter: 20 rows are handled as 8, 8 and 4.
        const uint32_t rows = std::min(kStripRows, height - y);
        uint8_t* strip = d + int64_t(y) * rowBytes;
        if (PW_Convert(s + int64_t(y) * sourceRowBytes, sourceRowBytes, from, strip, rowBytes, to, width, rows, 4) !=
            0) {
            // The compressor gets the picture of cleared rows.
            std::memset(static_cast<uint8_t*>(destination), 0, size_t(destinationRowBytes) * height);
            // Strips already done were cleared as well, so the second pass runs over the whole
            // picture and not just from the failed strip on.
            widen(d, height);
            return false;
        }
        widen(strip, rows);
    }
    return true;
}

void TracePixelFormat(const char* who, void* frameBuffer) {
    if (!who || !frameBuffer) return;
    // The suite is looked up once, on the first call with usable arguments, and that answer is
    // kept even if it is null; the code then stays 0.
    static const zpVixelSuite* const sVixelSuite = [] {
        const zpVixelSuite* suite = nullptr;
        AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite);
        return suite;
    }();
    static qelcore::debug::TraceSwitch sSwitch("ExporterPixelFormat", 6);

    uint32_t code = 0;
    if (sVixelSuite && sVixelSuite->GetPixelFormat) sVixelSuite->GetPixelFormat(frameBuffer, &code);
    const std::string name = PW_PixelFormatToStr(PW_QELPixelFormatToPWPixelFormat(GV::SDKToBEPixelFormat(code)));
    if (!sSwitch.Enabled()) return;
    std::string text = std::string(who) + " received pixel format: " + name + " (";
    // The code is written highest byte first, so 0x76323130 appears as v210. Control characters
    // become spaces and bytes from 128 up become question marks, which keeps the line plain ASCII.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(code >> shift);
        text += c < 32 ? ' ' : c >= 128 ? '?' : char(c);
    }
    text += ")\r\n";
    qelcore::debug::Trace(sSwitch.Category(), sSwitch.Level(), text);
}

}  // namespace Wrenfield
