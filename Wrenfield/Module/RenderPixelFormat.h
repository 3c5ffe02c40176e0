// The pixel format an export requests its frames in.
#pragma once

#include "Pixwold/Pixwold.h"
#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace Wrenfield {

class Wrenfield;

// By output codec, bit-depth choice, deep colour and frame height.
qelmediatypes::PixelFormatPair GetRenderPixelFormat(const Wrenfield& exporter, uint32_t code, int32_t bitDepthChoice,
                                                    bool deepColor, int32_t height);
// The Pixwold format of the DV and uncompressed Y'CbCr codes at the heights they allow;
// kPW_PixelFormat_None otherwise.
PW_PixelFormat GetUncompressedRenderFormat(const Wrenfield& exporter, uint32_t code, int32_t height);

}  // namespace Wrenfield
