// Smart rendering: the host enumerates the sequence's segments whose media already hold the
// export's compressed format; their frames are requested compressed and filed as delivered.
#include "Export/SmartRendering.h"

#include "Codecs/CineFormMetadata.h"
#include "Module/DebugSettings.h"
#include "Export/FramePipeline.h"
#include "Gravis/PixelFormats.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "qelcore/Trace.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/VixelSuite.h"

#include <boost/endian/conversion.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

namespace Wrenfield {

using boost::endian::load_big_u32;

namespace {

constexpr int32_t kSegmentRequestKind = 4;
constexpr int32_t kMostOutstandingValidations = 30;
constexpr auto kValidationThrottle = std::chrono::milliseconds(15);
// Where a DNx frame header holds its compression id (most significant byte first), and the
// byte of its alpha flags.
constexpr size_t kDnxCompressionIDOffset = 40;
constexpr size_t kDnxAlphaFlagsOffset = 7;

std::atomic<int64_t> sValidationWaitStepMs{kDnxValidationWaitStep.count()};
std::atomic<int32_t> sValidationTimeouts{kDnxValidationTimeouts};

const zpVixelSuite* GetProcessVixelSuite() {
    static std::atomic<const zpVixelSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kVixelSuiteName, kVixelSuiteVersion);
}

// The DNx check's shared state. Every request's context holds it, so a frame that arrives
// after the export stopped waiting finds it still there.
struct ValidationState {
    qelcore::threads::Gate gate;
    std::atomic<int32_t> outstanding{0};
    uint32_t expectedCode = 0;
    int32_t alphaMode = 0;
    std::mutex validMutex;
    std::set<int64_t> valid;
};

// One segment-frame request; freed by the completion, or by the requester when refused.
struct SegmentRequestContext {
    uint64_t owner = 0;  // the exporter object's weak identity
    int64_t frameTime = 0;
    int32_t callerValue = 0;
    int64_t segmentID = 0;
    std::shared_ptr<ValidationState> validation;  // only for the DNx check
};

// Every bit the alpha mode asks of the frame's alpha flags.
uint8_t AlphaMask(int32_t alphaMode) { return alphaMode == 1 ? 1 : alphaMode == 2 ? 5 : 0; }

// Whether a delivered validation frame holds the expected compression and alpha.
bool IsValidDnxFrame(const ValidationState& v, void* frame, int32_t status) {
    const zpVixelSuite* vixel = GetProcessVixelSuite();
    if (status != kZpResultSuccess || !frame || !vixel || !vixel->GetPixels || !vixel->GetRowBytes) return false;
    char* data = nullptr;
    int32_t size = 0;
    if (vixel->GetPixels(frame, 0, &data) != kZpResultSuccess || !data) return false;
    // A compressed frame's row bytes are its byte size; one too short for the header fields
    // does not validate.
    if (vixel->GetRowBytes(frame, &size) != kZpResultSuccess || size < int32_t(kDnxCompressionIDOffset + 4))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const uint32_t code = load_big_u32(bytes + kDnxCompressionIDOffset);
    const uint8_t mask = AlphaMask(v.alphaMode);
    return code == v.expectedCode && (bytes[kDnxAlphaFlagsOffset] & mask) == mask;
}

void ValidationFrameArrived(const SegmentRequestContext& context, void* frame, int32_t status) {
    ValidationState& v = *context.validation;
    const bool valid = IsValidDnxFrame(v, frame, status);
    if (frame) {
        const zpVixelSuite* vixel = GetProcessVixelSuite();
        if (vixel && vixel->DisposeFrameBuffer) vixel->DisposeFrameBuffer(frame);
    }
    if (valid) {
        const std::lock_guard lock(v.validMutex);
        v.valid.insert(context.segmentID);
    }
    if (v.outstanding.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) v.gate.Open();
}

qelcore::debug::TraceSwitch& SmartRenderingTrace() {
    static qelcore::debug::TraceSwitch sSwitch("SmartRendering", 5);
    return sSwitch;
}

void TraceLine(qelcore::debug::TraceSwitch& trace, const std::string& text) {
    if (trace.Enabled()) qelcore::debug::Trace(trace.Category(), trace.Level(), text + "\r\n");
}

std::string TimecodeText(int64_t time, int64_t frameDuration) {
    const std::array<char, 11> text = CineFormTimecodeText(time, frameDuration);
    return std::string(text.data(), text.size());
}

}  // namespace

