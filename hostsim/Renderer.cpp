/*
 * Plays the host's asynchronous frame renderer. Request checks and logs a request, then queues it
 * for the worker threads or, if the script says so, delivers it on the caller's thread. Deliver
 * applies the scripted delay, status and repeat count, gets a frame from MakeFrame, turns it into
 * a handle through the ledger and passes it to the callback. mMutex guards the queue, counters and
 * logs, and mCacheMutex the cache's map; neither is held while a frame is drawn or the callback
 * runs. mScript is read without a lock, so it must not change once the threads run.
 */
#include "Renderer.h"

#include "Pixwold/Pixwold.h"
#include "Quillet/Vixel.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace hostsim {

// Handles that were not given back are released here, so they do not outlive the ledger.
FrameBufferLedger::~FrameBufferLedger() {
    for (void* handle : mLive) QL::DisposeVixel(handle);
}

// Only handles that were really made are counted; on failure the caller gets null and the counts
// stay as they were.
void* FrameBufferLedger::Issue(const GV::IVideoFrameRef& frame) {
    void* handle = QL::NewVixelFromVideoFrame(frame);
    if (!handle) return nullptr;
    std::lock_guard lock(mMutex);
    mLive.insert(handle);
    ++mIssued;
    return handle;
}

zpResult FrameBufferLedger::Dispose(void* frameBuffer) {
    if (!frameBuffer) return kZpResultError;
    bool ours = false;
    {
        std::lock_guard lock(mMutex);
        // Taken out of the set before it is disposed of: afterwards the same address may belong to
        // a new handle that Issue has just inserted, and a late erase would drop that one.
        ours = mLive.erase(frameBuffer) != 0;
        if (ours) ++mDisposed;
    }
    // A handle that did not come from Issue can still be disposed of with success, but does not
    // count in mDisposed. A handle that QL refuses counts as a bad dispose.
    if (QL::DisposeVixel(frameBuffer)) return kZpResultSuccess;
    std::lock_guard lock(mMutex);
    ++mBad;
    return kZpResultError;
}

size_t FrameBufferLedger::Issued() const {
    std::lock_guard lock(mMutex);
    return mIssued;
}
size_t FrameBufferLedger::Disposed() const {
    std::lock_guard lock(mMutex);
    return mDisposed;
}
size_t FrameBufferLedger::Outstanding() const {
    std::lock_guard lock(mMutex);
    return mLive.size();
}
size_t FrameBufferLedger::BadDisposes() const {
    std::lock_guard lock(mMutex);
    return mBad;
}

namespace {

// Digits 0-9 in a 3 x 5 grid, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

const qelmediatypes::PixelFormat kPatternFormat = qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("bgra"));

}  // namespace

