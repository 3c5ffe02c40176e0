// Pixwold: the maker's pixel-format codes, names and conversions.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstdint>
#include <string>

using PW_PixelFormat = uint32_t;

inline constexpr PW_PixelFormat kPW_PixelFormat_None = 0;
inline constexpr PW_PixelFormat kPW_PixelFormat_Unnamed = 0x7f000020;
inline constexpr PW_PixelFormat kPW_UYVY_422_8u_601 = 0x811;
inline constexpr PW_PixelFormat kPW_UYVY_422_8u_709 = 0xa11;
inline constexpr PW_PixelFormat kPW_V210_422_10u_601 = 0x851;
inline constexpr PW_PixelFormat kPW_V210_422_10u_709 = 0xa51;
inline constexpr PW_PixelFormat kPW_BGRA_4444_8u = 0x1004;
inline constexpr PW_PixelFormat kPW_BGRA_4444_32f = 0x1084;
inline constexpr PW_PixelFormat kPW_YUV_420_8u_601 = 0x1811;
inline constexpr PW_PixelFormat kPW_YUV_420_8u_709 = 0x1a11;
inline constexpr PW_PixelFormat kPW_ARGB_4444_8u = 0x2004;
inline constexpr PW_PixelFormat kPW_ARGB_4444_16u = 0x2024;
inline constexpr PW_PixelFormat kPW_VUYA_4444_8u_601 = 0x3801;
inline constexpr PW_PixelFormat kPW_VUYA_4444_8u_709 = 0x3a01;
inline constexpr PW_PixelFormat kPW_VUYX_4444_8u_601 = 0x3811;
inline constexpr PW_PixelFormat kPW_VUYX_4444_8u_709 = 0x3a11;
inline constexpr PW_PixelFormat kPW_VUYA_4444_32f_601 = 0x3881;
inline constexpr PW_PixelFormat kPW_VUYA_4444_32f_709 = 0x3a81;
inline constexpr PW_PixelFormat kPW_VUYX_4444_32f_601 = 0x3891;
inline constexpr PW_PixelFormat kPW_VUYX_4444_32f_709 = 0x3a91;
inline constexpr PW_PixelFormat kPW_DV25_NTSC = 0x1000821;
inline constexpr PW_PixelFormat kPW_DV25_PAL = 0x2000821;
inline constexpr PW_PixelFormat kPW_DV100_720_NTSC = 0x3000a21;
inline constexpr PW_PixelFormat kPW_DV100_720_PAL = 0x4000a21;
inline constexpr PW_PixelFormat kPW_DV100_1080_NTSC = 0x5000a21;
inline constexpr PW_PixelFormat kPW_DV100_1080_PAL = 0x6000a21;
inline constexpr PW_PixelFormat kPW_DV50_NTSC = 0x7000821;
inline constexpr PW_PixelFormat kPW_DV50_PAL = 0x8000821;

// The host format of a Pixwold format: ('badf', 0x78000) for one without a host form.
qelmediatypes::PixelFormat PW_PWPixelFormatToQELPixelFormat(PW_PixelFormat format);
// The Pixwold format of a host format (name and properties); kPW_PixelFormat_None when none.
PW_PixelFormat PW_QELPixelFormatToPWPixelFormat(const qelmediatypes::PixelFormat& format);
// Rows of the format are stored from the last row up.
bool PW_IsOriginBottomLeft(PW_PixelFormat format);
// The format's name; empty for kPW_PixelFormat_None, kPW_PixelFormat_Unnamed and unknown values.
std::string PW_PixelFormatToStr(PW_PixelFormat format);

// Results of the conversions and the DV operations.
inline constexpr int32_t kPW_Success = 0;
inline constexpr int32_t kPW_BadArgument = -1;       // a null pointer, an unknown format or option
inline constexpr int32_t kPW_Unsupported = -2;       // no conversion between these formats
inline constexpr int32_t kPW_WrongSize = -3;         // not the DV format's frame size, or too few bytes
inline constexpr int32_t kPW_CodecFailure = -4;      // the DV codec failed, or the bytes are not that DV

