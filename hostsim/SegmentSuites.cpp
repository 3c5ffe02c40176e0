// The host's smart rendering: the sequence's source clips as video segments, registered with
// an export whose format they already have, and their stored frames delivered on request.
#include "ExportHost.h"
#include "Host.h"
#include "sdk/ClipRenderSuite.h"
#include "sdk/VideoSegmentSuite.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

namespace hostsim {

// The threads that answer segment-frame requests. Stopping runs what is queued, then joins.
class SegmentWorkers {
public:
    // Each thread enters Loop as soon as it is made and waits there until Post hands it work.
    explicit SegmentWorkers(unsigned count) {
        for (unsigned i = 0; i < count; ++i) mThreads.emplace_back([this] { Loop(); });
    }
    // The flag is set under the mutex so that a worker between testing its condition and falling
    // asleep cannot miss it. Every waiting thread must wake to see it, hence notify_all. A job
    // must not destroy the pool, as a thread cannot join itself.
    ~SegmentWorkers() {
        {
            std::lock_guard lock(mMutex);
            mStopping = true;
        }
        mWork.notify_all();
        for (std::thread& t : mThreads) t.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mMutex);
            mJobs.push_back(std::move(job));
        }
        mWork.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mMutex);
                mWork.wait(lock, [this] { return mStopping || !mJobs.empty(); });
                // An empty queue gets past the wait only when stopping, so jobs still queued at
                // that point are run before the threads end.
                if (mJobs.empty()) return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            // Runs with the mutex released, so that other workers can take jobs meanwhile and a
            // job may itself call Post.
            job();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWork;
    std::deque<std::function<void()>> mJobs;
    bool mStopping = false;
    // Declared last, so that the mutex, condition, queue and flag exist before the first thread
    // uses them.
    std::vector<std::thread> mThreads;
};

// Defined here, as the destructor is, because SegmentWorkers is a complete type only in this file
// and destroying its owner needs that.
ExportHost::ExportHost() = default;

// Queued jobs still run during the reset, so completion callbacks can arrive from here. The jobs
// reach mMutex, the ledger and the counters through `this`, which are all still alive at this
// point.
ExportHost::~ExportHost() {
    // The segment threads end before the ledger whose buffers they hand out.
    mSegmentWorkers.reset();
}

// Lays the movies end to end as the sequence and numbers them from 1: movies of 100 and 50 frames
// start at 0 and 100 with IDs 1 and 2. It replaces the earlier list and takes no lock, so it must
// not run alongside calls that read the clips.
void ExportHost::SetSourceMovies(const std::vector<std::shared_ptr<const SourceMovie>>& movies) {
    mSourceClips.clear();
    int64_t start = 0;
    for (size_t i = 0; i < movies.size(); ++i) {
        mSourceClips.push_back({movies[i], int64_t(i) + 1, start});
        start += movies[i]->FrameCount();
    }
    // The renderers decode the clip under each frame of the sequence, and tell what they could not.
    const std::vector<SourceClip> clips = mSourceClips;
    // The closure owns copies of the clip list and this pointer, so renderers need not reach back
    // into the host. Changing either one later does not affect a source already set.
    const std::shared_ptr<RenderFaults> faults = renderScript.faults;
    renderScript.source = [clips, faults](int32_t index, const qelmediatypes::PixelFormat& format, uint32_t width,
                                          uint32_t height, const qelmediatypes::PixelAspectRatio& aspect) {
        for (const SourceClip& clip : clips) {
            // The range excludes its end: with clips of 100 and 50 frames, index 99 is the last of
            // the first clip and index 100 is frame 0 of the second.
            if (index < clip.startFrame || index >= clip.startFrame + clip.movie->FrameCount()) continue;
            const int32_t frame = int32_t(index - clip.startFrame);
            SourceMovie::Fault fault = SourceMovie::Fault::None;
            GV::IVideoFrameRef made = clip.movie->Render(frame, format, width, height, aspect, &fault);
            // The fault names the frame within the movie, not its index in the sequence.
            if (faults && fault == SourceMovie::Fault::Undecodable) faults->Undecodable(clip.movie->Path(), frame);
            if (faults && fault == SourceMovie::Fault::NoMemory) faults->NoMemory(width, height);
            return made;
        }
        // No clip covers this index, so the delivery carries no frame buffer.
        return GV::IVideoFrameRef{};
    };
}

