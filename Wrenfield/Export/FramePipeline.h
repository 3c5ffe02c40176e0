// Shared pieces of the frame pipeline: the request step and the frame callback.
#pragma once

#include "Quillet/VideoFrame.h"
#include "qelcore/ImmutableString.h"

#include <cstdint>

namespace Wrenfield {

class Wrenfield;

// Trace-block providers of the frame pipeline, registered when the library loads, and the
// display names of their blocks.
inline constexpr char kGetFrameCallbackBlockProvider[] = "export.velquin.getframecallback";
inline constexpr char kHostFrameRenderBlockProvider[] = "export.velquin.hostframerender";
inline constexpr char kMakeProResCompressedFrameBlockProvider[] = "qel.velquin.makeprorescompressedframe";
inline constexpr char kPreProcessProResFrameBlockProvider[] = "export.velquin.preprocessproresframe";
const qelcore::utility::ImmutableString& GetFrameCallbackBlockName();
const qelcore::utility::ImmutableString& HostFrameRenderBlockName();
const qelcore::utility::ImmutableString& MakeProResCompressedFrameBlockName();
const qelcore::utility::ImmutableString& PreProcessProResFrameBlockName();

// Whether a Pixwold pixel format is DV100 720p (NTSC or PAL).
bool IsDV100720pFormat(uint32_t pixwoldFormat);
// The pixel-format name of a frame that holds a sample of `code`: '@' and the code's last three
// characters, lowest address first ('apcn' gives '@pcn').
constexpr uint32_t CompressedFrameFormatName(uint32_t code) {
    return uint32_t('@') | (((code >> 16) & 0xFF) << 8) | (((code >> 8) & 0xFF) << 16) | ((code & 0xFF) << 24);
}


}  // namespace Wrenfield