// Draws in BGRA, where pixels are easy to address, and converts at the end if another format was
// asked for. The picture depends only on the arguments, so the same index gives the same pixels,
// grain included. An empty result means failure; noMemory, when given, is set only if memory was
// the cause, and is never reset here.
GV::IVideoFrameRef Renderer::RenderPattern(int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width,
                                           uint32_t height, const qelmediatypes::PixelAspectRatio& aspect,
                                           int32_t grain, const qelmediatypes::color::ColorSpace& colorSpace,
                                           bool* noMemory) {
    const auto made = [noMemory](int32_t result) {
        if (noMemory && result == QL::kFrameNoMemory) *noMemory = true;
        return result >= 0;
    };
    GV::IVideoFrameRef pattern;  // every pixel is drawn
    if (!made(QL::CreateVideoFrameForOverwrite(pattern, kPatternFormat, width, height, aspect, colorSpace))) return {};
    QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(pattern);
    uint8_t* pixels = memory->GetPixelAddress();
    const int64_t rowBytes = memory->GetRowBytes();
    // A vertical gradient, a bar that moves four pixels a frame, and the frame number.
    const uint32_t barWidth = std::max(width / 16, 1u);
    // For a width of 1920 and index 500 the bar starts at 2000 % 1920 = 80 and is 120 pixels wide.
    // The product is 64-bit so that a large index cannot overflow.
    const uint32_t barStart = uint32_t((int64_t(index) * 4) % width);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * rowBytes;
        // Runs from 32 at the top to just under 192 at the bottom; row 540 of 1080 gets 32 + 80 =
        // 112.
        const uint8_t shade = uint8_t(32 + 160 * y / height);
        for (uint32_t x = 0; x < width; ++x) {
            // The bar wraps round the right edge: with a start of 1900 in a width of 1920, x = 5
            // lies 25 pixels into the bar.
            const uint32_t fromBar = x >= barStart ? x - barStart : x + width - barStart;  // (x - barStart) mod width
            const bool bar = fromBar < barWidth;
            uint8_t* p = row + 4 * x;
            p[0] = bar ? 235 : uint8_t(255 - shade), p[1] = bar ? 235 : 96, p[2] = bar ? 235 : shade, p[3] = 255;
        }
    }
    if (grain > 0) {
        // Seeded from the frame index, so that neighbouring frames get different noise while a
        // frame drawn again gets the same.
        uint32_t seed = 0x9e3779b9u * uint32_t(index + 1);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = pixels + y * rowBytes;
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t c = 0; c < 3; ++c) {  // B, G, R; alpha stays
                    seed = seed * 1664525u + 1013904223u;
                    // Evenly spread over -grain to +grain: a grain of 3 takes the remainder by 7,
                    // 0 to 6, and subtracts 3. The top byte is used because the low bits of such a
                    // generator repeat after short periods.
                    const int32_t n = int32_t((seed >> 24) % uint32_t(2 * grain + 1)) - grain;
                    uint8_t& v = row[4 * x + c];
                    v = uint8_t(std::clamp(int32_t(v) + n, 0, 255));
                }
            }
        }
    }
    const std::string digits = std::to_string(index < 0 ? -index : index);
    // One grid cell is a fortieth of the height. At 1080 rows it is 27 pixels, so a digit is 81 by
    // 135 and the next one starts 108 pixels further on, leaving one cell between them.
    const uint32_t cell = std::max(height / 40, 1u);
    for (size_t d = 0; d < digits.size(); ++d) {
        for (uint32_t gy = 0; gy < 5 * cell; ++gy) {
            for (uint32_t gx = 0; gx < 3 * cell; ++gx) {
                const uint32_t x = cell + uint32_t(d) * 4 * cell + gx, y = cell + gy;
                // Small frames may have no room for the whole number; what falls outside is
                // dropped rather than written past the row or the buffer.
                if (x >= width || y >= height) continue;
                // The highest of the three bits is the left column, so 4 is shifted right by the
                // cell column. Cells that are off are painted black, which keeps the number
                // readable on the bar.
                const bool on = kDigits[digits[d] - '0'][gy / cell] & (4 >> (gx / cell));
                uint8_t* p = pixels + y * rowBytes + 4 * x;
                p[0] = p[1] = p[2] = on ? 255 : 0;
            }
        }
    }
    if (format == kPatternFormat) return pattern;
    GV::IVideoFrameRef frame;
    if (!made(QL::CreateVideoFrame(frame, format, width, height, aspect, colorSpace, false, false)) ||
        QL::VideoFrameManipulators::CopyFrame(pattern, frame, 4, {}) < 0)
        return {};
    return frame;
}

void RenderFaults::Undecodable(const std::string& movie, int32_t frame) {
    std::lock_guard lock(mMutex);
    // Only the first damaged frame is kept, since frames rendered in parallel may report several.
    if (mFrame >= 0) return;
    mMovie = movie;
    mFrame = frame;
}

void RenderFaults::NoMemory(uint32_t width, uint32_t height) {
    std::lock_guard lock(mMutex);
    mWidth = width;
    mHeight = height;
}

// Lack of memory is named before a damaged frame. A width of zero and a negative frame stand for
// nothing reported. Frames are stored from zero and shown from one, so a stored 4 reads as frame
// 5.
std::string RenderFaults::Text() const {
    std::lock_guard lock(mMutex);
    if (mWidth != 0)
        return "the host could not get the memory for a " + std::to_string(mWidth) + "x" + std::to_string(mHeight) +
               " frame (free some memory or choose a smaller --size)";
    if (mFrame >= 0)
        return "--source-movie: frame " + std::to_string(mFrame + 1) + " of '" + mMovie +
               "' cannot be decoded (the file is damaged there)";
    return {};
}

Renderer::Renderer(uint32_t id, int64_t frameDuration, RenderScript script, FrameBufferLedger& ledger)
    : mID(id), mFrameDuration(frameDuration), mScript(std::move(script)), mLedger(ledger), mHeld(mScript.held) {
    // hardware_concurrency may return zero when the number is unknown, and without a worker no
    // queued job would be delivered.
    const unsigned count =
        mScript.threads > 0 ? unsigned(mScript.threads) : std::max(std::thread::hardware_concurrency(), 1u);
    for (unsigned i = 0; i < count; ++i) mThreads.emplace_back([this] { WorkerLoop(); });
}