// The clips leave no gaps, so the end of the last one is the length of the sequence.
int64_t ExportHost::SourceFrameCount() const {
    return mSourceClips.empty() ? 0 : mSourceClips.back().startFrame + mSourceClips.back().movie->FrameCount();
}

// The slot tells which suite entry was called. It is logged before the checks, so refused calls
// are on record too.
zpResult ExportHost::AcquireVideoSegments(int32_t slot, uint32_t timelineID, int32_t* videoSegmentsID) {
    std::lock_guard lock(mMutex);
    mVideoSegmentAcquisitions.push_back(slot);
    if (videoSegmentsResult != 0) return videoSegmentsResult;
    if (!videoSegmentsID || timelineID != timeline.timelineID) return kZpResultError;
    *videoSegmentsID = int32_t(mNextID++);
    return kZpResultSuccess;
}

// Accepts whatever ID it is given and logs it, repeats included.
zpResult ExportHost::ReleaseVideoSegments(int32_t videoSegmentsID) {
    std::lock_guard lock(mMutex);
    mReleasedVideoSegments.push_back(videoSegmentsID);
    return kZpResultSuccess;
}

zpResult ExportHost::RegisterSegments(int32_t slot, zpAddSmartRenderSegmentProc proc, void* exporter,
                                      int32_t videoSegmentsID, int64_t frameDuration, uint32_t pixelFormat,
                                      const uint8_t* colorSpace) {
    // The exporter gets pointers into this local list, so a segment is valid only during the
    // callback that receives it.
    std::vector<SmartRenderSegment> qualifying;
    {
        std::lock_guard lock(mMutex);
        // Recorded ahead of the checks, so that a call without a callback or with smart rendering
        // off still shows up.
        SegmentRegistration& r = mSegmentRegistrations.emplace_back(
            SegmentRegistration{slot, videoSegmentsID, frameDuration, pixelFormat, colorSpace != nullptr, {}});
        // Reads as many bytes as the record's array holds; the caller's block must be at least
        // that long.
        if (colorSpace) std::memcpy(r.colorSpace.data(), colorSpace, r.colorSpace.size());
        if (!proc) return kZpResultError;
        // With smart rendering off the call succeeds but offers no segments, which to the exporter
        // looks the same as no clip qualifying.
        if (!smartRendering) return kZpResultSuccess;
        const ParamStore& params = Host::Current()->Params();
        // The format and frame duration come from the exporter's call, while the size and field
        // type come from the host's current export parameters.
        SegmentFormat target{pixelFormat, uint32_t(params.Value<int32_t>("CRVNVideoWidth")),
                             uint32_t(params.Value<int32_t>("CRVNVideoHeight")), frameDuration,
                             params.Value<int32_t>("CRVNVideoFieldType")};
        // Animation samples are of the pixel depth their description gives: 32 with alpha.
        if (pixelFormat == CompressedFormatOf(0x726C6520u /* 'rle ' */)) {
            const int32_t bitDepth = params.Value<int32_t>("CRVNVideoBitDepth");
            target.depth = bitDepth == 3 || bitDepth == 5 ? 32 : 24;
        }
        // DV frames carry their display aspect: they pass through only at the export's. Only DV
        // clips have one, and a clip qualifies only in the export's own codec.
        const auto aspect = params.Value<std::array<int32_t, 2>>("CRVNVideoAspect");
        const int32_t dvAspect = DVDisplayAspect(aspect[0], aspect[1]);
        for (const SourceClip& clip : mSourceClips) {
            const SegmentFormat& f = clip.movie->Format();
            // Set anew for each clip because the target is reused: a clip without a display aspect
            // gets 0 instead of the value left by the clip before it.
            target.dvAspect = f.dvAspect != 0 ? dvAspect : 0;
            if (!SegmentQualifies(f, target)) continue;
            SmartRenderSegment segment;
            segment.segmentID = clip.segmentID;
            segment.startFrame = clip.startFrame;
            // One past the last frame, so it equals the start of the clip that follows.
            segment.endFrame = clip.startFrame + clip.movie->FrameCount();
            segment.codec = clip.movie->Codec();
            segment.width = f.width;
            segment.height = f.height;
            segment.fieldType = f.fieldType;
            // Ticks per second over ticks per frame. Both are made double first, or a rate such as
            // 30000/1001 would be cut to 29.
            segment.frameRate = double(qelmediatypes::kTicksPerSecond) / double(f.frameDuration);
            qualifying.push_back(segment);
        }
    }
    // Outside the lock: the exporter's callback may ask the host again.
    for (const SmartRenderSegment& segment : qualifying) proc(exporter, &segment);
    return kZpResultSuccess;
}

