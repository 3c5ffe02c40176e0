// The catalogue of output codecs.
#pragma once

#include "qelmediatypes/PixelRatio.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Wrenfield {

struct VideoCodecItem {
    uint32_t code = 0;
    uint32_t vendor = 0;           // 'crvn', 'appl' or 0
    std::u16string displayName;    // a localisation key
    uint8_t allowsDataRateLimit = 0;
    std::vector<int32_t> bitDepths;
    uint8_t allowsKeyFrameInterval = 0;
    uint8_t allowsQuality = 0;
    uint8_t allows8BitGrayscale = 0;
    int32_t fieldOrder = 4;        // 0 progressive, 1 upper first, 2 lower first, 4 none
    std::vector<int64_t> frameDurations;  // ticks; empty: any
    uint32_t minWidth = 0, minHeight = 0;  // 0: no limit
    uint32_t maxWidth = 0, maxHeight = 0;
    std::vector<qelmediatypes::PixelAspectRatio> pixelAspectRatios;  // empty: any
    uint8_t allowsFrameReordering = 0;
    uint8_t forcesUncompressedAudio = 0;
};

struct AudioCodecItem {
    uint32_t code = 0;
    std::u16string displayName;
    uint8_t flag = 0;
    std::vector<int32_t> values;
    int64_t value1 = 0;
    int64_t value2 = 0;
};

// Built by start-up, copied into every exporter object. The audio catalogue stays empty.
extern std::vector<VideoCodecItem> sVideoCodecCatalogue;
extern std::vector<AudioCodecItem> sAudioCodecCatalogue;

// Whether the host supports colour management; asked once when the library loads.
extern bool sColorManagementSupported;

class Wrenfield;

// Rebuilds the catalogue in place from the codecs available now. Entries an earlier build made
// that this one does not make (a codec no longer available) are kept.
void BuildVideoCodecList(std::vector<VideoCodecItem>& catalogue);
// Applies the fixed frame size, frame durations, pixel aspect ratios and field order of the
// DV formats; any other code gets none.
void FillDVCodecFormats(VideoCodecItem& item);

bool CodecItemsHaveSameFourCC(const VideoCodecItem& a, const VideoCodecItem& b);
// Equal codes, or two codes of the DNx family ('AVdn', 'AVdh', '@Vdn', '@Vdh').
bool CodecFourCCsMatch(uint32_t a, uint32_t b);
// The codec families, by code.
// H.264 or HEVC: 'avc1', 'HEVC'.
bool IsH26xCodec(uint32_t code);
// ProRes 422: 'apch', 'apcn', 'apco', 'apcs'.
bool IsProRes422Codec(uint32_t code);
// ProRes 4444: 'ap4h', 'ap4x'.
bool IsProRes4444Codec(uint32_t code);
// ProRes 422 or 4444.
bool IsProResCodec(uint32_t code);
// ProRes 422 or 4444, or ProRes RAW ('aprh', 'aprn').
bool IsProResFamilyCodec(uint32_t code);
// DNxHD/DNxHR: 'AVdn', 'AVdh', '@Vdn', '@Vdh'.
bool IsDNxCodec(uint32_t code);
// DV25, DV50 and DVCPRO HD: 'dvc ', 'dvcp', 'dvpp', 'dv5n', 'dv5p', 'dvh2', 'dvh3', 'dvh5', 'dvh6',
// 'dvhp', 'dvhq'.
bool IsDVCodec(uint32_t code);
bool IsProResHQOr4444(uint32_t code, bool flag);
bool CodecAllowsColorManagedOutput(uint32_t code, bool deepColor);
// Code 0 is always in the list; video codes of the DNx family count as one.
bool IsCodecInList(const Wrenfield& exporter, bool isVideo, uint32_t code);

}  // namespace Wrenfield
