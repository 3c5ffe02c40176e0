// The host's sequence renderer: a pool of render threads that renders requested frames with a
// test pattern and delivers them, out of order, through the export's completion callback.
// Also the ledger of the frame buffers the host hands out.
#pragma once

#include "Quillet/VideoFrame.h"
#include "sdk/SequenceRenderSuite.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace hostsim {

// The frame buffers handed to the plug-in, counted so that tests can prove each is disposed
// exactly once.
class FrameBufferLedger {
public:
    FrameBufferLedger() = default;
    FrameBufferLedger(const FrameBufferLedger&) = delete;
    FrameBufferLedger& operator=(const FrameBufferLedger&) = delete;
    // Disposes what the plug-in never did: the host cleans up after an export that is gone.
    ~FrameBufferLedger();

    // A new handle for a frame, counted as handed out.
    void* Issue(const GV::IVideoFrameRef& frame);
    // The frame-buffer suite's dispose: the host's own handles and the plug-in's. A handle that
    // is not live is counted as a bad dispose and touched no further.
    zpResult Dispose(void* frameBuffer);

    size_t Issued() const;
    size_t Disposed() const;      // of the handed-out ones
    size_t Outstanding() const;   // handed out, not disposed
    size_t BadDisposes() const;   // disposed twice, or never made

private:
    mutable std::mutex mMutex;
    std::unordered_set<void*> mLive;
    size_t mIssued = 0, mDisposed = 0, mBad = 0;
};

// The host's own work, added up over the render threads of every renderer that shares it.
struct RenderStats {
    std::atomic<int64_t> renderNanoseconds{0};  // drawing the pattern and converting it
    std::atomic<int64_t> copyNanoseconds{0};    // copying cached frames into fresh ones
    std::atomic<int64_t> rendered{0};           // frames drawn
    std::atomic<int64_t> copied{0};             // frames served as copies from the cache
};

// What the host could not render, for the user: the first frame of a source movie it could not
// decode, and whether a frame's memory could not be had. Render threads fill it.
struct RenderFaults {
    void Undecodable(const std::string& movie, int32_t frame);
    void NoMemory(uint32_t width, uint32_t height);
    // The fault in one line; empty when there was none.
    std::string Text() const;

private:
    mutable std::mutex mMutex;
    std::string mMovie;
    int32_t mFrame = -1;
    uint32_t mWidth = 0, mHeight = 0;  // of a frame whose memory could not be had
};

// What the renderer does, frame by frame. Frame indices count frames of the renderer's frame
// duration from time 0.
struct RenderScript {
    int32_t threads = 0;  // 0: the machine's cores
    // Deliver on the requesting thread, inside the request call.
    bool deliverInsideRequest = false;
    // Serve the newest request first, which hands frames back out of order.
    bool newestFirst = false;
    // Render time by frame index (simulated with a sleep on the render thread).
    std::map<int32_t, std::chrono::microseconds> renderTime;
    // Delivered status by frame index; from `endsAt` on, frames get kZpResultSequenceEndsEarly.
    std::map<int32_t, int32_t> status;
    int32_t endsAt = -1;
    // Runs of identical frames: first index and length. The repeat-count query and the return
    // record both answer the frames left in the run.
    std::map<int32_t, int32_t> runs;
    // A return record that disagrees with the query: repeat count by frame index.
    std::map<int32_t, int32_t> deliveredRepeat;
    // Delivered with status 0 and no frame buffer.
    std::set<int32_t> empty;
    // Request and repeat-query results by frame index.
    std::map<int32_t, zpResult> refuse;
    std::map<int32_t, zpResult> repeatQueryFails;
    // The first `together` deliveries wait for one another, so that their callbacks run at the
    // same moment on different threads.
    int32_t together = 0;
    // Keep requests queued until Renderer::Resume.
    bool held = false;
    // A frame cache, as a host keeps one: above 0, frame i shows the pattern of frame
    // i % frameCache, drawn once per pixel format and frame size, and every delivery is a fresh
    // copy of the cached frame. 0 draws every frame.
    int32_t frameCache = 0;
    // Noise on the pattern, as a camera's grain: 0 (none) to 255, different in every frame, so
    // that inter-frame encoders have detail to spend their bits on.
    int32_t grain = 0;
    // Where the render and copy times go, when set.
    std::shared_ptr<RenderStats> stats;
    // The colour space the frames are rendered in (the default space: all zeros).
    qelmediatypes::color::ColorSpace colorSpace;
    // Where what could not be rendered is told; every copy of the script tells the same one.
    std::shared_ptr<RenderFaults> faults = std::make_shared<RenderFaults>();
    // Renders frame `index` in place of the test pattern, when set (the sequence's source
    // movies); an empty frame is delivered as no frame buffer.
    std::function<GV::IVideoFrameRef(int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width,
                                     uint32_t height, const qelmediatypes::PixelAspectRatio& aspect)>
        source;
};