Renderer::~Renderer() { Release(); }

void Renderer::SetCallback(zpAsyncRenderCompletionProc proc, uint64_t context) {
    std::lock_guard lock(mMutex);
    mProc = proc;
    mContext = context;
}

// A run is stored as its first index and its length, and the answer is how many frames are left of
// it, this one included. For a run of 5 from index 10, index 12 gives 10 + 5 - 12 = 3, and index
// 15 is past the end and gives 1.
int32_t Renderer::RepeatAt(int32_t index) const {
    // upper_bound finds the first run that starts after the index, so the one before it is the
    // only candidate; runs must not overlap for this to hold.
    auto run = mScript.runs.upper_bound(index);
    if (run == mScript.runs.begin()) return 1;
    --run;
    return index < run->first + run->second ? run->first + run->second - index : 1;
}

zpResult Renderer::QueryRepeatCount(int64_t frameTime, int32_t* count) const {
    if (!count || mFrameDuration <= 0) return kZpResultError;
    const int32_t index = int32_t(frameTime / mFrameDuration);
    if (auto fail = mScript.repeatQueryFails.find(index); fail != mScript.repeatQueryFails.end()) return fail->second;
    *count = RepeatAt(index);
    return kZpResultSuccess;
}

zpResult Renderer::Request(int64_t frameTime, const FrameRenderRequestRecord& record,
                           const ColorManagedFrameRenderRequestRecord* colorManaged, int32_t kind, uint64_t context) {
    if (mFrameDuration <= 0) return kZpResultError;
    const int32_t index = int32_t(frameTime / mFrameDuration);
    RenderRequest logged;
    logged.frameTime = frameTime;
    logged.index = index;
    logged.colorManaged = colorManaged != nullptr;
    if (colorManaged)
        logged.record = *colorManaged;
    else
        logged.record.request = record;
    if (record.pixelFormats && record.pixelFormatCount > 0)
        logged.pixelFormats.assign(record.pixelFormats, record.pixelFormats + record.pixelFormatCount);
    logged.record.request.pixelFormats = nullptr;  // the plug-in's list lives only for the call
    logged.kind = kind;
    logged.context = context;
    logged.thread = std::this_thread::get_id();

    // The first format of the list that the renderer can make.
    qelmediatypes::PixelFormat format = qelmediatypes::kPixelFormatPair_Invalid;
    for (uint32_t code : logged.pixelFormats) {
        const qelmediatypes::PixelFormat candidate = qelmediatypes::LookupPixelFormat(code);
        // DV frames are rendered in an uncompressed format and encoded; they exist only at
        // their format's picture size.
        uint32_t dvWidth = 0, dvHeight = 0;
        if (PW_GetDVFrameSize(PW_QELPixelFormatToPWPixelFormat(candidate), &dvWidth, &dvHeight) != 0) {
            // A DV format at another picture size is passed over, and the search goes on with the
            // next format in the list.
            if (dvWidth != uint32_t(record.width) || dvHeight != uint32_t(record.height)) continue;
            format = candidate;
            break;
        }
        // Whether a format can be made is found out by creating a tiny frame in it, which costs
        // little whatever size was requested.
        GV::IVideoFrameRef probe;
        if (QL::CreateVideoFrame(probe, candidate, 2, 2, {}, {}, false, false) >= 0) {
            format = candidate;
            break;
        }
    }
    Job job{frameTime, index, format, uint32_t(record.width), uint32_t(record.height),
            {record.pixelAspectNumerator, record.pixelAspectDenominator}, context};
    {
        std::lock_guard lock(mMutex);
        // Tested under the lock that Release sets mStopping under, so no job can enter the queue
        // after Release has emptied it.
        if (mStopping) return kZpResultError;
        // Refused and unsupported requests return before the log and the counters, so Requests()
        // holds only accepted ones.
        if (auto refused = mScript.refuse.find(index); refused != mScript.refuse.end()) return refused->second;
        if (format == qelmediatypes::kPixelFormatPair_Invalid) return kUnsupportedFormat;
        mRequests.push_back(std::move(logged));
        mMostOutstanding = std::max(mMostOutstanding, ++mOutstanding);
        if (!mScript.deliverInsideRequest) {
            mQueue.push_back(job);
            mWork.notify_one();
            return kZpResultSuccess;
        }
        // Counted while the lock is still held, as a worker does for its own jobs; Finished takes
        // the count back.
        ++mRunning;
    }
    // Runs without the lock, because the callback may call back into the renderer, for instance to
    // request the next frame.
    Deliver(job);
    Finished();
    return kZpResultSuccess;
}

