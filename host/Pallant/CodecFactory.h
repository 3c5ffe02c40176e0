// The maker's codec support: which compressors and decompressors exist.
#pragma once

#include "Pallant/Compressor.h"

#include <cstdint>
#include <memory>

namespace Pallant {

class CodecFactory {
public:
    // Whether a compressor for the four-character code is installed. Answered from the codec
    // library this build links: 'dnhd' DNxHD/DNxHR, 'rle ' Animation, the ProRes codes,
    // 'CFHD' CineForm, the DV and DVCPRO codes, 'avc1' H.264 and 'hvc1'/'HEVC' HEVC.
    static bool IsCompressorAvailable(uint32_t fourCC);
    // Whether a decompressor for the code is installed; `flags` is the caller's usage word.
    static bool IsDecompressorAvailable(uint32_t fourCC, int32_t flags);

    // A new, uninitialised compressor for a codec type: 'anim' (or 'rle ') Animation,
    // 'dnhd' (or 'AVdn', 'AVdh') DNxHD/DNxHR, and the ProRes codes 'apco', 'apcs', 'apcn',
    // 'apch', 'ap4h', 'ap4x'. Empty for any other type and when the compressor is not available.
    static std::shared_ptr<Compressor> MakeCompressor(uint32_t codecType);
};

}  // namespace Pallant
