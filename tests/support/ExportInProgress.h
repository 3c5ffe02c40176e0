// An exporter object in the middle of an export: its settings, a sequence renderer of the
// simulated host with the frame callback registered, and a small write loop that takes the
// queued frames in index order, as the movie writer does.
#pragma once

#include "Host.h"
#include "Quillet/Vixel.h"
#include "Module/Wrenfield.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "support/FrameDurations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace framestest {

using testsupport::kFrame25;

inline uint32_t Name(const char (&c)[5]) { return qelmediatypes::PixelFormatName(c); }

// A host whose renderer holds the frames asked for, on one thread: the test delivers them itself.
inline hostsim::RenderScript NoThreads() {
    hostsim::RenderScript s;
    s.threads = 1;
    s.held = true;
    return s;
}

class ExportInProgress {
public:
    explicit ExportInProgress(hostsim::RenderScript script = {}) {
        host.Export().renderScript = std::move(script);
        object->AcquireSuites(host.StdParams());
        request.exporterID = host.ExporterID();
        request.exportVideo = 1;
        object->mExportRequest = &request;
        SetCodec("uyvy");
        Wrenfield::ExportSettings& s = object->mSettings;
        s.hasVideo = 1;
        s.frameDuration = kFrame25;
        s.width = 32;
        s.height = 18;
        s.pixelAspectNumerator = s.pixelAspectDenominator = 1;
        s.bitDepthCode = 0;
        SetRenderFormat(Name("bgra"));
        Range(0, 20, 4);
    }

    ~ExportInProgress() {
        // Render threads end before the host that answers their calls.
        if (hostsim::Renderer* r = Renderer()) r->Release();
    }

    void SetCodec(const char (&code)[5]) {
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC(code)));
        object->mSettings.videoCodec = FourCC(code);
    }
    void SetRenderFormat(uint32_t name) {
        object->mRenderPixelFormat = qelmediatypes::LookupPixelFormat(name);
        object->mRequestedPixelFormats = {name};
    }
    void Range(int32_t first, int32_t end, int32_t limit) {
        object->mFirstFrame = object->mNextFrameToRequest = object->mNextFrameToWrite = first;
        object->mEndFrame = end;
        object->mRequestLimit = limit;
    }
    // Makes the renderer with the current script and registers the frame callback.
    void StartRenderer() {
        uint32_t id = 0;
        ASSERT_EQ(object->mSequenceRenderSuite->MakeVideoRenderer(request.exporterID, &id, kFrame25), 0);
        ASSERT_EQ(object->mSequenceRenderSuite->SetAsyncRenderCompletionProc(
                      id, Wrenfield::Wrenfield::AsyncGetFrameCallbackThunk, object->GetWeakID()),
                  0);
        object->mVideoRendererID = int32_t(id);
        rendererID = id;
    }
    hostsim::Renderer* Renderer() { return host.Export().FindRenderer(rendererID); }
    hostsim::FrameBufferLedger& Buffers() { return host.Export().FrameBuffers(); }

    // A frame buffer as the renderer hands it out: the test pattern of `index`.
    void* MakeFrameBuffer(int32_t index, uint32_t name) {
        const Wrenfield::ExportSettings& s = object->mSettings;
        return Buffers().Issue(hostsim::Renderer::RenderPattern(index, qelmediatypes::LookupPixelFormat(name),
                                                                uint32_t(s.width), uint32_t(s.height), {1, 1}));
    }
    // One delivery straight into the callback, on this thread.
    void Deliver(int32_t index, int32_t status, int32_t repeat, void* frameBuffer) {
        SequenceRender_GetFrameReturnRec answer{0, status, repeat};
        Wrenfield::Wrenfield::AsyncGetFrameCallbackThunk(0, object->GetWeakID(), index * kFrame25, frameBuffer,
                                                         &answer);
    }

    size_t QueuedIndices() {
        qelcore::threads::RecursiveMutexLock lock(object->mFrameQueueLock);
        return object->mFrameQueue.size();
    }
    // The entry filed under `index`; a default entry when there is none.
    Wrenfield::FrameQueueEntry Queued(int32_t index) {
        qelcore::threads::RecursiveMutexLock lock(object->mFrameQueueLock);
        auto it = object->mFrameQueue.find(index);
        return it == object->mFrameQueue.end() ? Wrenfield::FrameQueueEntry{} : it->second.front();
    }

    // The write loop's share of the frame pipeline: request, take the next frame in index
    // order, wait on the gate when none is ready. Returns the indices taken, in order.
    std::vector<int32_t> WriteAll(zpResult& result) {
        std::vector<int32_t> written;
        result = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Wrenfield::Wrenfield& o = *object;
        while (!o.mStop && o.mNextFrameToWrite < o.GetEndFrameIndex()) {
            if (o.HasAsyncError()) {
                result = o.mFirstError;
                o.mStop = 1;
                break;
            }
            result = o.RequestMoreFrames();
            if (result != 0) {
                o.mStop = 1;
                break;
            }
            bool took = false;
            {
                qelcore::threads::RecursiveMutexLock lock(o.mFrameQueueLock);
                auto it = o.mFrameQueue.find(o.mNextFrameToWrite);
                if (it != o.mFrameQueue.end()) {
                    const Wrenfield::FrameQueueEntry& e = it->second.front();
                    EXPECT_TRUE(e.frame) << "frame " << e.frameIndex;
                    written.push_back(e.frameIndex);
                    o.mNextFrameToWrite += std::max(e.repeatCount, 1);
                    o.mFrameQueue.erase(it);
                    took = true;
                }
            }
            if (!took) o.mRequestGate.Pass(250);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the write loop did not come to an end";
                break;
            }
        }
        if (result == 0 && o.HasAsyncError()) result = o.mFirstError;  // the stored error is the result
        return written;
    }
    // The export's wait before it releases the renderer, bounded.
    bool WaitForCallbacks() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (object->mCallbacksInProgress.load() != 0)
            if (std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::yield();
        return true;
    }

    hostsim::Host host;
    ColorManagedExportRequestRecord selector17{};
    ExportRequestRecord& request = selector17.request;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
    uint32_t rendererID = 0;
};

}  // namespace framestest
