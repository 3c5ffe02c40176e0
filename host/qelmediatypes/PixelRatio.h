// Pixel aspect ratios.
#pragma once

#include <cstdint>
#include <string>

namespace qelmediatypes {

struct PixelAspectRatio {
    int32_t numerator = 1;
    int32_t denominator = 1;
    friend constexpr bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;
};

}  // namespace qelmediatypes

namespace qelmediatypes {

// The named ratios of the DV and HD formats. With a frame's stored width they give the
// display widths 654 (720 NTSC), 872 (720 NTSC wide), 787 (720 PAL), 1050 (720 PAL wide),
// 1920 (1280 DVCPRO HD) and 1280 (960 HD anamorphic; 1440 gives 1920).
inline constexpr PixelAspectRatio kPixelAspectRatio_Square{1, 1};
// No ratio given (frames that hold compressed samples).
inline constexpr PixelAspectRatio kPixelAspectRatio_Unknown{0, 0};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSC{10, 11};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSCWide{40, 33};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPAL{768, 702};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPALWide{1024, 702};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVCProHD{3, 2};
inline constexpr PixelAspectRatio kPixelAspectRatio_HDAnamorphic1080{4, 3};

// The localised name of a ratio as the host's pixel-aspect list shows it, with "@0" where the
// ratio's number goes ("Square Pixels (@0)"); the named ratios have their own names, any other
// ratio "@0".
std::u16string PixelAspectRatioDescription(const PixelAspectRatio& ratio);

}  // namespace qelmediatypes
