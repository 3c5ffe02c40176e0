// A frame compressor of the codec library: one codec, initialised once for one frame size and
// input format, that turns each picture into one complete, independently decodable frame.
#pragma once

#include "qelmediatypes/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pallant {

// Codec parameter bytes for Compressor::Initialize; only the codec library reads them
// (MakeDNxHDCodecParams, MakeProResCompressorParams; Animation takes none).
using CodecParams = std::vector<uint8_t>;

// Results of the compressor operations.
enum CompressorResult : int32_t {
    kCompressorOK = 0,
    kCompressorErrNotInitialized = -1,    // Compress before Initialize, or after End
    kCompressorErrAlreadyInitialized = -2,
    kCompressorErrInvalidArgument = -3,   // null pointers, row bytes or size too small, count
    kCompressorErrUnsupportedFormat = -4, // an input format the codec does not take
    kCompressorErrUnsupportedSize = -5,   // a frame size the codec (or compression) does not take
    kCompressorErrBadParams = -6,         // parameter bytes of another codec, or none where needed
    kCompressorErrUnsupportedAlpha = -7,  // DNxHD/DNxHR with compressed alpha
    kCompressorErrCodec = -8,             // the encoder refused to open or to compress
};

// What one Compress call produced. Its first member is the address of the compressed bytes;
// they belong to the compressor and stay valid until its next Compress or End call.
struct CompressedOutput {
    const void* data = nullptr;
    uint32_t size = 0;
};
static_assert(offsetof(CompressedOutput, data) == 0);

// One compressor. Calls on one compressor must not overlap (each takes the compressor's own
// lock, so overlapping calls wait; but the bytes of one call are only valid until the next).
// Inside one call the work is spread over the machine's cores: ProRes and Animation encode
// bands of whole macroblock rows on encoders and worker threads of their own, made once per
// compressor, and join them into the frame one encoder of the whole picture makes; DNx uses
// the encoder's slice threads.
class Compressor {
public:
    // Slot 0: the input pixel formats Initialize takes, the preferred one first.
    virtual std::vector<qelmediatypes::PixelFormat> GetSupportedInputFormats() const = 0;
    // Slot 1: the codec type it was made for ('anim', 'dnhd', 'apcn', ...).
    virtual uint32_t GetCodecType() const = 0;
    // Slot 2: Initialize succeeded and End has not been called.
    virtual bool IsInitialized() const = 0;
    // Slot 3: the input format given to Initialize (('badf', 0x78000) before).
    virtual qelmediatypes::PixelFormat GetInputFormat() const = 0;

    // Slot 4: prepares the codec for frames of width x height in the input format.
    // flag: alpha wanted (Animation: 32-bit ARGB output instead of 24-bit RGB; ProRes 4444:
    // an alpha channel when the input format has one; ignored by DNx). count must be 1 (one
    // picture per Compress call). params: the codec's parameter bytes.
    virtual int32_t Initialize(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                               const qelmediatypes::PixelFormat& inputFormat, const CodecParams& params) = 0;

    // Slot 5: compresses one picture into one complete frame.
    // Rows: a negative rowBytes means the rows are stored bottom-up and source is the top row
    // (the last in memory); row y (0 = top) starts at source + y x rowBytes. A positive
    // rowBytes means source is the first row in memory, stored in the input format's own
    // order, which is top row first except for Animation and ProRes in the formats the host
    // stores from the last row up ('argb', 'bgra', the VUYA family): those are stored bottom
    // row first, as the exporter writes them from its last row up. DNxHD/DNxHR reads positive
    // rows top row first in every format. size counts the bytes from the lowest row in memory
    // and must cover every row.
    // The input format's own row layout applies; for ProRes 4444 the 8-bit VUYA-family formats
    // carry 16-bit A,Y,U,V rows (8 bytes a pixel) and the float VUYA-family formats float
    // A,Y,U,V rows in video range with unsigned chroma (16 bytes a pixel), as the exporter's
    // conversion for this compressor writes them.
    // On success *output points at a CompressedOutput and *outputSize is its size; on any
    // failure they are null and 0.
    virtual int32_t Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                             uint32_t* outputSize) = 0;

    // Slot 6: releases the encoder; the compressor can be initialised again. Always 0.
    virtual int32_t End() = 0;

    virtual ~Compressor() = default;
};

}  // namespace Pallant