// One DV frame of a DV format: its byte size, and its picture size through `width` and
// `height` (either may be null). 0 for a format that is not DV. The sizes are those of the
// DV, DVCPRO 50 and DVCPRO HD profiles:
//   kPW_DV25_NTSC        720 x 480, 4:1:1, 120000 bytes   kPW_DV25_PAL         720 x 576, 4:2:0, 144000
//   kPW_DV50_NTSC        720 x 480, 4:2:2, 240000         kPW_DV50_PAL         720 x 576, 4:2:2, 288000
//   kPW_DV100_1080_NTSC 1280 x 1080, 4:2:2, 480000        kPW_DV100_1080_PAL  1440 x 1080, 4:2:2, 576000
//   kPW_DV100_720_NTSC   960 x 720, 4:2:2, 240000 (one 59.94p frame: DIF channels 0-1 or 2-3)
//   kPW_DV100_720_PAL    960 x 720, 4:2:2, 288000 (one 50p frame)
// A frame of a DV format holds these bytes and nothing else: its row bytes are its byte size.
uint32_t PW_GetDVFrameSize(PW_PixelFormat format, uint32_t* width, uint32_t* height);

// The longest side of a picture of the formats that are not DV. libavcodec, which readers of
// the movies decode with, refuses pictures of 8 bytes a pixel whose size padded by 128 pixels
// each way reaches 2^31 bytes: 16255 x 16255 is the largest square below that.
inline constexpr uint32_t kPW_LargestSide = 16255;
// Whether pictures of the format can be width x height: a DV format's own picture size, or
// 1 to kPW_LargestSide pixels a side for any other known format.
bool PW_TakesFrameSize(PW_PixelFormat format, uint32_t width, uint32_t height);

// Converts w x h pixels. Row bytes may be negative (rows then run upwards in memory).
// DV formats: a DV destination receives one complete DV frame, encoded from any uncompressed
// source (`destinationRowBytes` is the room it has, at least PW_GetDVFrameSize); a DV source
// (`sourceRowBytes` its byte size) is decoded into an uncompressed destination, re-encoded into
// another DV format, or copied as it is into its own format. w x h must be the DV format's
// picture size. An encoded DV100 720p frame gets DIF channels 0 and 1. Other formats of frames
// that hold compressed bytes are refused. Safe on several threads at once; the DV codecs are
// opened once and reused. 0 on success.
int32_t PW_Convert(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat, void* destination,
                   int64_t destinationRowBytes, PW_PixelFormat destinationFormat, uint32_t width, uint32_t height,
                   int32_t options);
// Widens 8-bit V,U,Y,A rows to 16-bit A,Y,U,V in place: each row must hold 8 x width bytes.
int32_t PW_Convert_VUYA_4444_8u_To_AYUV_4444_16u_InPlace(void* pixels, int64_t rowBytes, uint32_t width,
                                                          uint32_t height);
// Float V,U,Y,A with full-range signed chroma to float A,Y,U,V in video range with unsigned
// chroma. Source and destination may be the same rows.
int32_t PW_Convert_VUYA_4444_32f_Full_To_AYUV_4444_32f_Limited_Unsigned(const void* source, int64_t sourceRowBytes,
                                                                         void* destination,
                                                                         int64_t destinationRowBytes, uint32_t width,
                                                                         uint32_t height);

// The DV100 720p frame of one 59.94p or 50p picture, its DIF blocks numbered as channels
// `channelOffset` and `channelOffset` + 1 (0 or 2: consecutive frames of a 720p stream take
// turns; the channels decide where the frame's macroblocks lie). The source is any format
// PW_Convert encodes from, or a DV100 720p frame of the destination format: copied when it is
// in those channels already, else decoded and encoded again. `destinationFormat` is
// kPW_DV100_720_NTSC or kPW_DV100_720_PAL. 0 on success.
int32_t PW_CompressDV100720pWithChannelOffset(const void* source, int64_t sourceRowBytes, PW_PixelFormat sourceFormat,
                                              uint32_t width, uint32_t height, void* destination,
                                              int64_t destinationRowBytes, int32_t channelOffset,
                                              PW_PixelFormat destinationFormat, int32_t options);

// Merges two interlaced DV frames of `size` bytes each (the same DV format) field by field into
// `merged`: the first field in time (the lower field of a 525- or 625-line frame, the upper
// field of a 1080-line frame) from `previous`, the second from `current`. `merged` may be
// either input. 720p frames have no fields and are refused. 0 on success.
int32_t PW_MergeDV(const void* previous, const void* current, void* merged, uint32_t size, int32_t options);

// 16-bit samples of the host's 15-bit range (0 to 32768) widened to the full 16-bit range
// (0 to 65535) in place: four channels a pixel, `width` pixels a row.
int32_t PW_Convert_15u_To_16u_InPlace(void* pixels, int64_t rowBytes, uint32_t width, uint32_t height);
