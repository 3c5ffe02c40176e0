// ProRes parameters of the codec library.
#pragma once

#include "Pallant/Compressor.h"

#include <cstdint>
#include <memory>

namespace Pallant {

// The parameter bytes of a ProRes compressor: field type (0 progressive, 1 upper field first,
// 2 lower field first) and the ITU-T H.273 colour primaries, transfer characteristics and
// matrix coefficients written into every frame (codes ProRes cannot carry are written as
// unspecified).
CodecParams MakeProResCompressorParams(int32_t fieldType, uint16_t primaries, uint16_t transfer, uint16_t matrix);

// The typical size in bytes of one frame of an initialised ProRes compressor, from the
// flavour's target data rate at its frame size (at 29.97 frames a second). 0 in *outBytes and
// kCompressorErrInvalidArgument for anything but an initialised ProRes compressor.
int32_t GetProResTargetFrameSize(const std::shared_ptr<Compressor>& codec, uint32_t* outBytes);

}  // namespace Pallant