namespace {

int64_t NanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// A fresh frame with the pixels of `cached`, or empty. A copy in the same format and size
// writes every byte of it.
GV::IVideoFrameRef CopyOf(const GV::IVideoFrameRef& cached) {
    if (!cached) return {};
    GV::IVideoFrameRef copy;
    if (QL::CreateVideoFrameForOverwrite(copy, cached->GetPixelFormat(), cached->GetWidth(), cached->GetHeight(),
                                         cached->GetPixelAspectRatio(), cached->GetColorSpace()) < 0)
        return {};
    if (QL::VideoFrameManipulators::CopyFrame(cached, copy, 4, {}) >= 0) return copy;
    // Opaque bytes (DV): their memory reports their byte size.
    QL::IVideoFrameMemoryAccess* from = QL::GetMemoryAccess(cached);
    QL::IVideoFrameMemoryAccess* to = QL::GetMemoryAccess(copy);
    // Copying by the reported row bytes is right only when they cover the whole frame. For a frame
    // with a two-dimensional layout they would cover a single row, so that case gives an empty
    // frame, as does a difference in size.
    if (!from || !to || QL::Get2DPixelMemoryAccess(cached) || from->GetRowBytes() != to->GetRowBytes()) return {};
    std::memcpy(to->GetPixelAddress(), from->GetPixelAddress(), size_t(from->GetRowBytes()));
    return copy;
}

}  // namespace

// Without a cache each job is drawn anew. With one, frameCache pictures are drawn once per format,
// size and aspect and then repeated, and each job gets its own copy, so that whatever the receiver
// does to its frame leaves the cached one intact.
GV::IVideoFrameRef Renderer::MakeFrame(const Job& job) {
    RenderStats* stats = mScript.stats.get();
    const auto draw = [&](int32_t index) {
        const auto start = std::chrono::steady_clock::now();
        bool noMemory = false;
        GV::IVideoFrameRef frame =
            mScript.source ? mScript.source(index, job.format, job.width, job.height, job.aspect)
                           : RenderPattern(index, job.format, job.width, job.height, job.aspect, mScript.grain,
                                          mScript.colorSpace, &noMemory);
        if (noMemory && mScript.faults) mScript.faults->NoMemory(job.width, job.height);
        if (stats) {
            stats->renderNanoseconds.fetch_add(NanosecondsSince(start), std::memory_order_relaxed);
            stats->rendered.fetch_add(1, std::memory_order_relaxed);
        }
        return frame;
    };
    if (mScript.frameCache <= 0) return draw(job.index);

    // The second addition and remainder bring negative indices into range: with a cache of 10,
    // index 23 gives 3 and index -3 gives 7.
    const int32_t loopIndex = ((job.index % mScript.frameCache) + mScript.frameCache) % mScript.frameCache;
    const CacheKey key{job.format.format, job.format.flags, job.width, job.height, job.aspect.numerator,
                       job.aspect.denominator, loopIndex};
    std::shared_ptr<CachedFrame> entry;
    {
        // The lock covers only finding or adding the entry, not the drawing, so workers can draw
        // different pictures at the same time.
        std::lock_guard lock(mCacheMutex);
        std::shared_ptr<CachedFrame>& slot = mCache[key];
        if (!slot) slot = std::make_shared<CachedFrame>();
        entry = slot;
    }
    // Workers that want the same picture wait here until the first has drawn it. A draw that gives
    // an empty frame counts as done and is not tried again.
    std::call_once(entry->drawn, [&] { entry->frame = draw(loopIndex); });
    const auto start = std::chrono::steady_clock::now();
    GV::IVideoFrameRef copy = CopyOf(entry->frame);
    if (stats) {
        stats->copyNanoseconds.fetch_add(NanosecondsSince(start), std::memory_order_relaxed);
        stats->copied.fetch_add(1, std::memory_order_relaxed);
    }
    return copy;
}

