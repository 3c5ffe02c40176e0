// Rows of the host's input formats, written into the encoder's picture planes.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace Pallant::detail {

enum class InputLayout {
    UYVY8,    // 'uyvy', 'uyv7': Cb Y0 Cr Y1, 8 bits each
    V210,     // 'v210', 'v211': six pixels in four little-endian 32-bit words of 10-bit samples
    ARGB8,    // 'argb': A R G B, 8 bits each
    BGRA8,    // 'bgra': B G R A, 8 bits each
    ARGB16,   // 'Argb': A R G B, 16 bits each, 0 to 32768
    AYUV16,   // ProRes 4444 from an 8-bit VUYA-family format: A Y U V, 16 bits each (8-bit codes x 257)
    AYUV32f,  // ProRes 4444 from a float VUYA-family format: A Y U V floats, video range (code / 255)
};

// The fewest bytes a row of width pixels takes.
uint64_t MinRowBytes(InputLayout layout, uint32_t width);

// Whether rows of the layout can be written into pictures of the encoder format.
bool CanWrite(InputLayout layout, AVPixelFormat format);

// Writes picture row y (width pixels) from the row's bytes into the frame, whose format
// CanWrite accepts.
void WriteRow(InputLayout layout, const uint8_t* row, uint32_t width, uint32_t y, AVFrame* frame);

// Writes two picture rows y0 and y1 of UYVY8 or V210 (width pixels each) into the luma of a
// yuv420p or yuv420p10 frame, and their mean chroma into chroma row chromaRow.
void WriteRowPair420(InputLayout layout, const uint8_t* first, const uint8_t* second, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t chromaRow, AVFrame* frame);

}  // namespace Pallant::detail
