// One export: from the host's request to the finished movie and the released renderers.
#include "Module/DebugSettings.h"
#include "Export/ExportResults.h"
#include "Export/ExporterCalcMaxRequests.h"
#include "Export/FramePipeline.h"
#include "Gravis/PixelFormats.h"
#include "KMX/KMX.h"
#include "Export/MovieFile.h"
#include "Pallant/DNxHD.h"
#include "Pallant/Switches.h"
#include "ParamIDs.h"
#include "Module/RenderPixelFormat.h"
#include "Module/VideoCodecCatalogue.h"
#include "Pallant/H264Codec.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"
#include "qelcore/Trace.h"
#include "qelmediatypes/TickTime.h"

#include <chrono>
#include <limits>
#include <thread>

namespace Wrenfield {

namespace {

// Made when the library loads; the marker names the request limit of the running export.
const std::string kMaxRequestsMarkerKey = "ExporterMaxRequests: ";

// Does nothing while the switch is off, so the message is only built when it will be traced. The
// code goes through int32_t, so the text shows a signed decimal number, not four characters.
void TraceMissingCodec(qelcore::debug::TraceSwitch& traceSwitch, const char* what, uint32_t code) {
    if (!traceSwitch.Enabled()) return;
    qelcore::debug::Trace(traceSwitch.Category(), traceSwitch.Level(),
                          std::string("The ") + what + " codec fourcc of " + std::to_string(int32_t(code)) +
                              " is not installed.\r\n");
}

}  // namespace

// The renderers and the request-limit marker of one run, given back on every way out of it:
// the renderers first (the video renderer once no frame callback is running), then the marker.
class Wrenfield::RunHold {
public:
    // Export makes the hold only after CheckExportRequest has passed, so a refused request has no
    // renderer or marker to give back.
    explicit RunHold(Wrenfield& exporter) : mExporter(exporter) {}
    ~RunHold() {
        ReleaseRenderers();
        RemoveMarker();
    }
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

