// Operations on host pixel formats, frame pixels and start frames shared by the render
// pixel-format choice, the compressors, the frame callback and the usage report. All may run
// on several render threads at once.
#pragma once

#include "StartFrame.h"
#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace Wrenfield {

// The format ProRes output is rendered in. Mode bit 0: high depth; bit 1: alpha; bit 2: a frame
// height of at most 576 lines. ('badf', 0x78000) for codes that are not ProRes.
qelmediatypes::PixelFormat GetProResPixelFormat(uint32_t code, uint32_t mode);
uint32_t GetProResComponentDepth(uint32_t code, uint8_t highDepth);
// 8 to 32 for packed formats; 0 for others.
uint32_t GetBitsPerChannel(const qelmediatypes::PixelFormat& format);
// Whether the host renders on its default (not accelerated) road; also when it offers no way
// to tell.
bool IsAcceleratedRenderInvocationDefault();
// Whether a delivered frame must be converted into the compressor's input format. A conversion
// into 8-bit bottom-up Y'CbCr doubles `width`: the rows are widened to 16 bits in place.
bool NeedsCompressorConversion(const qelmediatypes::PixelFormat& delivered, const qelmediatypes::PixelFormat& input,
                               uint32_t& width);
// Converts a frame into the compressor's input format; bottom-up formats are written from the
// last row up. False when the formats cannot be converted: the compressor is then given the
// picture that cleared rows make.
bool ConvertFrameForCompressor(const qelmediatypes::PixelFormat& sourceFormat, const void* source,
                               int64_t sourceRowBytes, uint32_t width, uint32_t height,
                               const qelmediatypes::PixelFormat& destinationFormat, void* destination,
                               int64_t destinationRowBytes);
// The start frame at another rate (shared with the parameter helpers).
using ::ConvertStartFrameToRate;
// Traces the pixel format of a delivered frame buffer under "ExporterPixelFormat".
void TracePixelFormat(const char* who, void* frameBuffer);

}  // namespace Wrenfield