const zpSmartRenderingSuite* GetSmartRenderingSuite() {
    static std::atomic<const zpSmartRenderingSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kSmartRenderingSuiteName, kSmartRenderingSuiteVersion);
}
const zpVideoSegmentSuite* GetVideoSegmentSuite() {
    static std::atomic<const zpVideoSegmentSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kVideoSegmentSuiteName, kVideoSegmentSuiteVersion);
}
const zpVideoSegmentRenderSuite* GetVideoSegmentRenderSuite() {
    static std::atomic<const zpVideoSegmentRenderSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kVideoSegmentRenderSuiteName, kVideoSegmentRenderSuiteVersion);
}
const zpClipRenderSuite* GetClipRenderSuite() {
    static std::atomic<const zpClipRenderSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kClipRenderSuiteName, kClipRenderSuiteVersion);
}

bool IsSmartRenderCodec(uint32_t code) {
    switch (code) {
    case FourCC("apch"):
    case FourCC("apcn"):
    case FourCC("apco"):
    case FourCC("apcs"):
    case FourCC("ap4h"):
    case FourCC("ap4x"):
    case FourCC("AVdh"):
    case FourCC("AVdn"):
    case FourCC("CFHD"):
    case FourCC("rle "):
    case FourCC("dvc "):
        return true;
    default:
        return false;
    }
}

uint32_t SmartRenderTag(uint32_t code, int32_t bitDepthCode) {
    if (code == FourCC("CFHD"))
        return qelmediatypes::PixelFormatName(bitDepthCode == 2 ? "@CFY" : "@CFH");
    return CompressedFrameFormatName(code);
}

zpResult AddSmartRenderSegment(void* exporter, const SmartRenderSegment* segment) {
    if (!exporter || !segment) return kZpResultError;
    // The host's record is packed and may lie at any address: its fields are read by value.
    const int64_t startFrame = segment->startFrame;
    static_cast<Wrenfield*>(exporter)->mSegments[startFrame] = *segment;
    return kZpResultSuccess;
}

void SegmentFrameCallback(void* contextPointer, void* frame, int32_t status) {
    const std::unique_ptr<SegmentRequestContext> context(static_cast<SegmentRequestContext*>(contextPointer));
    if (!context) return;
    try {
        if (context->validation) {
            ValidationFrameArrived(*context, frame, status);
            return;
        }
        // Filed as the frame callback files every frame; a host failure stops the export.
        SequenceRender_GetFrameReturnRec answer{0, status != kZpResultSuccess ? kSmartRenderFrameFailed : 0,
                                                context->callerValue};
        Wrenfield::AsyncGetFrameCallbackThunk(0, context->owner, context->frameTime, frame, &answer);
    } catch (...) {
        // Nothing may reach the host's render thread.
    }
}

zpSegmentRenderRequest Wrenfield::MakeSegmentRenderRequest() const {
    const ExportSettings& s = mSettings;
    int64_t num = s.pixelAspectNumerator, den = s.pixelAspectDenominator;
    if (const int64_t g = std::gcd(num, den); g > 1) num /= g, den /= g;
    return {mSmartRenderTag,   s.width, s.height, int32_t(num), int32_t(den), GetFieldTypeParam(GetExporterID()),
            kSegmentRequestKind};
}

