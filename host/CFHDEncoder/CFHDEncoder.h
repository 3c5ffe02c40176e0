// CFHDEncoder: the CineForm encoder SDK's encoder and metadata calls, one sample at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct CFHD_Encoder;
struct CFHD_Metadata;
using CFHD_EncoderRef = CFHD_Encoder*;
using CFHD_MetadataRef = CFHD_Metadata*;

using CFHD_Error = int32_t;
inline constexpr CFHD_Error kCFHD_ErrorOkay = 0;
inline constexpr CFHD_Error kCFHD_ErrorInvalidArgument = 1;  // a null pointer, an unknown format or value
inline constexpr CFHD_Error kCFHD_ErrorBadFrameSize = 2;     // a size the encoded format cannot take
inline constexpr CFHD_Error kCFHD_ErrorNotPrepared = 3;      // no CFHD_PrepareToEncode, or no sample yet
inline constexpr CFHD_Error kCFHD_ErrorMetadataTooLarge = 4; // the tuples do not fit the sample's first 1024 bytes
inline constexpr CFHD_Error kCFHD_ErrorCodecFailure = 5;     // the codec library failed
inline constexpr CFHD_Error kCFHD_ErrorOutOfMemory = 6;

// Input pixel formats: four-character codes, most significant byte first.
//   '2vuy'  8-bit Cb Y0 Cr Y1, top row first
//   'v210'  10-bit 4:2:2, six pixels in four little-endian 32-bit words, top row first
//   'BGRA'  8-bit B G R A, top row first
//   'b64a'  16-bit A R G B in native byte order, full range (0 to 65535), bottom row first
// Rows are `pitch` bytes apart from the given address (negative: rows run upwards in memory).
using CFHD_PixelFormat = uint32_t;
inline constexpr CFHD_PixelFormat kCFHD_PixelFormat2VUY = 0x32767579;
inline constexpr CFHD_PixelFormat kCFHD_PixelFormatV210 = 0x76323130;
inline constexpr CFHD_PixelFormat kCFHD_PixelFormatBGRA = 0x42475241;
inline constexpr CFHD_PixelFormat kCFHD_PixelFormatB64A = 0x62363461;

// Encoded formats. 4:2:2 takes the YUV inputs ('2vuy', 'v210'); the RGB formats take 'BGRA'
// and 'b64a'. RGBA keeps the input's alpha.
using CFHD_EncodedFormat = uint32_t;
inline constexpr CFHD_EncodedFormat kCFHD_EncodedFormatYUV422 = 0;
inline constexpr CFHD_EncodedFormat kCFHD_EncodedFormatRGB444 = 1;
inline constexpr CFHD_EncodedFormat kCFHD_EncodedFormatRGBA4444 = 2;

// Encoding flags: hints of the caller (1 a quick encode, 4 standard definition) that this
// encoder takes and has no use for. Other bits are refused.
inline constexpr uint32_t kCFHD_EncodingFlagsQuick = 1;
inline constexpr uint32_t kCFHD_EncodingFlagsStandardDefinition = 4;

// Quality 1 (low) to 5 (film scan 2); a higher number (a quality of another scale, such as 100)
// is taken as 5, the highest. 0 is refused.
inline constexpr uint32_t kCFHD_QualityLowest = 1, kCFHD_QualityHighest = 5;

// Frame sizes: a width that is a multiple of 16, at least 48 (4:2:2) or 32 (RGB), a height of at
// least 32, at most 8192 x 4320. 4:2:2 at a width that is not a multiple of 32 needs a height that
// is a multiple of 16: other heights give samples that libavcodec's decoder refuses.
inline constexpr uint32_t kCFHD_WidthMultiple = 16;
inline constexpr uint32_t kCFHD_MinWidthYUV = 48, kCFHD_MinWidthRGB = 32, kCFHD_MinHeight = 32;
inline constexpr uint32_t kCFHD_MaxWidth = 8192, kCFHD_MaxHeight = 4320;
bool CFHD_TakesFrameSize(CFHD_EncodedFormat format, uint32_t width, uint32_t height);

// The encoder. `allocator` must be null (the encoder allocates for itself).
CFHD_Error CFHD_OpenEncoder(CFHD_EncoderRef* encoder, void* allocator);
CFHD_Error CFHD_PrepareToEncode(CFHD_EncoderRef encoder, uint32_t width, uint32_t height, CFHD_PixelFormat inputFormat,
                                CFHD_EncodedFormat encodedFormat, uint32_t flags, uint32_t quality);
// Encodes one picture into the encoder's sample, with the tuples of the attached metadata.
CFHD_Error CFHD_EncodeSample(CFHD_EncoderRef encoder, const void* frame, int32_t pitch);
// The last sample's bytes, valid until the next encode or the close.
CFHD_Error CFHD_GetSampleData(CFHD_EncoderRef encoder, void** data, size_t* size);
CFHD_Error CFHD_CloseEncoder(CFHD_EncoderRef encoder);

// Metadata: tuples of a tag (a 32-bit value whose bytes in memory order spell it, see
// CFHD_MetadataTag), a type, a byte size and the value. Adding a tag that is in the block
// replaces its value. `temporary` values would be dropped after one sample; each encoder
// encodes one sample here, so it changes nothing.
CFHD_Error CFHD_MetadataOpen(CFHD_MetadataRef* metadata);
CFHD_Error CFHD_MetadataAdd(CFHD_MetadataRef metadata, uint32_t tag, uint32_t type, size_t size, const void* value,
                            bool temporary);
// The encoder takes a copy of the block's tuples as they are now.
CFHD_Error CFHD_MetadataAttach(CFHD_EncoderRef encoder, CFHD_MetadataRef metadata);
CFHD_Error CFHD_MetadataClose(CFHD_MetadataRef metadata);

constexpr uint32_t CFHD_MetadataTag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The metadata chunk in a sample: within its first 1024 bytes, at a 4-byte-aligned offset, the
// bytes BF FE, then the chunk's size in 32-bit words as a big-endian 16-bit value, counted from
// the chunk's first byte; then the tuples, each {tag (u32), type << 24 | size (u32), the value
// padded with zeros to a multiple of 4}, all little-endian. Four zero bytes follow the tuples
// (the codec's readers skip a chunk's size after its 4-byte header).
inline constexpr size_t kCFHD_MetadataChunkSearchBytes = 1024;