    // The flag is set last and is what RemoveMarker tests, so an export without video, which never
    // gets here, removes nothing.
    void SetMarker(int32_t requestLimit) {
        qelcore::utility::StringValue limitText;
        MakeIntStringValue(limitText, requestLimit);
        qelcore::debug::vimble::TrailMarker(kMaxRequestsMarkerKey, limitText);
        mMarkerSet = true;
    }
    // Can be called again without effect, because each release returns at once when its renderer
    // ID is 0. Export calls it before its usage reports and the destructor calls it once more.
    void ReleaseRenderers() {
        mExporter.ReleaseVideoRenderer();
        mExporter.ReleaseAudioRenderer();
    }
    void RemoveMarker() {
        if (!mMarkerSet) return;
        qelcore::debug::vimble::RemoveTrailMarker(kMaxRequestsMarkerKey);
        mMarkerSet = false;
    }

private:
    Wrenfield& mExporter;
    bool mMarkerSet = false;
};

// The acquire pairs with the atomic exchanges by which the frame callback stores an error on a
// host render thread.
bool Wrenfield::HasAsyncError() const { return mFirstError.load(std::memory_order_acquire) != 0; }

// Checks the request, starts the media asked for, writes the movie and finishes its file. A failed
// start returns its own code at once, and the hold then releases whatever had been started. s is a
// reference to mSettings, so a value changed during the run, such as an end time moved back by a
// cancel, is what the later steps read.
zpResult Wrenfield::Export() {
    PrepareExport();
    const ExportSettings& s = mSettings;
    if (const zpResult r = CheckExportRequest(); r != kZpResultSuccess) return r;

    RunHold hold(*this);
    if (s.hasVideo) {
        if (const zpResult r = StartVideo(hold); r != kZpResultSuccess) return r;
    }
    if (s.hasAudio) {
        if (const zpResult r = StartAudio(); r != kZpResultSuccess) return r;
    }
    const zpResult result = FinishMovieFile(WriteMovie());

    // Released here rather than left to the destructor, so that no frame callback is running when
    // the usage reports are made.
    hold.ReleaseRenderers();
    if (s.hasVideo) {
        ReportVideoUsage();
        hold.RemoveMarker();
    }
    if (s.hasAudio) ReportAudioUsage();
    return result;
}

zpResult Wrenfield::CheckExportRequest() {
    const ExportSettings& s = mSettings;
    const uint32_t id = GetExporterID();
    if (!s.hasVideo && !s.hasAudio) return kResultNothingToExport;

    if (!IsCodecInList(*this, true, s.videoCodec)) {
        static qelcore::debug::TraceSwitch traceSwitch("Wrenfield", 5);
        TraceMissingCodec(traceSwitch, "video", s.videoCodec);
        return kResultVideoCodecMissing;
    }
    if (!IsCodecInList(*this, false, s.audioCodec)) {
        static qelcore::debug::TraceSwitch traceSwitch("Wrenfield", 5);
        TraceMissingCodec(traceSwitch, "audio", s.audioCodec);
        return kResultAudioCodecMissing;
    }

    // ProRes 4444 from an H.264 source is refused; from another non-4444 source it draws a warning.
    if (s.videoCodec == FourCC("ap4h") && mExportSourceUtilitiesSuite && mExporterUtilitySuite &&
        mExportSourceUtilitiesSuite->HasSourceInfo(id) != 0) {
        const uint32_t source = mExportSourceUtilitiesSuite->GetSourceVideoCodec(id);
        auto& localizer = qelcore::config::Localizer::Get();
        // Only these two source codes are refused. A source that is neither of them nor ap4h gets
        // the warning below, and its export goes on.
        if (source == FourCC("H264") || source == FourCC("AVC1")) {
            const std::u16string title = localizer.Localize(
                "$$$/Tavrel/Exporters/Velquin/TranscodeH264To4444ErrorMessageTitle=Corvane Ferrant");
            const std::u16string message = localizer.Localize(
                "$$$/Tavrel/Exporters/Velquin/TranscodeH264To4444ErrorMessage=The encoding of your source media "
                "failed as encoding from H.264 to ProRes 4444 is not supported.");
            mExporterUtilitySuite->ShowMessage(id, 3, title.c_str(), message.c_str());
            return kResultProRes4444FromH264;
        }
        if (source != FourCC("ap4h")) {
            const std::u16string warning = localizer.Localize(
                "$$$/Tavrel/Exporters/Velquin/TranscodeNon444To4444WarningMessage=Rendering to ProRes 4444 should "
                "only be used if your source media is using 444 color rendition. If your source media is 422, "
                "please choose one of the more suitable options to encode to ProRes HQ or ProRes LT instead.");
            mExportSourceUtilitiesSuite->ShowWarning(warning.c_str());
        }
    }

    // Nothing below may divide by a frame duration of 0 or count frames backwards, nor size an
    // audio buffer from a rate no audio has.
    if ((s.hasVideo && s.frameDuration <= 0) || s.startTime > s.endTime) return kZpResultError;
    // Both bounds are accepted: 1 and 768000 pass, 0 and 768001 do not. An export without audio
    // keeps the initial rate of 0, so the test applies only when there is audio.
    if (s.hasAudio && (s.sampleRate < kLowestAudioRate || s.sampleRate > kHighestAudioRate)) return kZpResultError;
    // A DNx alpha the codec library does not write is refused before anything is rendered.
    if (s.hasVideo && IsDNxCodec(s.videoCodec) &&
        !Pallant::WritesDNxAlphaType(GetIntParam(id, kDNxAlphaTypeParam)))
        return kResultDNxAlphaUnsupported;
    return kZpResultSuccess;
}

// Makes the renderer, fixes the request limit, then settles the pixel formats. If a later step
// fails, the renderer already made is released by the caller's RunHold.
zpResult Wrenfield::StartVideo(RunHold& hold) {
    const ExportSettings& s = mSettings;
    const uint32_t id = GetExporterID();
    const uint64_t fd = uint64_t(s.frameDuration);
    // Frame numbers round down and the end frame is exclusive. With a frame duration of 100 ticks,
    // a start of 250 and an end of 1000 give first frame 2 and end frame 10, so frames 2 to 9 are
    // exported. CheckExportRequest has already refused a duration of 0.
    mFirstFrame = int32_t(uint64_t(s.startTime) / fd);
    mEndFrame = int32_t(uint64_t(s.endTime) / fd);
    mNextFrameToRequest = mNextFrameToWrite = mFirstFrame;

    if (const zpResult r = StartVideoRenderer(); r != kZpResultSuccess) return r;

    // ExporterCalcMaxRequests only tests this for zero: 5 makes it count 16 bytes a pixel, 0 makes
    // it count 4. The || binds tighter than the ?:, so either condition alone selects 5.
    const int32_t depth = GetBoolParam(id, kRenderDeepColorParam) || s.bitDepthCode > 3 ? 5 : 0;
    mRequestLimit = ExporterCalcMaxRequests(uint32_t(s.width), uint32_t(s.height), depth,
                                            Pallant::EnableMoreQueuedRendersForQuickTime());
    // Comes after the calculation, so it also beats the debug override, and before SetMarker, so
    // the marker names the limit really used.
    if (KMX::GetApplicationType() == 1) mRequestLimit = 1;
    hold.SetMarker(mRequestLimit);

    // Cleared first, so that only the one format chosen below is in the list.
    mRequestedPixelFormats.clear();
    if (s.videoCodec == FourCC("avc1")) {
        // Must come before mH26xEncoder is read, since the encoder decides the input format. That
        // format is requested of the host as it is and, translated, becomes the format
        // PrepareH26xFrame converts into.
        if (const zpResult r = SetUpH26xEncoder(); r != kZpResultSuccess) return r;
        const uint32_t input = mH26xEncoder->mInputPixelFormat;
        mRequestedPixelFormats.push_back(input);
        mRenderPixelFormat = GV::SDKToBEPixelFormat(input);
    } else {
        // The other codecs go the opposite way: the render format is chosen first and then
        // translated into the one requested of the host.
        mRenderPixelFormat = GetRenderPixelFormat(*this, s.videoCodec, s.bitDepthCode, s.deepColor != 0, s.height);
        mRequestedPixelFormats.push_back(GV::BEToSDKPixelFormat(mRenderPixelFormat));
    }
    // Starts the run's count at zero; the frame callback lowers it for codecs other than H.26x.
    mFramesInFlight.exchange(0);
    return kZpResultSuccess;
}

// Turns the export range into audio sample positions, then makes the renderer. The ticks of one
// sample are cut to a whole number.
zpResult Wrenfield::StartAudio() {
    const ExportSettings& s = mSettings;
    const int64_t sampleDuration = s.sampleRate != 0
                                       ? int64_t(double(qelmediatypes::kTicksPerSecond) / double(s.sampleRate))
                                       : std::numeric_limits<int64_t>::max();
    int64_t start = s.startTime;
    int64_t end = s.endTime;
    // With video, the range is first aligned to frame boundaries, so that the sound covers whole
    // frames like the picture.
    if (s.hasVideo) {
        const int64_t fd = s.frameDuration != 0 ? s.frameDuration : std::numeric_limits<int64_t>::max();
        start = qelmediatypes::TickTime::AlignToFrame(start, fd);
        end = qelmediatypes::TickTime::AlignToFrame(end, fd);
    }
    mAudioStart = mAudioPosition = qelmediatypes::TickTime::ToFrame64(start, sampleDuration);
    mAudioEnd = qelmediatypes::TickTime::ToFrame64(end, sampleDuration);

    return StartAudioRenderer();
}

// Results 0 and 2 both count as a finished movie. The result is tested again after WriteVRMetadata
// because that call can turn it into a failure, and then the movie file is removed instead of
// renamed.
zpResult Wrenfield::FinishMovieFile(zpResult result) {
    const ExportSettings& s = mSettings;
    if (result == 0 || result == 2) result = WriteVRMetadata(result);
    // Only a finished movie, its VR metadata added, takes the output's name; anything else
    // leaves the output as it was.
    if (result == 0 || result == 2) {
        if (!MoveFinishedMovie(s.moviePath, s.outputPath)) result = kResultWriteFailed;
    } else {
        RemoveMovieFile(s.moviePath);
    }
    return result;
}

zpResult Wrenfield::StartVideoRenderer() {
    if (!mSequenceRenderSuite) return kZpResultError;
    uint32_t renderer = 0;
    zpResult r = mSequenceRenderSuite->MakeVideoRenderer(GetExporterID(), &renderer, mSettings.frameDuration);
    if (r != kZpResultSuccess) return r;
    // Stored before the completion proc is set, because ReleaseVideoRenderer finds the renderer
    // through this ID if that call fails.
    mVideoRendererID = int32_t(renderer);
    // The context is the exporter's weak ID, not its address, so a callback that arrives after the
    // exporter is gone can find that out in AsyncGetFrameCallbackThunk.
    r = mSequenceRenderSuite->SetAsyncRenderCompletionProc(renderer, AsyncGetFrameCallbackThunk, GetWeakID());
    if (r != kZpResultSuccess) ReleaseVideoRenderer();
    return r;
}

zpResult Wrenfield::StartAudioRenderer() {
    if (!mSequenceAudioSuite) return kZpResultError;
    // Room for 32 channel labels, the number handed over in channelCount; entries that are not
    // filled stay 0.
    int32_t labels[32] = {};
    int32_t channelCount = 32;
    GetAudioChannelLabels(labels, channelCount);
    uint32_t renderer = 0;
    const zpResult r = mSequenceAudioSuite->MakeAudioRenderer(
        GetExporterID(), mSettings.startTime, channelCount, labels, 6,
        float(GetAudioSampleRateForExport()), 3, &renderer);
    // Stored only on success; after a failure the ID stays as it was and ReleaseAudioRenderer has
    // no new renderer to release.
    if (r == kZpResultSuccess) mAudioRendererID = int32_t(renderer);
    return r;
}

void Wrenfield::ReleaseAudioRenderer() {
    if (mAudioRendererID == 0) return;
    if (mSequenceAudioSuite) mSequenceAudioSuite->ReleaseAudioRenderer(GetExporterID(), uint32_t(mAudioRendererID));
    mAudioRendererID = 0;
}

void Wrenfield::ReleaseVideoRenderer() {
    if (mVideoRendererID == 0) return;
    // Render threads may still be inside the frame callback: release only once none is.
    const bool simulateHang = GetDebugBool(qelcore::debug::DebugDatabase::Get(), kDebugSimulateVideoHang, false);
    // Looks every 50 ms and has no time limit. The count drops only after a callback has let go of
    // its frame references, so none is held once it reads 0. The debug setting was read once
    // before the loop, so when it is on the loop never ends.
    while (mCallbacksInProgress.load(std::memory_order_acquire) >= 1 || simulateHang)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    if (mSequenceRenderSuite) mSequenceRenderSuite->ReleaseVideoRenderer(GetExporterID(), uint32_t(mVideoRendererID));
    // An ID of 0 means there is no renderer, which makes a second release do nothing.
    mVideoRendererID = 0;
}

}  // namespace Wrenfield
