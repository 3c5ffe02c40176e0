/*
 * Copies one video frame into another of the same size, converting the pixels where the formats
 * differ. CopyFrame first has GetFrameLayout accept both frames, then takes one of three paths: a
 * plain memory copy for equal formats, a single PW_Convert call for two non-planar ones, or a
 * detour through packed 4:4:4 rows when either side is 4:2:0. The planar helpers here do the 4:2:0
 * steps of that detour and leave matrix changes to PW_Convert. Nothing is kept between calls.
 */
#include "FrameLayout.h"
#include "Quillet/VideoFrame.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QL {

namespace {

constexpr uint32_t kLargestSide = 1u << 16;

// The 8-bit 4:4:4 Y'CbCr format a 4:2:0 frame is expanded to and reduced from, by matrix.
PW_PixelFormat FullChromaFormat(PW_PixelFormat planar) {
    return planar == kPW_YUV_420_8u_709 ? kPW_VUYX_4444_8u_709 : kPW_VUYX_4444_8u_601;
}

bool IsPlanar(PW_PixelFormat f) { return f == kPW_YUV_420_8u_601 || f == kPW_YUV_420_8u_709; }

struct Planes {
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
    int64_t yRowBytes, cRowBytes;
};

// The planes lie back to back as Y, Cb, Cr, and odd sizes round the chroma up. The chroma stride
// comes from the width, not from rowBytes. With 5 x 3 pixels and rowBytes 5, Cb starts at 15 and
// Cr at 21, and the end at 27 equals GetFrameLayout's byteSize.
Planes PlanesOf(uint8_t* base, int64_t rowBytes, uint32_t width, uint32_t height) {
    const int64_t cRowBytes = (width + 1) / 2;
    uint8_t* cb = base + rowBytes * height;
    return {base, cb, cb + cRowBytes * ((height + 1) / 2), rowBytes, cRowBytes};
}

// V,U,Y,X rows (two at a time) into 4:2:0 planes: each chroma sample the mean of its 2 x 2.
void ReduceToPlanar(const uint8_t* vuyx, int64_t vuyxRowBytes, uint32_t width, uint32_t height, const Planes& p) {
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = vuyx + int64_t(y) * vuyxRowBytes;
        uint8_t* luma = p.y + int64_t(y) * p.yRowBytes;
        for (uint32_t x = 0; x < width; ++x) luma[x] = row[4 * x + 2];
        // Odd rows give luma alone; their chroma was already averaged in with the even row above.
        if (y % 2) continue;
        // The last row of an odd height has none below it, so it is paired with itself rather than
        // read past the buffer. x1 does the same for the last column of an odd width.
        const uint8_t* next = y + 1 < height ? row + vuyxRowBytes : row;
        uint8_t* cb = p.cb + int64_t(y / 2) * p.cRowBytes;
        uint8_t* cr = p.cr + int64_t(y / 2) * p.cRowBytes;
        for (uint32_t x = 0; x < width; x += 2) {
            const uint32_t x1 = std::min(x + 1, width - 1);
            auto mean = [&](int c) {
                // Adding 2 rounds to nearest: 10, 10, 11, 11 gives 44 / 4 = 11. Four samples of
                // 255 still give 255.
                return uint8_t((row[4 * x + c] + row[4 * x1 + c] + next[4 * x + c] + next[4 * x1 + c] + 2) / 4);
            };
            cb[x / 2] = mean(1);
            cr[x / 2] = mean(0);
        }
    }
}

// Repeats each chroma sample over its 2 x 2 pixels without interpolation, so ReduceToPlanar would
// get the same value back from the four equal copies.
void ExpandFromPlanar(const Planes& p, uint32_t width, uint32_t height, uint8_t* vuyx, int64_t vuyxRowBytes) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = vuyx + int64_t(y) * vuyxRowBytes;
        const uint8_t* luma = p.y + int64_t(y) * p.yRowBytes;
        const uint8_t* cb = p.cb + int64_t(y / 2) * p.cRowBytes;
        const uint8_t* cr = p.cr + int64_t(y / 2) * p.cRowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            row[4 * x] = cr[x / 2];
            row[4 * x + 1] = cb[x / 2];
            row[4 * x + 2] = luma[x];
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace

