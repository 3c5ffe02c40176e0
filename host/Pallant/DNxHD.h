// The DNxHD/DNxHR compressions of the codec library and their parameters.
#pragma once

#include "Pallant/Compressor.h"
#include "qelmediatypes/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pallant {

// Match Source: the compression follows the source; it names no entry of the table.
inline constexpr uint32_t kDNxCompressionID_MatchSource = 0x7FFFFFFF;
// The compression taken where none is named: DNxHR HQ.
inline constexpr uint32_t kDNxCompressionID_Default = 1272;

// One compression of the table, as exporters read it (16 bytes).
struct DNxHDCompressionInfo {
    uint32_t index;                             // the stored choice; stable across versions
    qelmediatypes::PixelFormatPair pixelFormat; // the compression's picture format; 'RGB1' marks RGB
    uint32_t compressionID;                     // the DNxHD/DNxHR compression id, such as 1272
};
static_assert(sizeof(DNxHDCompressionInfo) == 16);
static_assert(offsetof(DNxHDCompressionInfo, pixelFormat) == 4);
static_assert(offsetof(DNxHDCompressionInfo, compressionID) == 12);

// The pixel format marking the RGB compressions in the table: ('RGB1', 0x80022).
inline constexpr qelmediatypes::PixelFormatPair kDNxRGBPixelFormat{0x31424752u, 0x80022u};

// The whole table in display order; *outCount receives the number of entries.
const DNxHDCompressionInfo* GetAllCompressionInfos(uint32_t* outCount);
// The entry of a stored index, or of a compression id; null when there is none.
const DNxHDCompressionInfo* GetCompressionInfoFromIndex(uint32_t index);
const DNxHDCompressionInfo* GetCompressionInfoForCompressionID(uint32_t compressionID);
// The entry's name for a list, such as "DNxHR HQ 8-bit"; empty for null.
std::u16string MakeDisplayString(const DNxHDCompressionInfo* info);
// The current index of an index stored by the first version of the table (which numbered
// its DNxHD compressions 1 to 14); 0 when the index has no current entry.
uint32_t RemapLegacyIndexToCurrentIndex(uint32_t legacyIndex);

// Per compression id. Fixed-size compressions answer their frame size; resolution-independent
// ones (DNxHR) and unknown ids answer 0.
uint32_t GetWidth(uint32_t compressionID);
uint32_t GetHeight(uint32_t compressionID);
// False for the interlaced DNxHD compressions (coded upper field first); true otherwise.
bool IsProgressive(uint32_t compressionID);
bool IsResolutionIndependant(uint32_t compressionID);
// Bits per component: 8 or 10. An id the table does not know (0, Match Source) answers as the
// default compression.
uint32_t GetVideoBitDepth(uint32_t compressionID);
// The host pixel format frames are best rendered in for the compression: ('uyv7', 0x808a1) for
// 8-bit, ('v211', 0x808a3) for 10-bit 4:2:2, ('Argb', 0x82124) for 4:4:4. The codec cannot
// compress alpha, so the alpha type does not change the answer. An id the table does not know
// (0, Match Source) answers as the default compression.
qelmediatypes::PixelFormat GetPreferredPixelFormat(uint32_t compressionID, int32_t alphaType);

bool IsDNxHR(uint32_t compressionID);      // 1270 to 1274
bool IsDNxHR_444(uint32_t compressionID);  // 1270
bool IsRGBFlavor(uint32_t compressionID);  // compressed as RGB: 1270
// The component depth of the compression as a code: 0 for 8 bits, 1 for 10 bits.
uint32_t DNxHRFlavorToBitDepthCode(uint32_t compressionID);

// Whether the library's DNxHD/DNxHR compressor writes the alpha type (0 none, 1 compressed):
// it writes pictures without alpha only.
bool WritesDNxAlphaType(int32_t alphaType);

// The parameter bytes of a DNxHD/DNxHR compressor: input format (the one given to Initialize),
// compression id, a reserved value (0) and the alpha type (0 none, 1 compressed). Empty when
// the table has no such compression (0 and Match Source included): Initialize then fails.
CodecParams MakeDNxHDCodecParams(const qelmediatypes::PixelFormat& inputFormat, uint32_t compressionID,
                                 int32_t reserved, int32_t alphaType);

}  // namespace Pallant