// The return value tells only whether the request was accepted; the frame or its failure comes
// through the callback. In synchronous delivery the callback has already run when this returns.
zpResult ExportHost::RequestSegmentFrame(int64_t segmentID, const zpSegmentRenderRequest* request, int64_t sourceTime,
                                         zpSegmentRenderCompletionProc proc, void* context, int64_t* requestID) {
    std::shared_ptr<const SourceMovie> movie;
    SegmentDelivery delivery;
    {
        std::lock_guard lock(mMutex);
        if (!request || !proc) return kZpResultError;
        mSegmentFrameRequests.push_back({segmentID, sourceTime, *request});
        // Only a negative setting refuses the request, and it does so after the request is logged.
        if (segmentRequestResult < 0) return segmentRequestResult;
        for (const SourceClip& clip : mSourceClips)
            if (clip.segmentID == segmentID) movie = clip.movie;
        if (!movie) return kZpResultError;
        // Written before the job can run, so the caller has its ID even when the callback comes
        // inside this call.
        if (requestID) *requestID = mNextSegmentRequestID++;
        // Read once under the lock, so that creating the workers and choosing how to run the job
        // below follow the same setting.
        delivery = segmentDelivery;
        if (delivery == SegmentDelivery::NeverAnswer) {
            mHeldSegmentRequests.emplace_back(proc, context);
            return kZpResultSuccess;
        }
        // Created by the first threaded request, under the lock so that two requests cannot both
        // do it. The minimum of two covers a core count reported as 0 and lets answers overtake
        // one another.
        if (delivery == SegmentDelivery::Threaded && !mSegmentWorkers)
            mSegmentWorkers = std::make_unique<SegmentWorkers>(std::max(std::thread::hardware_concurrency(), 2u));
    }
    // The job may run after the caller's record is gone, so it works from a copy.
    const zpSegmentRenderRequest asked = *request;
    // Holding the movie keeps its samples alive even if the source list is replaced before the job
    // runs.
    auto job = [this, movie, asked, sourceTime, proc, context] {
        const int64_t duration = movie->Format().frameDuration;
        // Division maps any time within a frame to that frame: with a duration of 10, times 20 to
        // 29 give index 2. A duration of 0 gives -1, which the range check below turns into no
        // frame.
        const int64_t index = duration > 0 ? sourceTime / duration : -1;
        const int32_t status = segmentFrameStatus;
        void* frameBuffer = nullptr;
        if (status == 0 && index >= 0 && index < movie->FrameCount()) {
            // The stored bytes as they are; a copy only where a test edits them.
            const std::vector<uint8_t>& stored = movie->Sample(int32_t(index));
            std::vector<uint8_t> edited;
            if (editSegmentSample) {
                edited = stored;
                editSegmentSample(edited);
            }
            // The reference picks the edited or stored bytes without another copy. An edit may
            // change the length, so the frame below is sized from this and not from the stored
            // sample.
            const std::vector<uint8_t>& sample = editSegmentSample ? edited : stored;
            GV::IVideoFrameRef frame;
            // The dimensions are the movie's own, while pixel format and aspect follow the
            // request. If creation fails, the buffer stays null and the callback gets an error.
            if (QL::CreateCustomVideoFrame(frame, qelmediatypes::LookupPixelFormat(asked.pixelFormat),
                                           movie->Format().width, movie->Format().height, sample.size(),
                                           {asked.pixelAspectNumerator, asked.pixelAspectDenominator}, {}) >= 0) {
                if (QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame); memory && !sample.empty())
                    std::memcpy(memory->GetPixelAddress(), sample.data(), sample.size());
                // From here the receiver of the callback is to dispose the handle through the
                // frame-buffer suite; the ledger counts it as outstanding until then.
                frameBuffer = mFrameBuffers.Issue(frame);
            }
        }
        {
            // Counted before the callback, so whoever learns of the delivery through it finds it
            // included. Failed answers count as well. The lock ends here because the callback may
            // call the host.
            std::lock_guard lock(mMutex);
            ++mSegmentFramesDelivered;
        }
        // A set status is passed on unchanged. Status 0 is reported only with a buffer; without
        // one it becomes kZpResultError.
        proc(context, frameBuffer, status != 0 ? status : (frameBuffer ? 0 : kZpResultError));
    };
    // Run after mMutex is released, since the job takes it to count the delivery.
    if (delivery == SegmentDelivery::Synchronous)
        job();
    else
        mSegmentWorkers->Post(std::move(job));
    return kZpResultSuccess;
}