// A rejected size leaves `layout` untouched, while a rejected format leaves it reset.
bool GetFrameLayout(const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height, FrameLayout& layout) {
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return false;
    // Widened before multiplying: 65536 x 65536 passes the check above but would wrap to 0 in 32
    // bits.
    const uint64_t w = width, h = height;
    layout = {};
    switch (PW_QELPixelFormatToPWPixelFormat(format)) {
    case kPW_UYVY_422_8u_601:
    case kPW_UYVY_422_8u_709:
        // Two pixels share 4 bytes, so an odd width pays for a whole pair: 5 pixels take 12 bytes.
        layout.rowBytes = int64_t((w + 1) / 2 * 4);
        break;
    case kPW_V210_422_10u_601:
    case kPW_V210_422_10u_709:
        // Rows grow in steps of 48 pixels and 128 bytes: 1280 pixels round up to 27 steps, 3456
        // bytes.
        layout.rowBytes = int64_t((w + 47) / 48 * 128);
        break;
    case kPW_BGRA_4444_8u:
    case kPW_ARGB_4444_8u:
    case kPW_VUYA_4444_8u_601:
    case kPW_VUYA_4444_8u_709:
    case kPW_VUYX_4444_8u_601:
    case kPW_VUYX_4444_8u_709:
        layout.rowBytes = int64_t(4 * w);
        break;
    case kPW_ARGB_4444_16u:
        layout.rowBytes = int64_t(8 * w);
        break;
    case kPW_BGRA_4444_32f:
    case kPW_VUYA_4444_32f_601:
    case kPW_VUYA_4444_32f_709:
    case kPW_VUYX_4444_32f_601:
    case kPW_VUYX_4444_32f_709:
        layout.rowBytes = int64_t(16 * w);
        break;
    case kPW_YUV_420_8u_601:
    case kPW_YUV_420_8u_709:
        layout.rowBytes = int64_t(w);
        layout.planar = true;
        layout.byteSize = w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
        return true;
    default: {
        // A DV frame: the bytes of one DV frame, at its format's picture size only.
        uint32_t dvWidth = 0, dvHeight = 0;
        const uint32_t dvBytes = PW_GetDVFrameSize(PW_QELPixelFormatToPWPixelFormat(format), &dvWidth, &dvHeight);
        if (dvBytes == 0 || width != dvWidth || height != dvHeight) return false;
        // rowBytes holds the whole frame here, so this case must return before the multiplication
        // by height below.
        layout = {int64_t(dvBytes), dvBytes, false, false};
        return true;
    }
    }
    layout.byteSize = uint64_t(layout.rowBytes) * h;
    return true;
}

// Returns 0 on success, -1 without pixel memory on both sides, -2 when the sizes differ (nothing
// is scaled), and -3 for a format without a layout or a reported conversion failure.
int32_t VideoFrameManipulators::CopyFrame(const GV::IVideoFrameRef& source, const GV::IVideoFrameRef& destination,
                                          int32_t renderQuality, const qelmediatypes::color::ColorManagementSettings&) {
    IVideoFrameMemoryAccess* from = GetMemoryAccess(source);
    IVideoFrameMemoryAccess* to = GetMemoryAccess(destination);
    if (!from || !to || !from->GetPixelAddress() || !to->GetPixelAddress()) return -1;
    const uint32_t width = source->GetWidth(), height = source->GetHeight();
    if (destination->GetWidth() != width || destination->GetHeight() != height) return -2;
    const PW_PixelFormat fromFormat = PW_QELPixelFormatToPWPixelFormat(source->GetPixelFormat());
    const PW_PixelFormat toFormat = PW_QELPixelFormatToPWPixelFormat(destination->GetPixelFormat());
    FrameLayout fromLayout, toLayout;
    if (!GetFrameLayout(source->GetPixelFormat(), width, height, fromLayout) ||
        !GetFrameLayout(destination->GetPixelFormat(), width, height, toLayout))
        return -3;  // compressed or GPU frames

    uint8_t* const src = from->GetPixelAddress();
    uint8_t* const dst = to->GetPixelAddress();
    const int64_t srcRowBytes = from->GetRowBytes(), dstRowBytes = to->GetRowBytes();
    if (fromFormat == toFormat) {
        if (fromLayout.planar || !fromLayout.rows) {
            std::memcpy(dst, src, fromLayout.byteSize);
            return 0;
        }
        // Strides may differ in padding; the smaller one keeps the copy within both rows.
        const size_t rowSize = size_t(std::min(srcRowBytes, dstRowBytes));
        for (uint32_t y = 0; y < height; ++y) std::memcpy(dst + y * dstRowBytes, src + y * srcRowBytes, rowSize);
        return 0;
    }

    if (!IsPlanar(fromFormat) && !IsPlanar(toFormat))
        return PW_Convert(src, srcRowBytes, fromFormat, dst, dstRowBytes, toFormat, width, height, renderQuality) == 0
                   ? 0
                   : -3;

    // 4:2:0 on either side goes through 8-bit 4:4:4 rows.
    const PW_PixelFormat full = FullChromaFormat(IsPlanar(fromFormat) ? fromFormat : toFormat);
    const int64_t fullRowBytes = 4 * int64_t(width);
    std::vector<uint8_t> rows(size_t(fullRowBytes) * height);
    if (IsPlanar(fromFormat)) {
        ExpandFromPlanar(PlanesOf(src, srcRowBytes, width, height), width, height, rows.data(), fullRowBytes);
    } else if (PW_Convert(src, srcRowBytes, fromFormat, rows.data(), fullRowBytes, full, width, height,
                          renderQuality) != 0) {
        return -3;
    }
    if (IsPlanar(toFormat)) {
        // A non-planar source needs no such step, since `full` was then chosen by the
        // destination's matrix.
        if (IsPlanar(fromFormat) && fromFormat != toFormat) {
            // Between the two 4:2:0 matrices: convert the expanded rows, then reduce them.
            std::vector<uint8_t> other(rows.size());
            PW_Convert(rows.data(), fullRowBytes, full, other.data(), fullRowBytes, FullChromaFormat(toFormat), width,
                       height, renderQuality);
            rows.swap(other);
        }
        ReduceToPlanar(rows.data(), fullRowBytes, width, height, PlanesOf(dst, dstRowBytes, width, height));
        return 0;
    }
    // Reached with a planar source and a non-planar destination; `full` names the source's matrix,
    // so PW_Convert knows what the rows hold.
    return PW_Convert(rows.data(), fullRowBytes, full, dst, dstRowBytes, toFormat, width, height, renderQuality) == 0
               ? 0
               : -3;
}

}  // namespace QL