zpResult Wrenfield::InitSmartRendering() {
    const ExportSettings& s = mSettings;
    const uint32_t code = s.videoCodec;
    if (!IsSmartRenderCodec(code) || KMX::GetApplicationType() == 1 ||
        GetDebugBool(qelcore::debug::DebugDatabase::Get(), kDebugSmartRenderingDisabled, false))
        return kZpResultSuccess;
    const uint32_t exporterID = GetExporterID();

    // Which of the segment suites' slots this host takes.
    uint8_t answer[16] = {};
    if (mExportInfoSuite && mExportInfoSuite->GetExportSourceInfo)
        mExportInfoSuite->GetExportSourceInfo(exporterID, kExportInfoSegmentListKind, answer);
    const bool newer = answer[4] != 0;

    const zpVideoSegmentSuite* segments = GetVideoSegmentSuite();
    const auto acquire = segments ? (newer ? segments->AcquireVideoSegments : segments->AcquireVideoSegmentsLegacy)
                                  : nullptr;
    int32_t segmentsID = 0;
    if (!acquire || !mExportRequest || acquire(mExportRequest->timelineID, &segmentsID) < 0) {
        TraceLine(SmartRenderingTrace(), "QuickTime smart rendering initialization error.");
        return kZpResultSuccess;
    }
    mVideoSegmentsID = segmentsID;

    const uint32_t tag = SmartRenderTag(code, s.bitDepthCode);
    const bool dnx = IsDNxCodec(code);
    // DNx segments are registered only while this machine has no DNx compressor of its own.
    bool registration = !(dnx && Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd")));
    // A colour-managed export whose value is set converts its frames: nothing passes through.
    // An export without that record (selector 9) counts as one without a value.
    if (mColorManagedExportRequest) {
        const auto* value = reinterpret_cast<const uint8_t*>(mColorManagedExportRequest) +
                            offsetof(ColorManagedExportRequestRecord, colorManagedValue);
        if (!qelcore::utility::Guid::GuidFromBytes(value).IsNull()) registration = false;
    }
    const zpSmartRenderingSuite* suite = GetSmartRenderingSuite();
    if (registration && suite) {
        const bool colorManaged = CodecAllowsColorManagedOutput(code, s.deepColor != 0);
        // Selector 9 brings no colour-managed record: its segments are registered with a nil
        // colour space.
        static constexpr uint8_t kNilColorSpace[16] = {};
        const uint8_t* colorSpace = mColorManagedExportRequest ? mExportRequest->colorSpace : kNilColorSpace;
        const auto withColor = newer ? suite->RegisterColorManagedSegments : suite->RegisterColorManagedSegmentsLegacy;
        const auto plain = newer ? suite->RegisterSegments : suite->RegisterSegmentsLegacy;
        if (colorManaged && withColor)
            withColor(AddSmartRenderSegment, this, segmentsID, s.frameDuration, tag, colorSpace);
        else if (!colorManaged && plain)
            plain(AddSmartRenderSegment, this, segmentsID, s.frameDuration, tag);
    }

    // The tag is what the segment requests ask for, the checks' requests included.
    mSmartRenderTag = tag;
    if (dnx && !mSegments.empty()) ValidateDnxSegments();
    if (code == FourCC("ap4h") || code == FourCC("ap4x")) ValidateProRes4444Segments();
    if (mSegments.empty()) {
        mSmartRenderTag = qelmediatypes::kPixelFormat_Invalid;
        TraceLine(SmartRenderingTrace(), "QuickTime smart rendering disabled.");
    } else {
        TraceLine(SmartRenderingTrace(),
                  "QuickTime smart rendering enabled for " + std::to_string(mSegments.size()) + " clip(s).");
    }
    return kZpResultSuccess;
}

void Wrenfield::ValidateDnxSegments() {
    const zpVideoSegmentRenderSuite* suite = GetVideoSegmentRenderSuite();
    const uint32_t exporterID = GetExporterID();
    auto state = std::make_shared<ValidationState>();
    state->expectedCode = uint32_t(mDNxParamHelper.GetEncodedCompressionID(exporterID, mParamGroup, mExportParamSuite));
    state->alphaMode = GetIntParam(exporterID, kDNxAlphaTypeParam) == 1 ? 1 : 0;
    const zpSegmentRenderRequest request = MakeSegmentRenderRequest();

    // Frames that do not come within the time-outs leave their segments unvalidated; a wait to
    // send more requests counts towards them as the wait for the last ones does.
    static qelcore::debug::TraceSwitch sTimeoutTrace("Wrenfield", 5);
    const std::chrono::milliseconds step(sValidationWaitStepMs.load());
    const int32_t mostTimeouts = sValidationTimeouts.load();
    int32_t timeouts = 0;
    const auto timedOut = [&] {
        TraceLine(sTimeoutTrace, "DNx validation timeout!");
        return ++timeouts >= mostTimeouts;
    };

    std::set<int64_t> asked;
    for (const auto& [start, segment] : mSegments) {
        if (timeouts >= mostTimeouts) break;
        if (!asked.insert(int64_t(segment.segmentID)).second) continue;
        uint8_t canValidate = 0;
        if (!suite || !suite->CanValidateSegment || !suite->RequestSegmentFrame ||
            suite->CanValidateSegment(segment.segmentID, &canValidate) != kZpResultSuccess || canValidate == 0)
            continue;
        auto stalledSince = std::chrono::steady_clock::now();
        while (state->outstanding.load(std::memory_order_acquire) > kMostOutstandingValidations) {
            std::this_thread::sleep_for(kValidationThrottle);
            if (std::chrono::steady_clock::now() - stalledSince < step) continue;
            if (timedOut()) break;
            stalledSince = std::chrono::steady_clock::now();
        }
        if (timeouts >= mostTimeouts) break;
        auto* context = new SegmentRequestContext{GetWeakID(), 0, 0, segment.segmentID, state};
        state->outstanding.fetch_add(1, std::memory_order_acq_rel);
        int64_t requestID = 0;
        if (suite->RequestSegmentFrame(segment.segmentID, &request, segment.sourceStartFrame * mSettings.frameDuration,
                                       SegmentFrameCallback, context, &requestID) < 0) {
            // Refused: no frame comes for it.
            delete context;
            state->outstanding.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    while (timeouts < mostTimeouts && state->outstanding.load(std::memory_order_acquire) > 0) {
        state->gate.Close();
        if (state->outstanding.load(std::memory_order_acquire) <= 0) break;
        if (!state->gate.Pass(int32_t(step.count()))) timedOut();
    }
    std::set<int64_t> valid;
    {
        const std::lock_guard lock(state->validMutex);
        valid = state->valid;
    }
    RemoveInvalidSegments(valid);
}

void Wrenfield::ValidateProRes4444Segments() {
    const zpClipRenderSuite* suite = GetClipRenderSuite();
    const int32_t depth = mSettings.bitDepthCode;
    const bool exportAlpha = depth == 3 || depth == 5;
    std::set<int64_t> valid;
    for (const auto& [start, segment] : mSegments) {
        if (segment.segmentID == 0 || !suite || !suite->GetClipPixelFormat) continue;
        uint32_t format = qelmediatypes::kPixelFormat_Invalid;
        if (suite->GetClipPixelFormat(segment.segmentID, 0, &format) != kZpResultSuccess ||
            format == qelmediatypes::kPixelFormat_Invalid)
            continue;
        if (qelmediatypes::HasAlphaClass(GV::SDKToBEPixelFormat(format).flags) == exportAlpha)
            valid.insert(int64_t(segment.segmentID));
    }
    RemoveInvalidSegments(valid);
}

void Wrenfield::RemoveInvalidSegments(const std::set<int64_t>& validIDs) {
    std::erase_if(mSegments, [&](const auto& entry) { return !validIDs.contains(int64_t(entry.second.segmentID)); });
}

int32_t Wrenfield::SmartRenderFrame(int32_t callerValue) {
    if (mSmartRenderTag == qelmediatypes::kPixelFormat_Invalid) return kSmartRenderNotApplicable;
    const int64_t n = mNextFrameToRequest;
    auto it = mSegments.upper_bound(n);
    if (it == mSegments.begin()) return kSmartRenderNotApplicable;
    const SmartRenderSegment& segment = (--it)->second;
    if (n < segment.startFrame || n >= segment.endFrame) return kSmartRenderNotApplicable;
    const zpVideoSegmentRenderSuite* suite = GetVideoSegmentRenderSuite();
    if (!suite || !suite->RequestSegmentFrame) return kSmartRenderNotApplicable;

    const zpSegmentRenderRequest request = MakeSegmentRenderRequest();
    const int64_t frameDuration = mSettings.frameDuration;
    if (n == segment.startFrame) {
        static qelcore::debug::TraceSwitch sTrace("Wrenfield", 6);
        TraceLine(sTrace, "Smart rendering: " + TimecodeText(segment.startFrame * frameDuration, frameDuration) +
                              " - " + TimecodeText(segment.endFrame * frameDuration, frameDuration));
    }
    auto* context = new SegmentRequestContext{GetWeakID(), n * frameDuration, callerValue, segment.segmentID, nullptr};
    int64_t requestID = 0;
    // The context belongs to the completion once the host accepts the request (it may have
    // run already when the call returns).
    const zpResult result =
        suite->RequestSegmentFrame(segment.segmentID, &request, (segment.sourceStartFrame - segment.startFrame + n) *
                                                                    frameDuration,
                                   SegmentFrameCallback, context, &requestID);
    if (result < 0) delete context;
    return result;
}

void Wrenfield::ReleaseVideoSegments() {
    if (mVideoSegmentsID == 0) return;
    const zpVideoSegmentSuite* suite = GetVideoSegmentSuite();
    if (suite && suite->ReleaseVideoSegments) suite->ReleaseVideoSegments(mVideoSegmentsID);
    mVideoSegmentsID = 0;
}

namespace smartrendering::testing {
void SetDnxValidationWait(std::chrono::milliseconds step, int32_t timeouts) {
    sValidationWaitStepMs = step.count();
    sValidationTimeouts = timeouts;
}
void Reset() { SetDnxValidationWait(kDnxValidationWaitStep, kDnxValidationTimeouts); }
}  // namespace smartrendering::testing

}  // namespace Wrenfield