// The list is emptied under the lock and answered outside it, so each request is answered once,
// and one made from a callback waits in the new list. These answers carry no buffer, whatever the
// status, and are not counted as delivered.
void ExportHost::AnswerHeldSegmentRequests(int32_t status) {
    std::vector<std::pair<zpSegmentRenderCompletionProc, void*>> held;
    {
        std::lock_guard lock(mMutex);
        held.swap(mHeldSegmentRequests);
    }
    for (const auto& [proc, context] : held) proc(context, nullptr, status);
}

zpResult ExportHost::CanValidateSegment(int64_t segmentID, uint8_t* canValidateSegment) {
    std::lock_guard lock(mMutex);
    if (!canValidateSegment) return kZpResultError;
    // Segments can be validated unless the map says otherwise; an ID that belongs to no clip also
    // gets 1.
    const auto it = canValidate.find(segmentID);
    *canValidateSegment = it == canValidate.end() || it->second ? 1 : 0;
    return kZpResultSuccess;
}

zpResult ExportHost::GetClipPixelFormat(int64_t segmentID, uint32_t* pixelFormat) {
    std::lock_guard lock(mMutex);
    if (!pixelFormat) return kZpResultError;
    // An entry in the map wins over the clip's own format and also answers for IDs that no clip
    // has.
    if (const auto it = clipPixelFormats.find(segmentID); it != clipPixelFormats.end()) {
        *pixelFormat = it->second;
        return kZpResultSuccess;
    }
    for (const SourceClip& clip : mSourceClips) {
        if (clip.segmentID != segmentID) continue;
        *pixelFormat = qelmediatypes::PixelFormatName(clip.movie->HasAlpha() ? "bgra" : "vuyx");
        return kZpResultSuccess;
    }
    return kZpResultError;
}

// This and the getters below return copies taken under the lock, so they can be read while
// requests still arrive on other threads.
std::vector<ExportHost::SegmentRegistration> ExportHost::SegmentRegistrations() const {
    std::lock_guard lock(mMutex);
    return mSegmentRegistrations;
}
std::vector<ExportHost::SegmentFrameRequest> ExportHost::SegmentFrameRequests() const {
    std::lock_guard lock(mMutex);
    return mSegmentFrameRequests;
}
std::vector<int32_t> ExportHost::VideoSegmentAcquisitions() const {
    std::lock_guard lock(mMutex);
    return mVideoSegmentAcquisitions;
}
std::vector<int32_t> ExportHost::ReleasedVideoSegments() const {
    std::lock_guard lock(mMutex);
    return mReleasedVideoSegments;
}
// May trail the number of requests while threaded jobs are pending or requests are held.
size_t ExportHost::SegmentFramesDelivered() const {
    std::lock_guard lock(mMutex);
    return mSegmentFramesDelivered;
}

