// The frame sizes the codec library's compressors take.
#pragma once

#include <cstdint>

namespace Pallant {

struct FrameSizeLimits {
    uint32_t minWidth = 0, minHeight = 0;  // all 0: the library has no compressor for the type
    uint32_t maxWidth = 0, maxHeight = 0;
    uint32_t widthMultiple = 1;            // 2: even widths only
    uint32_t interlacedHeightMultiple = 1; // 2: interlaced frames need an even height

    bool Known() const { return maxWidth != 0; }
    // Whether a frame of that size (interlaced or not) is one the compressor takes.
    bool Takes(uint64_t width, uint64_t height, bool interlaced) const {
        return Known() && width >= minWidth && height >= minHeight && width <= maxWidth && height <= maxHeight &&
               width % widthMultiple == 0 && (!interlaced || height % interlacedHeightMultiple == 0);
    }
};

// The limits of the compressor CodecFactory::MakeCompressor makes for a codec type ('anim' or
// 'rle ', 'dnhd', 'AVdn' or 'AVdh', the ProRes codes). For DNxHD/DNxHR, `compressionID` names
// the compression: a DNxHD compression takes its one frame size; 0 gives the sizes some
// compression takes (every DNxHD size lies within the DNxHR range). Empty limits for any other
// type or an unknown compression.
FrameSizeLimits GetFrameSizeLimits(uint32_t codecType, uint32_t compressionID = 0);

}  // namespace Pallant
