// The export's own compressors for Animation, DNxHD/DNxHR and ProRes output: one per export,
// made by the first frame that needs it, and used by the render threads one at a time under
// the codec's process-wide lock.
#pragma once

#include "Export/ExportTypes.h"
#include "Pallant/Compressor.h"
#include "qelcore/Threads.h"
#include "qelmediatypes/ColorSpace.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/PixelRatio.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Wrenfield {

class Wrenfield;

// An encoder made once per export for Animation, DNxHD/DNxHR and ProRes output, used by every
// render thread in turn under its codec's lock.
class IExternalCompressor {
public:
    // The first input format the codec lists, else the class's own default. Not used by the
    // export itself.
    virtual qelmediatypes::PixelFormat GetPixelFormat() const = 0;
    // Compresses one picture: `size` bytes from `source`, rows `rowBytes` apart (negative:
    // stored bottom-up). On success *output points at the codec's output, whose first word is
    // the address of the compressed bytes, and *outputSize is their size; both stay valid
    // until the next call. False when there is no codec or the codec fails.
    virtual bool Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                          uint32_t* outputSize) = 0;
    virtual ~IExternalCompressor() = default;
};

// The ProRes compression of one delivered frame (render threads); `out` is emptied first and
// stays empty on failure.
void MakeProResCompressedFrame(Wrenfield& exporter, GV::IVideoFrameRef& out, void* frameBuffer, int64_t frameTime);

// Each serialises the making of the export's compressor of its codec and every compression
// with it, up to the copy of the compressed bytes into their frame.
extern qelcore::threads::RecursiveMutex AnimationCompressorMutex;
extern qelcore::threads::RecursiveMutex DNxHDCompressorMutex;
extern qelcore::threads::RecursiveMutex ProResCompressorMutex;

// The codec shared by the three compressors. A compressor without a codec (none could be
// made) refuses every picture.
class ExternalCompressor : public IExternalCompressor {
public:
    qelmediatypes::PixelFormat GetPixelFormat() const override;
    bool Compress(const void* source, uint32_t size, int32_t rowBytes, void** output, uint32_t* outputSize) override;
    ~ExternalCompressor() override;

    ExternalCompressor(const ExternalCompressor&) = delete;
    ExternalCompressor& operator=(const ExternalCompressor&) = delete;

protected:
    ExternalCompressor(std::shared_ptr<Pallant::Compressor> codec, const qelmediatypes::PixelFormat& defaultFormat);
    // The given format, or for the empty format the codec's first input format (the class
    // default when there is none).
    qelmediatypes::PixelFormat InputFormatFor(const qelmediatypes::PixelFormat& given) const;
    // Initialises the codec, when there is one.
    void Initialize(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                    const qelmediatypes::PixelFormat& format, const Pallant::CodecParams& params);

    std::shared_ptr<Pallant::Compressor> mCodec;
    uint8_t mInitialized = 0;

private:
    qelmediatypes::PixelFormat mDefaultFormat;
};

// 'rle ' through the codec library's 'anim' compressor.
class AnimationCompressor final : public ExternalCompressor {
public:
    AnimationCompressor(uint32_t width, uint32_t height, uint8_t alpha, uint32_t count,
                        const qelmediatypes::PixelFormat& inputFormat);
};

// DNxHD/DNxHR; holds no codec when the codec library offers no 'dnhd' compression.
class DNxHDCompressor final : public ExternalCompressor {
public:
    DNxHDCompressor(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                    const qelmediatypes::PixelFormat& inputFormat, uint32_t compressionID, int32_t alphaType);
};

// ProRes of the export's code ('apco' to 'ap4x'). `targetFrameSize` receives the codec's
// typical frame size in bytes, 0 when it has none.
class ProResExternalCompressor final : public ExternalCompressor {
public:
    ProResExternalCompressor(uint32_t width, uint32_t height, uint8_t alpha, uint32_t count,
                             const qelmediatypes::PixelFormat& inputFormat, int32_t fieldType, uint32_t codecCode,
                             uint16_t primaries, uint16_t transfer, uint16_t matrix, uint32_t& targetFrameSize);
};

// The number of ProRes samples after which the video track's run is ended, for a typical
// frame size in bytes: runs stay below 4 MiB and 120 samples. 0: no periodic end.
uint64_t ProResFlushInterval(uint32_t targetFrameSize);

// The pixel format of a frame that holds one compressed DNxHD/DNxHR sample ('@Vdn'), whatever
// the DNx code.
const qelmediatypes::PixelFormat& DNxCompressedFrameFormat();

// Compressed frames carry no pixel aspect of their own; the movie's description has it.
inline constexpr qelmediatypes::PixelAspectRatio kUnknownPixelAspect{0, 1};
// The host's default colour space: Rec. 709.
inline constexpr qelmediatypes::color::ColorSpace kRec709ColorSpace{};

// Makes `out` a frame of opaque bytes holding a copy of `size` bytes; empty (and false) when
// it cannot be made or does not hold them.
bool CopyIntoCustomFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                         uint32_t height, const void* bytes, size_t size,
                         const qelmediatypes::PixelAspectRatio& pixelAspect,
                         const qelmediatypes::color::ColorSpace& colorSpace);

// What the host tells of a delivered frame buffer, and the frame it stands for.
struct DeliveredBuffer {
    qelmediatypes::PixelFormat format;
    const uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    GV::IVideoFrameRef frame;
};

// False when the host cannot tell, or the frame is smaller than the export's frames (its
// rows would be read past their end).
bool ReadDeliveredBuffer(const Wrenfield& exporter, void* frameBuffer, DeliveredBuffer& out);

// The pixel address and row bytes of a frame with rows.
bool FrameRows(const GV::IVideoFrameRef& frame, uint8_t*& pixels, int32_t& rowBytes);

// Converts the delivered pixels into a new frame of `format` at the export's size, written
// from its last row up when `bottomUp`. `source` and `rowBytes` then name the new frame's
// first row in memory.
bool ConvertIntoTemporary(const Wrenfield& exporter, const DeliveredBuffer& delivered,
                          const qelmediatypes::PixelFormat& format, const qelmediatypes::PixelAspectRatio& pixelAspect,
                          bool bottomUp, GV::IVideoFrameRef& temporary, const uint8_t*& source, int32_t& rowBytes);

// Prepares a delivered frame for the ProRes compressor: `source` and `rowBytes` are the
// buffer's own, or those of `temporary` when the frame had to be converted. False when the
// buffer cannot be read or the conversion cannot be made.
bool PreProcessProResFrame(Wrenfield& exporter, void* frameBuffer, const uint8_t*& source, int32_t& rowBytes,
                           GV::IVideoFrameRef& temporary, int32_t frameIndex);

}  // namespace Wrenfield