namespace {

// The host is looked up on every call, so the constant tables below keep no state and a current
// host must exist whenever a suite function is used.
ExportHost& E() { return Host::Current()->Export(); }

zpResult AcquireSegmentsLegacy(uint32_t timeline, int32_t* id) { return E().AcquireVideoSegments(0, timeline, id); }
zpResult AcquireSegments(uint32_t timeline, int32_t* id) { return E().AcquireVideoSegments(1, timeline, id); }
zpResult ReleaseSegments(int32_t id) { return E().ReleaseVideoSegments(id); }

// The slot is a template argument because the suite's function type has no room for it: each table
// entry becomes a separate function that records which one was called. The null colour space marks
// the call as not colour managed.
template <int32_t Slot>
zpResult Register(zpAddSmartRenderSegmentProc proc, void* exporter, int32_t id, int64_t duration, uint32_t format) {
    return E().RegisterSegments(Slot, proc, exporter, id, duration, format, nullptr);
}
template <int32_t Slot>
zpResult RegisterWithColor(zpAddSmartRenderSegmentProc proc, void* exporter, int32_t id, int64_t duration,
                           uint32_t format, const uint8_t* colorSpace) {
    return E().RegisterSegments(Slot, proc, exporter, id, duration, format, colorSpace);
}

zpResult RequestSegmentFrame(int64_t segmentID, const zpSegmentRenderRequest* request, int64_t sourceTime,
                             zpSegmentRenderCompletionProc proc, void* context, int64_t* requestID) {
    return E().RequestSegmentFrame(segmentID, request, sourceTime, proc, context, requestID);
}
zpResult CanValidateSegment(int64_t segmentID, uint8_t* can) { return E().CanValidateSegment(segmentID, can); }
zpResult GetClipPixelFormat(int64_t segmentID, int32_t, uint32_t* format) {
    return E().GetClipPixelFormat(segmentID, format);
}

// Starting from a zeroed struct leaves null any entry not assigned here. The table is static, so
// its address stays good for as long as the module is loaded.
const zpVideoSegmentSuite sVideoSegment = [] {
    zpVideoSegmentSuite s{};
    s.AcquireVideoSegmentsLegacy = AcquireSegmentsLegacy;
    s.AcquireVideoSegments = AcquireSegments;
    s.ReleaseVideoSegments = ReleaseSegments;
    return s;
}();

// These slot numbers end up in the registration records, so whoever reads those depends on them.
const zpSmartRenderingSuite sSmartRendering = [] {
    zpSmartRenderingSuite s{};
    s.RegisterSegments = Register<0>;
    s.RegisterSegmentsLegacy = Register<1>;
    s.RegisterColorManagedSegments = RegisterWithColor<3>;
    s.RegisterColorManagedSegmentsLegacy = RegisterWithColor<4>;
    return s;
}();

const zpVideoSegmentRenderSuite sVideoSegmentRender = [] {
    zpVideoSegmentRenderSuite s{};
    s.RequestSegmentFrame = RequestSegmentFrame;
    s.CanValidateSegment = CanValidateSegment;
    return s;
}();

const zpClipRenderSuite sClipRender = [] {
    zpClipRenderSuite s{};
    s.GetClipPixelFormat = GetClipPixelFormat;
    return s;
}();

}  // namespace

// The version must match exactly: a known name with another version gives null, just as an unknown
// name does. The caller gets a pointer to a static table and must not free it.
const void* FindSegmentSuiteTable(const std::string& name, int32_t version) {
    if (name == kVideoSegmentSuiteName && version == kVideoSegmentSuiteVersion) return &sVideoSegment;
    if (name == kSmartRenderingSuiteName && version == kSmartRenderingSuiteVersion) return &sSmartRendering;
    if (name == kVideoSegmentRenderSuiteName && version == kVideoSegmentRenderSuiteVersion)
        return &sVideoSegmentRender;
    if (name == kClipRenderSuiteName && version == kClipRenderSuiteVersion) return &sClipRender;
    return nullptr;
}

}  // namespace hostsim
