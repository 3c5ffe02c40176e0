// Asynchronous frame requests: the window of frames the host renders ahead of the writer.
#include "Export/FramePipeline.h"
#include "Export/ExportResults.h"
#include "Gravis/ColorSpaceUtils.h"
#include "Pixwold/Pixwold.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "qelcore/TraceRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace Wrenfield {

namespace {

constexpr int32_t kRequestKind = 6;

}  // namespace

// The field is a plain int32_t, so the atomic load goes through atomic_ref. The const_cast only
// meets its need for a non-const reference; nothing is written here. A write that may run at the
// same time has to be atomic too.
int32_t Wrenfield::GetEndFrameIndex() const {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(mEndFrame)).load(std::memory_order_acquire);
}

int64_t Wrenfield::GetAudioEndSample() const {
    return std::atomic_ref<int64_t>(const_cast<int64_t&>(mAudioEnd)).load(std::memory_order_acquire);
}

// Tops up the window: each pass makes one request, for a frame or a run of repeated frames, until
// requests in flight plus queued frames reach mRequestLimit or the end frame is reached. Both
// endings return success, as do having no video and being stopped, so success does not tell the
// caller that anything was requested.
zpResult Wrenfield::RequestMoreFrames() {
    if (!mSettings.hasVideo || mStop.load(std::memory_order_acquire)) return kZpResultSuccess;

    // Held across the host calls: a callback filing a frame meanwhile waits for the whole loop.
    qelcore::threads::RecursiveMutexLock lock(mFrameQueueLock, kLockLimitMs);
    const auto windowFull = [this] {
        return mFramesInFlight.load(std::memory_order_acquire) + int64_t(mFrameQueue.size()) >= mRequestLimit;
    };
    if (windowFull()) return kZpResultSuccess;

    const ExportSettings& s = mSettings;
    // With frame processing on DV100 720p, repeated frames are requested one by one instead of as
    // a run.
    const bool singleFrames = s.frameProcessing && IsDV100720pFormat(s.callbackPixelFormat);
    for (;;) {
        const int32_t next = mNextFrameToRequest;
        const int32_t end = GetEndFrameIndex();  // a callback may lower it meanwhile
        if (next >= end) break;

        int32_t count = 0;
        const zpResult queried =
            mSequenceRenderSuite && mSequenceRenderSuite->QueryFrameRepeatCount
                ? mSequenceRenderSuite->QueryFrameRepeatCount(uint32_t(mVideoRendererID), next * s.frameDuration,
                                                              &count)
                : kZpResultError;
        if (count < 1) count = 1;
        const int64_t fromFirst = int64_t(next) - mFirstFrame;
        // The first three frames of the export are requested singly even when they repeat. Later
        // runs are cut at the end frame: with next 98, end 100 and a count of 5, the count becomes
        // 2. The sum is taken in 64 bits so that it cannot overflow.
        if (count > 1 && ((fromFirst >= 0 && fromFirst <= 2) || singleFrames)) count = 1;
        if (int64_t(next) + count > end) count = end - next;
        if (queried != kZpResultSuccess) {
            // A host failure, not a cancel: the export ends with the callbacks' error or 3.
            mStop.exchange(1);
            // An error recorded earlier wins over the general one.
            const int32_t error = mFirstError.load(std::memory_order_acquire);
            return error != 0 ? error : kZpResultError;
        }

        // The gate closes before a request goes out; this function opens it again only when both
        // ways of requesting are refused.
        mRequestGate.Close();
        zpResult result = SmartRenderFrame(count);
        // The fallback reads mNextFrameToRequest itself, so the index may move on only after both
        // attempts.
        if (result < 0) {
            result = HostFrameRender();
            if (result < 0) {
                mRequestGate.Open();
                return result;
            }
        }
        // The index passes the whole run, but the run is one request and adds one to the frames in
        // flight: from 10 with a count of 3 it goes to 13.
        mNextFrameToRequest = int32_t(std::min<int64_t>(int64_t(next) + std::max(count, 1), end));
        mFramesInFlight.fetch_add(1, std::memory_order_acq_rel);
        if (windowFull()) return kZpResultSuccess;
    }
    return kZpResultSuccess;
}

zpResult Wrenfield::HostFrameRender() {
    namespace tr = qelcore::debug::tracerecorder;
    const int32_t index = mNextFrameToRequest;
    const uint64_t block = tr::AddBlockBegin(kHostFrameRenderBlockProvider, HostFrameRenderBlockName(), index);
    const ExportSettings& s = mSettings;

    const bool newColorManagement = GV::ColorSpaceUtils::IsNewColorManagementEnabled();
    const bool colorManaged =
        CodecAllowsColorManagedOutput(s.videoCodec, newColorManagement ? true : s.deepColor != 0);

    // The plain request is embedded in the colour-managed record, so one set of assignments serves
    // both calls: one passes the whole record, the other only its request part. Fields not set
    // below stay zero.
    ColorManagedFrameRenderRequestRecord record{};
    FrameRenderRequestRecord& r = record.request;
    // The record borrows the vector's storage, so mRequestedPixelFormats must not change while the
    // host call runs.
    r.pixelFormats = mRequestedPixelFormats.data();
    r.pixelFormatCount = int32_t(mRequestedPixelFormats.size());
    r.width = s.width;
    r.height = s.height;
    r.pixelAspectNumerator = int32_t(s.pixelAspectNumerator);
    r.pixelAspectDenominator = int32_t(s.pixelAspectDenominator);
    r.renderQuality = mExportRequest && mExportRequest->maximumRenderQuality != 0 ? 4 : 3;
    r.fieldType = GetFieldTypeParam(GetExporterID());
    r.reserved36 = 0;
    r.renderQuality2 = r.renderQuality;
    // Bit-depth choices 3 and 5 keep their alpha.
    r.compositeOnBlack = s.bitDepthCode == 3 || s.bitDepthCode == 5 ? 0 : 1;

    const int64_t frameTime = index * s.frameDuration;
    uint64_t answer = 0;
    // This stays the result when the suite or the needed entry is absent.
    zpResult result = kZpResultUnsupported;
    if (colorManaged) {
        // Under new colour management the record's colour space stays zero.
        if (!newColorManagement && mExportRequest)
            std::memcpy(record.colorSpace, mExportRequest->colorSpace, sizeof record.colorSpace);
        // An export started with selector 9 has no colour-managed value: zeros stand for it.
        if (mColorManagedExportRequest)
            std::memcpy(record.colorManagedValue,
                        reinterpret_cast<const uint8_t*>(mColorManagedExportRequest) +
                            offsetof(ColorManagedExportRequestRecord, colorManagedValue),
                        sizeof record.colorManagedValue);
        if (mSequenceRenderSuite && mSequenceRenderSuite->RequestColorManagedFrameRender)
            result = mSequenceRenderSuite->RequestColorManagedFrameRender(uint32_t(mVideoRendererID), frameTime,
                                                                          &answer, &record, kRequestKind, block);
    } else if (mSequenceRenderSuite && mSequenceRenderSuite->RequestFrameRender) {
        result = mSequenceRenderSuite->RequestFrameRender(uint32_t(mVideoRendererID), frameTime, &answer, &r,
                                                          kRequestKind, block);
    }
    // A refused request gets no callback to close its block.
    if (result < 0) tr::AddBlockEnd(block);
    return result;
}

}  // namespace Wrenfield
