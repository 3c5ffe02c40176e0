/*
 * Creates reference-counted video frames over pixel memory and hands them out as IVideoFrameRef or
 * as opaque handles. The create functions settle the layout, then MakeFrame builds a Frame, whose
 * constructor acquires the pixels and whose destructor gives them back. A handle is a heap object
 * holding one reference and entered in a mutex-guarded registry; a pointer is cast to a handle
 * only after it was found there. Frames and handles are counted separately, because a frame can
 * outlive its handles and several handles can share one.
 */
#include "Quillet/VideoFrame.h"

#include "FrameLayout.h"
#include "PixelMemory.h"
#include "Quillet/Vixel.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_set>

namespace QL {

namespace {

std::atomic<size_t> sLiveFrames{0};

// A frame with its own pixel memory.
class Frame final : public GV::IVideoFrame, public IVideoFrameMemoryAccess, public IVideoFrame2DPixelMemoryAccess {
public:
    // The pixels are acquired last in the initializer list. If that throws, neither the body nor
    // the destructor runs, so the live count stays right.
    Frame(const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height, int64_t rowBytes,
          uint64_t byteSize, bool rows, const qelmediatypes::PixelAspectRatio& pixelAspect,
          const qelmediatypes::color::ColorSpace& colorSpace, bool zeroed, bool keepable)
        : mFormat(format), mWidth(width), mHeight(height), mRowBytes(rowBytes), mByteSize(byteSize),
          mKeepable(keepable), mRows(rows), mPixelAspect(pixelAspect), mColorSpace(colorSpace),
          mPixels(detail::AcquirePixelMemory(byteSize, zeroed, keepable)) {
        sLiveFrames.fetch_add(1, std::memory_order_relaxed);
    }

