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

// Converts w x h pixels. Row bytes may be negative (rows then run upwards in memory). Formats
// of frames that hold compressed bytes are copied only onto themselves. 0 on success.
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
