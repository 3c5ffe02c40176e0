// How a frame of each uncompressed format lays out its pixels.
#pragma once

#include "Pixwold/Pixwold.h"
#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace QL {

struct FrameLayout {
    int64_t rowBytes = 0;   // of the first plane
    uint64_t byteSize = 0;  // all planes
    bool planar = false;    // 4:2:0: a full-size luma plane, then the Cb and Cr planes at half size
    bool rows = true;       // false for opaque bytes
};

// False for formats Quillet cannot hold as rows (compressed, DV, GPU) and for empty or
// oversized frames.
bool GetFrameLayout(const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height, FrameLayout& layout);

}  // namespace QL