// One accepted request as the host received it.
struct RenderRequest {
    ColorManagedFrameRenderRequestRecord record{};  // the plain record fills the first 48 bytes; first, so aligned
    int64_t frameTime = 0;
    int32_t index = 0;
    bool colorManaged = false;
    std::vector<uint32_t> pixelFormats;             // copied from the record's list
    int32_t kind = 0;
    uint64_t context = 0;
    std::thread::id thread;
};

class Renderer {
public:
    // The result of a request for a pixel format the renderer cannot make.
    static constexpr zpResult kUnsupportedFormat = kZpResultUnsupported;

    Renderer(uint32_t id, int64_t frameDuration, RenderScript script, FrameBufferLedger& ledger);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    uint32_t ID() const { return mID; }
    void SetCallback(zpAsyncRenderCompletionProc proc, uint64_t context);
    zpResult Request(int64_t frameTime, const FrameRenderRequestRecord& record,
                     const ColorManagedFrameRenderRequestRecord* colorManaged, int32_t kind, uint64_t context);
    zpResult QueryRepeatCount(int64_t frameTime, int32_t* count) const;
    // Cancels what is still queued and waits for the callbacks in progress: no callback
    // arrives after it returns. Not from a render thread.
    void Release();
    // Lets held requests go.
    void Resume();
    // Waits until nothing is queued or being delivered, or the time passes; true when idle.
    bool WaitUntilIdle(std::chrono::milliseconds limit);

    std::vector<RenderRequest> Requests() const;
    size_t Delivered() const;   // callbacks that returned
    size_t Cancelled() const;   // requests dropped at release
    // Frame indices in the order their callbacks began.
    std::vector<int32_t> DeliveryOrder() const;
    // The most requests accepted at once and not yet handed to the callback.
    size_t MostOutstanding() const;
    bool Released() const;

    // The test pattern of frame `index`: a moving bar and the frame number, in `format`, with
    // `grain` (0 to 255) of noise that changes every frame, in `colorSpace`. Empty when Quillet
    // cannot make the format.
    static GV::IVideoFrameRef RenderPattern(int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width,
                                            uint32_t height, const qelmediatypes::PixelAspectRatio& aspect,
                                            int32_t grain = 0, const qelmediatypes::color::ColorSpace& colorSpace = {},
                                            bool* noMemory = nullptr);

private:
    struct Job {
        int64_t frameTime;
        int32_t index;
        qelmediatypes::PixelFormat format;
        uint32_t width, height;
        qelmediatypes::PixelAspectRatio aspect;
        uint64_t context;
    };

    // A cached frame: drawn by the first thread that needs it.
    struct CachedFrame {
        std::once_flag drawn;
        GV::IVideoFrameRef frame;
    };
    using CacheKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t>;

    int32_t RepeatAt(int32_t index) const;
    // The frame a delivery carries: drawn, or copied from the cache.
    GV::IVideoFrameRef MakeFrame(const Job& job);
    void Deliver(const Job& job);
    void WorkerLoop();
    void Finished();

    const uint32_t mID;
    const int64_t mFrameDuration;
    const RenderScript mScript;
    FrameBufferLedger& mLedger;

    mutable std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mIdle;
    std::condition_variable mTogether;
    zpAsyncRenderCompletionProc mProc = nullptr;
    uint64_t mContext = 0;
    std::deque<Job> mQueue;
    std::vector<RenderRequest> mRequests;
    std::vector<int32_t> mDeliveryOrder;
    bool mHeld = false;
    bool mStopping = false;
    bool mReleased = false;
    int32_t mArrived = 0;  // deliveries waiting to go together
    size_t mRunning = 0;
    size_t mOutstanding = 0, mMostOutstanding = 0;
    size_t mDelivered = 0, mCancelled = 0;
    std::mutex mCacheMutex;
    std::map<CacheKey, std::shared_ptr<CachedFrame>> mCache;
    std::vector<std::thread> mThreads;
};

}  // namespace hostsim
