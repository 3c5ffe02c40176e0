#include "Pallant/FrameSizes.h"

#include "DNxTable.h"
#include "qelcore/FourCharCode.h"

#include <initializer_list>

namespace Pallant {

namespace {

using qelcore::FourCC;

// The largest frame every compressor takes: 8K (DCI). libavcodec's encoders and decoders take
// every size within it that the codecs allow; beyond it they differ (DNxHR already fails at
// 8192 x 8192, ProRes and Animation near 16256 x 16256).
constexpr uint32_t kMaxWidth = 8192, kMaxHeight = 4320;

// DNxHR takes any frame from 256 x 120 up; its 4:2:2 compressions need an even width.
constexpr uint32_t kDNxHRMinWidth = 256, kDNxHRMinHeight = 120;

bool IsProResType(uint32_t type) {
    for (uint32_t c : {FourCC("apco"), FourCC("apcs"), FourCC("apcn"), FourCC("apch"), FourCC("ap4h"), FourCC("ap4x")})
        if (type == c) return true;
    return false;
}

}  // namespace

FrameSizeLimits GetFrameSizeLimits(uint32_t codecType, uint32_t compressionID) {
    if (codecType == FourCC("anim") || codecType == FourCC("rle ")) return {1, 1, kMaxWidth, kMaxHeight, 1, 1};
    // ProRes codes slices of whole macroblocks but takes any size from two pixels a side;
    // interlaced frames are two fields of equal height.
    if (IsProResType(codecType)) return {2, 2, kMaxWidth, kMaxHeight, 1, 2};
    if (codecType != FourCC("dnhd") && codecType != FourCC("AVdn") && codecType != FourCC("AVdh")) return {};
    if (compressionID == 0) return {kDNxHRMinWidth, kDNxHRMinHeight, kMaxWidth, kMaxHeight, 1, 1};
    const detail::DNxCompression* c = detail::FindDNxCompression(compressionID);
    if (!c) return {};
    if (c->width) return {c->width, c->height, c->width, c->height, 1, 1};
    return {kDNxHRMinWidth, kDNxHRMinHeight, kMaxWidth, kMaxHeight, c->rgb ? 1u : 2u, 1};
}

}  // namespace Pallant