void Renderer::Deliver(const Job& job) {
    if (auto t = mScript.renderTime.find(job.index); t != mScript.renderTime.end())
        std::this_thread::sleep_for(t->second);
    zpAsyncRenderCompletionProc proc = nullptr;
    uint64_t context = 0;
    {
        std::unique_lock lock(mMutex);
        // Holds back the first deliveries until mScript.together of them have arrived, so that
        // their callbacks run close together: with 3, two wait and the third wakes them. Later
        // deliveries pass straight through. That many must be able to run at once, otherwise the
        // waiting ones stay until Release.
        if (mArrived < mScript.together) {
            if (++mArrived == mScript.together)
                mTogether.notify_all();
            else
                mTogether.wait(lock, [this] { return mArrived >= mScript.together || mStopping; });
        }
        proc = mProc;
        context = mContext;
        // Lowered before the callback, so that a request made from inside it is not counted on top
        // of this one in mMostOutstanding.
        --mOutstanding;  // handed to the callback
        mDeliveryOrder.push_back(job.index);
    }

    int32_t status = 0;
    if (auto s = mScript.status.find(job.index); s != mScript.status.end()) status = s->second;
    // The end of the sequence overrides a status scripted for the same index.
    if (mScript.endsAt >= 0 && job.index >= mScript.endsAt) status = kZpResultSequenceEndsEarly;
    int32_t repeat = RepeatAt(job.index);
    if (auto r = mScript.deliveredRepeat.find(job.index); r != mScript.deliveredRepeat.end()) repeat = r->second;

    void* frameBuffer = nullptr;
    // A failed status goes out without a frame. An index listed in empty goes out without one too,
    // but with status 0, and so does a frame that could not be made.
    if (status == 0 && !mScript.empty.count(job.index)) {
        const GV::IVideoFrameRef frame = MakeFrame(job);
        if (frame) frameBuffer = mLedger.Issue(frame);
    }
    // The answer lives on this stack frame, so the callback may use the pointer only until it
    // returns.
    SequenceRender_GetFrameReturnRec answer{job.context, status, repeat};
    // The callback takes over the handle and has to give it back. With no callback set nobody
    // would, so it is disposed of here and does not stay outstanding.
    if (proc)
        proc(0, context, job.frameTime, frameBuffer, &answer);
    else if (frameBuffer)
        mLedger.Dispose(frameBuffer);
}

void Renderer::Finished() {
    std::lock_guard lock(mMutex);
    --mRunning;
    ++mDelivered;
    mIdle.notify_all();
}

void Renderer::WorkerLoop() {
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mMutex);
            // While the renderer is held, jobs gather in the queue untouched. Stopping is tested
            // first, so a held worker can still leave.
            mWork.wait(lock, [this] { return mStopping || (!mHeld && !mQueue.empty()); });
            if (mStopping) return;
            if (mScript.newestFirst) {
                job = mQueue.back();
                mQueue.pop_back();
            } else {
                job = mQueue.front();
                mQueue.pop_front();
            }
            // Raised under the same lock that took the job out; otherwise WaitUntilIdle could see
            // an empty queue and nothing running while this job was still to be delivered.
            ++mRunning;
        }
        Deliver(job);
        Finished();
    }
}

// Stops the renderer: queued jobs are dropped without a callback and counted as cancelled, while
// deliveries under way run to their end before the workers are joined. It must not be called from
// a callback on a worker thread, which would then try to join itself. A second call returns at
// once.
void Renderer::Release() {
    {
        std::lock_guard lock(mMutex);
        if (mReleased) return;
        mReleased = true;
        mStopping = true;
        mCancelled += mQueue.size();
        mOutstanding -= mQueue.size();
        mQueue.clear();
    }
    // Both conditions need waking: idle workers wait on mWork, and deliveries held for company
    // wait on mTogether. The lock is given up before the join because the workers need it to
    // finish.
    mWork.notify_all();
    mTogether.notify_all();
    for (std::thread& t : mThreads)
        if (t.joinable()) t.join();
    mIdle.notify_all();
}

void Renderer::Resume() {
    {
        std::lock_guard lock(mMutex);
        mHeld = false;
    }
    mWork.notify_all();
}

// A held renderer counts as idle even with jobs in its queue, since they will not move until
// Resume. Returns false when the limit passes first.
bool Renderer::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mMutex);
    return mIdle.wait_for(lock, limit, [this] { return (mQueue.empty() || mHeld) && mRunning == 0; });
}

std::vector<RenderRequest> Renderer::Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}
size_t Renderer::Delivered() const {
    std::lock_guard lock(mMutex);
    return mDelivered;
}
std::vector<int32_t> Renderer::DeliveryOrder() const {
    std::lock_guard lock(mMutex);
    return mDeliveryOrder;
}
size_t Renderer::Cancelled() const {
    std::lock_guard lock(mMutex);
    return mCancelled;
}
size_t Renderer::MostOutstanding() const {
    std::lock_guard lock(mMutex);
    return mMostOutstanding;
}
bool Renderer::Released() const {
    std::lock_guard lock(mMutex);
    return mReleased;
}

}  // namespace hostsim
