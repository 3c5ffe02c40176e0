// Quillet: the maker's reference-counted video frames and frame buffer handles.
//
// A frame holds its pixels in image order, top row first, whatever the format's storage order
// in a file; callers that need bottom-up rows address them with a negative stride.
#pragma once

#include "qelcore/RefCounted.h"
#include "qelmediatypes/ColorSpace.h"
#include "qelmediatypes/PixelRatio.h"
#include "qelmediatypes/PixelFormat.h"

#include <cstdint>

namespace QL {

// The interfaces a frame may offer through IVideoFrame::QueryInterface.
enum class FrameInterface { MemoryAccess, PixelMemoryAccess2D };

class IVideoFrameMemoryAccess {
public:
    // The first byte of the pixels.
    virtual uint8_t* GetPixelAddress() const = 0;
    // Bytes from one row to the next; for a custom frame of opaque bytes, their byte size.
    virtual int64_t GetRowBytes() const = 0;

protected:
    virtual ~IVideoFrameMemoryAccess() = default;
};

// Offered by frames whose pixels are rows of one plane (or the first plane).
class IVideoFrame2DPixelMemoryAccess {
public:
    virtual int64_t GetRowBytes() const = 0;

protected:
    virtual ~IVideoFrame2DPixelMemoryAccess() = default;
};

}  // namespace QL

namespace GV {

class IVideoFrame : public virtual qelcore::utility::RefCountedInterface {
public:
    virtual qelmediatypes::PixelFormat GetPixelFormat() const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const = 0;
    virtual qelmediatypes::color::ColorSpace GetColorSpace() const = 0;
    // The interface, or null when the frame does not offer it.
    virtual void* QueryInterface(QL::FrameInterface which) const = 0;

protected:
    ~IVideoFrame() override = default;
};

using IVideoFrameRef = qelcore::utility::RefPtr<IVideoFrame>;

}  // namespace GV

namespace QL {

inline IVideoFrameMemoryAccess* GetMemoryAccess(const GV::IVideoFrameRef& frame) {
    return frame ? static_cast<IVideoFrameMemoryAccess*>(frame->QueryInterface(FrameInterface::MemoryAccess))
                 : nullptr;
}
inline IVideoFrame2DPixelMemoryAccess* Get2DPixelMemoryAccess(const GV::IVideoFrameRef& frame) {
    return frame ? static_cast<IVideoFrame2DPixelMemoryAccess*>(
                       frame->QueryInterface(FrameInterface::PixelMemoryAccess2D))
                 : nullptr;
}

// The result of a frame maker whose frame's memory could not be had.
inline constexpr int32_t kFrameNoMemory = -4;

// Makes a frame with its own pixel memory (zeroed): an uncompressed format, or a DV format, whose
// frame holds the DV bytes (its memory reports their size as its row bytes, with no 2D access). The last two
// flags are accepted for the callers' sake. Negative, `out` empty, when the format or the size
// cannot be made.
int32_t CreateVideoFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                         uint32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect,
                         const qelmediatypes::color::ColorSpace& colorSpace, bool, bool);
// As CreateVideoFrame, but the pixels are left unset (the memory may hold an earlier frame's
// pixels): for callers that write every byte of them before anyone reads them.
int32_t CreateVideoFrameForOverwrite(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                                     uint32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect,
                                     const qelmediatypes::color::ColorSpace& colorSpace);
// Makes a frame that holds `byteSize` opaque bytes (compressed frames).
int32_t CreateCustomVideoFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                               uint32_t height, uint64_t byteSize, const qelmediatypes::PixelAspectRatio& pixelAspect,
                               const qelmediatypes::color::ColorSpace& colorSpace);

// The frame a frame buffer handle stands for, sharing its pixels: it stays valid after the
// handle is disposed. Empty for an empty handle or one that is not live.
GV::IVideoFrameRef GetVideoFrameFromVixel(void* frameBuffer);
// A new frame buffer handle for a frame; null for an empty frame. The handle is disposed
// through the host's frame-buffer suite.
void* NewVixelFromVideoFrame(const GV::IVideoFrameRef& frame);

struct VideoFrameManipulators {
    // Converts the source's pixels into the destination's format; both frames have the same
    // size. Uncompressed and DV formats (DV through encoding or decoding). Negative on failure.
    static int32_t CopyFrame(const GV::IVideoFrameRef& source, const GV::IVideoFrameRef& destination,
                             int32_t renderQuality, const qelmediatypes::color::ColorManagementSettings& settings);
};

}  // namespace QL