    void AddRefCount() const override { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Acquire-release order makes other threads' writes to the frame visible to the thread that
    // drops the last reference, before it deletes.
    void ReleaseRefCount() const override {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    qelmediatypes::PixelFormat GetPixelFormat() const override { return mFormat; }
    uint32_t GetWidth() const override { return mWidth; }
    uint32_t GetHeight() const override { return mHeight; }
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const override { return mPixelAspect; }
    qelmediatypes::color::ColorSpace GetColorSpace() const override { return mColorSpace; }
    void* QueryInterface(FrameInterface which) const override {
        auto* self = const_cast<Frame*>(this);
        switch (which) {
        case FrameInterface::MemoryAccess:
            // void* loses the type and each interface is a separate base, so the cast must be to
            // exactly the interface asked for, and the caller must cast back to that same one. No
            // reference is added.
            return static_cast<IVideoFrameMemoryAccess*>(self);
        case FrameInterface::PixelMemoryAccess2D:
            return mRows ? static_cast<IVideoFrame2DPixelMemoryAccess*>(self) : nullptr;
        }
        return nullptr;
    }

    uint8_t* GetPixelAddress() const override { return mPixels; }
    int64_t GetRowBytes() const override { return mRowBytes; }

private:
    ~Frame() override {
        // Size and keepable must be the values the constructor passed; as const members they
        // cannot drift.
        detail::ReleasePixelMemory(mPixels, mByteSize, mKeepable);
        sLiveFrames.fetch_sub(1, std::memory_order_relaxed);
    }

    // Starts at zero: the first reference brings it to one, so a new Frame must go straight into
    // an IVideoFrameRef, as in MakeFrame.
    mutable std::atomic<int32_t> mRefCount{0};
    const qelmediatypes::PixelFormat mFormat;
    const uint32_t mWidth, mHeight;
    const int64_t mRowBytes;
    const uint64_t mByteSize;
    const bool mKeepable;  // pictures, whose sizes recur
    const bool mRows;  // opaque bytes have no rows
    const qelmediatypes::PixelAspectRatio mPixelAspect;
    const qelmediatypes::color::ColorSpace mColorSpace;
    uint8_t* const mPixels;
};

// A frame buffer handle: a reference to its frame.
struct Vixel {
    GV::IVideoFrameRef frame;
};

// The live handles; a handle is checked here before it is used, so a stale or repeated
// dispose touches nothing.
struct VixelRegistry {
    std::mutex mutex;
    std::unordered_set<const void*> live;
};

VixelRegistry& Registry() {
    static VixelRegistry* r = new VixelRegistry;  // outlives every static object
    return *r;
}

int32_t MakeFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width, uint32_t height,
                  const FrameLayout& layout, const qelmediatypes::PixelAspectRatio& pixelAspect,
                  const qelmediatypes::color::ColorSpace& colorSpace, bool zeroed, bool keepable) {
    try {
        out = GV::IVideoFrameRef(new Frame(format, width, height, layout.rowBytes, layout.byteSize, layout.rows,
                                           pixelAspect, colorSpace, zeroed, keepable));
    } catch (const std::bad_alloc&) {
        return kFrameNoMemory;
    }
    return 0;
}

}  // namespace

int32_t CreateVideoFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                         uint32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect,
                         const qelmediatypes::color::ColorSpace& colorSpace, bool, bool) {
    // Reset first, so a refused format leaves no earlier frame in out. If this was the old frame's
    // last reference, its block also goes idle in time for a new frame of the same size to reuse
    // it.
    out.Reset();
    FrameLayout layout;
    if (!GetFrameLayout(format, width, height, layout)) return -1;
    return MakeFrame(out, format, width, height, layout, pixelAspect, colorSpace, true, true);
}

// Differs from CreateVideoFrame in that the pixels are not cleared and may show an earlier
// picture, so the caller must write every byte that will be read.
int32_t CreateVideoFrameForOverwrite(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                                     uint32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect,
                                     const qelmediatypes::color::ColorSpace& colorSpace) {
    out.Reset();
    FrameLayout layout;
    if (!GetFrameLayout(format, width, height, layout)) return -1;
    return MakeFrame(out, format, width, height, layout, pixelAspect, colorSpace, false, true);
}

int32_t CreateCustomVideoFrame(GV::IVideoFrameRef& out, const qelmediatypes::PixelFormat& format, uint32_t width,
                               uint32_t height, uint64_t byteSize, const qelmediatypes::PixelAspectRatio& pixelAspect,
                               const qelmediatypes::color::ColorSpace& colorSpace) {
    out.Reset();
    if (byteSize == 0 || byteSize > uint64_t(std::numeric_limits<int64_t>::max())) return -1;
    // Opaque bytes count as one row of byteSize bytes; with rows false, QueryInterface gives no 2D
    // access. rowBytes is signed, hence the int64_t limit above.
    const FrameLayout layout{int64_t(byteSize), byteSize, false, false};
    return MakeFrame(out, format, width, height, layout, pixelAspect, colorSpace, true, false);
}

GV::IVideoFrameRef GetVideoFrameFromVixel(void* frameBuffer) {
    if (!frameBuffer) return {};
    VixelRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    if (!r.live.count(frameBuffer)) return {};
    // The reference is copied under the lock; otherwise a DisposeVixel on another thread could
    // delete the handle between the check and the copy.
    return static_cast<Vixel*>(frameBuffer)->frame;
}

void* NewVixelFromVideoFrame(const GV::IVideoFrameRef& frame) {
    if (!frame) return nullptr;
    // Each call makes a new handle, even for the same frame, and each needs its own DisposeVixel.
    auto* vixel = new Vixel{frame};
    VixelRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    r.live.insert(vixel);
    return vixel;
}

bool DisposeVixel(void* frameBuffer) {
    if (!frameBuffer) return false;
    VixelRegistry& r = Registry();
    {
        std::lock_guard lock(r.mutex);
        // The erase decides who deletes: of two threads disposing the same handle, one gets 1 and
        // goes on, the other gets 0 and returns false. Deleting after the unlock keeps the
        // registry free while a last reference gives back its pixels.
        if (r.live.erase(frameBuffer) == 0) return false;
    }
    delete static_cast<Vixel*>(frameBuffer);
    return true;
}

// The answer holds only while the lock is held; to use the frame, call GetVideoFrameFromVixel and
// test its result.
bool IsLiveVixel(void* frameBuffer) {
    VixelRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    return frameBuffer && r.live.count(frameBuffer) != 0;
}

qelmediatypes::PixelFormat GetVixelPixelFormat(void* frameBuffer) {
    const GV::IVideoFrameRef frame = GetVideoFrameFromVixel(frameBuffer);
    return frame ? frame->GetPixelFormat() : qelmediatypes::kPixelFormatPair_Invalid;
}

size_t testing::LiveVixelCount() {
    VixelRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.live.size();
}

size_t testing::LiveVideoFrameCount() { return sLiveFrames.load(std::memory_order_relaxed); }

}  // namespace QL
