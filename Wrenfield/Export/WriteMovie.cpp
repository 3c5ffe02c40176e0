// The export thread's pass over the movie file: the writer, its tracks, the write loop, the
// drain of the frame pipeline, the closing samples and the finished movie.
#include "ParamIDs.h"
#include "Export/WriteMovie.h"

#include "Module/DebugSettings.h"
#include "Export/ExportResults.h"
#include "KMX/KMX.h"
#include "Export/MovieFile.h"
#include "Pallant/Switches.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "qelcore/Debug.h"
#include "qelcore/Guid.h"
#include "qelcore/Threads.h"
#include "qelmediatypes/TickTime.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <new>
#include <thread>

namespace Wrenfield {

using boost::endian::store_big_u32;

namespace {

constexpr int32_t kFrameGateWaitMs = 250;
constexpr auto kDrainPoll = std::chrono::milliseconds(5);
constexpr auto kDrainLimit = std::chrono::seconds(60);

// 29.97, 23.976, 11.988, 14.985 and 59.94 frames per second.
constexpr int64_t kNTSCFrameDurations[] = {qelmediatypes::kFrameDuration2997, qelmediatypes::kFrameDuration23976,
                                           qelmediatypes::kTicksPerSecond * 1001 / 12000,
                                           qelmediatypes::kTicksPerSecond * 1001 / 15000,
                                           qelmediatypes::kFrameDuration5994};

std::array<uint8_t, 10> AlphaUserData(bool alphaSet, bool invertAlpha, uint32_t matteColor) {
    std::array<uint8_t, 10> d{1, 1};
    store_big_u32(&d[2], (alphaSet ? 1u : 0u) | (invertAlpha ? 2u : 0u));
    if (alphaSet) {
        d[6] = uint8_t(matteColor);
        d[7] = uint8_t(matteColor >> 8);
        d[8] = uint8_t(matteColor >> 16);
        d[9] = 1;
    }
    return d;
}

std::array<uint8_t, 18> FieldUserData(int32_t fieldType) {
    std::array<uint8_t, 18> d{'F', 'I', 'E', 'L', 0, 1};
    store_big_u32(&d[6], fieldType == 1 || fieldType == 2 ? 1 : 0);
    store_big_u32(&d[10], fieldType == 2 ? 1 : 0);
    return d;
}

// The 32 planar float buffers one audio chunk is rendered into, and the byte buffer of the
// largest interleaved chunk.
class AudioBuffers {
public:
    bool Allocate(uint64_t chunk, uint32_t largestChunkBytes) {
        // 4 bytes a sample, the byte size saturating rather than wrapping.
        const uint64_t maxFloats = std::numeric_limits<size_t>::max() / sizeof(float);
        const size_t floats = size_t(chunk < maxFloats ? chunk : maxFloats);
        for (size_t c = 0; c < mChannels.size(); ++c) {
            mChannels[c].reset(new (std::nothrow) float[floats]);
            if (!mChannels[c]) return false;
            mPointers[c] = mChannels[c].get();
        }
        if (largestChunkBytes != 0) {
            mBytes.reset(new (std::nothrow) uint8_t[largestChunkBytes]);
            if (!mBytes) return false;
        }
        return true;
    }
    float* const* Channels() const { return mPointers.data(); }
    uint8_t* Bytes() const { return mBytes.get(); }

private:
    std::array<std::unique_ptr<float[]>, 32> mChannels;
    std::array<float*, 32> mPointers{};
    std::unique_ptr<uint8_t[]> mBytes;
};

struct Tracks {
    uint64_t video = 0;
    std::vector<uint64_t> audio;
    uint64_t captions = 0;
    uint64_t timecode = 0;
    uint64_t chapters = 0;
};

zpResult AddAudioTracks(Wrenfield& x, QT::QTWriter& writer, uint64_t chunk, std::vector<uint64_t>& tracks,
                        uint32_t& largestChunkBytes) {
    const uint32_t id = x.GetExporterID();
    const zpExportAudioParamSuite* suite = x.mExportAudioParamSuite;
    if (KMX::GetApplicationType() == 1 || !suite) {
        const AudioChannelLayout layout = x.SingleTrackChannelLayout(id, kFiveOneStoredAsCode);
        return x.AddAudioTrack(layout, false, 0, writer, chunk, tracks, largestChunkBytes);
    }
    // A count the host cannot give leaves the one track the audio renderer was made for.
    int32_t count = 1;
    if (suite->GetNumAudioTracks(id, &count) < 0) count = 1;
    for (int32_t i = 0; i < count; ++i) {
        const bool monoDiscrete = x.GetIntParam(id, kAudioStreamMonoDiscreteParam) == 5;
        const AudioChannelLayout layout = x.GetTrackChannelLayout(id, kFiveOneStoredAsCode, i);
        if (const zpResult r = x.AddAudioTrack(layout, monoDiscrete, i, writer, chunk, tracks, largestChunkBytes))
            return r;
    }
    return kZpResultSuccess;
}

// Every other track refers to the timecode track.
zpResult AddTimecodeReferences(QT::QTWriter& writer, const Tracks& t, bool video) {
    std::vector<uint64_t> from;
    if (video) from.push_back(t.video);
    from.insert(from.end(), t.audio.begin(), t.audio.end());
    if (t.chapters != 0) from.push_back(t.chapters);
    if (t.captions != 0) from.push_back(t.captions);
    for (uint64_t track : from)
        if (writer.AddTrackReference(track, t.timecode, QT::kReferenceTimecode) < 0) return kResultTrackFailed;
    return kZpResultSuccess;
}

struct Progress {
    float fraction = 0;
    bool done = false;
};

Progress ExportProgress(const Wrenfield& x) {
    const ExportSettings& s = x.mSettings;
    double videoFraction = 1, audioFraction = 1;
    bool videoDone = true, audioDone = true;
    if (s.hasVideo) {
        const int32_t end = x.GetEndFrameIndex();
        const int64_t span = int64_t(end) - x.mFirstFrame;
        videoDone = x.mNextFrameToWrite >= end;
        if (span > 0) videoFraction = double(int64_t(x.mNextFrameToWrite) - x.mFirstFrame) / double(span);
    }
    if (s.hasAudio) {
        const int64_t end = x.GetAudioEndSample();
        const int64_t span = end - x.mAudioStart;
        audioDone = x.mAudioPosition >= end;
        if (span > 0) audioFraction = double(x.mAudioPosition - x.mAudioStart) / double(span);
    }
    Progress p;
    p.done = videoDone && audioDone;
    p.fraction = float(s.hasVideo && s.hasAudio ? 0.5 * (videoFraction + audioFraction)
                                                : s.hasVideo ? videoFraction : audioFraction);
    return p;
}

// Blocks on the frame gate, for at most its limit, while nothing is ready to write: the next
// frame is not queued and, for H.264, the next frame to feed the encoder has not arrived.
void WaitForNextFrame(Wrenfield& x) {
    // Closed before looking: a frame filed after the look opens the gate again, so the wait
    // cannot miss it, and a gate left open by earlier callbacks does not let the loop spin.
    x.mRequestGate.Close();
    bool ready = false;
    {
        qelcore::threads::RecursiveMutexLock lock(x.mFrameQueueLock, kLockLimitMs);
        ready = x.mFrameQueue.count(x.mNextFrameToWrite) != 0;
    }
    if (!ready && x.mSettings.videoCodec == FourCC("avc1")) {
        qelcore::threads::RecursiveMutexLock lock(x.mH26xFrameLock, kLockLimitMs);
        ready = x.mH26xFrames.count(x.mFirstFrame + x.mH26xFramesFed) != 0;
    }
    if (!ready) x.mRequestGate.Pass(kFrameGateWaitMs);
}

// A cancel ends the movie at the first frame boundary that its video, its audio and the H.264
// encoder have all reached: the video frame that the audio, written up to a frame ahead, runs
// into is still written, the audio is written up to the end of the last frame, and the captions
// and chapters that start from there on are left out. Without video the movie ends with the
// audio written. True while something is left to write before that end.
bool CutAtTheCancel(Wrenfield& x) {
    ExportSettings& s = x.mSettings;
    const int64_t sampleTicks =
        s.sampleRate > 0 ? qelmediatypes::kTicksPerSecond / s.sampleRate : std::numeric_limits<int64_t>::max();
    if (s.hasVideo) {
        int64_t cut = x.mNextFrameToWrite;
        // The frames the audio written so far reaches into (the write loop's own ratio).
        const uint64_t perFrame = uint64_t(s.sampleRate) * s.sampleDuration;
        if (s.hasAudio && perFrame != 0 && s.movieTimescale != 0) {
            const uint64_t written = uint64_t(x.mAudioPosition - x.mAudioStart) * s.movieTimescale;
            cut = std::max(cut, int64_t(x.mFirstFrame) + int64_t((written + perFrame - 1) / perFrame));
        }
        // Every frame the H.264 encoder has taken is written, so that its pictures stay whole.
        if (s.videoCodec == FourCC("avc1")) cut = std::max(cut, int64_t(x.mFirstFrame) + x.mH26xFramesFed);
        if (cut >= x.GetEndFrameIndex()) return true;  // nothing to cut: the rest is written
        std::atomic_ref<int32_t>(x.mEndFrame).store(int32_t(cut), std::memory_order_release);
        s.endTime = std::min(s.endTime, cut * s.frameDuration);
    } else {
        s.endTime = std::min(s.endTime, x.mAudioPosition * sampleTicks);
    }
    s.cutShort = true;
    if (s.hasAudio) {
        const int64_t audioEnd = qelmediatypes::TickTime::ToFrame64(s.endTime, sampleTicks);
        std::atomic_ref<int64_t>(x.mAudioEnd).store(std::max(x.mAudioPosition, audioEnd), std::memory_order_release);
    }
    return !ExportProgress(x).done;
}

zpResult WriteLoop(Wrenfield& x, QT::QTWriter& writer, const Tracks& t, uint64_t chunk, const AudioBuffers& buffers) {
    const ExportSettings& s = x.mSettings;
    zpResult result = kZpResultSuccess;
    const auto running = [&] { return x.mStop.load() == 0 && !x.HasAsyncError(); };
    const auto stop = [&] { x.mStop.exchange(1); };
    const auto step = [&](zpResult r) {
        if (r == kZpResultSuccess) return;
        result = r;
        stop();
    };
    bool cancelled = false;
    do {
        if (x.mStop.load() == 0 && x.HasAsyncError()) {
            result = x.mFirstError.load();
            stop();
        }
        if (running() && s.videoCodec == FourCC("avc1")) step(x.ReportH26xFeedFailure(x.FeedH26xEncoder()));
        if (running()) step(x.WriteQueuedVideoFrames(writer, t.video));
        if (running()) step(x.RequestMoreFrames());
        if (running() && s.hasAudio)
            step(x.WriteAudioChunk(writer, chunk, t.audio, buffers.Channels(), buffers.Bytes()));
        if (running()) {
            result = kZpResultSuccess;
            const Progress p = ExportProgress(x);
            if (p.done) {
                stop();
                if (cancelled) result = kExportProgressCancelled;
            } else if (!cancelled) {  // once cancelled, the movie is finished up to its cut unasked
                result = x.UpdateExportProgress(p.fraction);
                if (result == kExportProgressCancelled) {
                    cancelled = true;
                    if (CutAtTheCancel(x)) {
                        result = kZpResultSuccess;
                    } else {
                        stop();
                    }
                }
            }
        }
        if (running() && s.hasVideo && x.mNextFrameToWrite < x.GetEndFrameIndex() && x.mPendingRepeatCount <= 0)
            WaitForNextFrame(x);
    } while (x.mStop.load() == 0);
    return result;
}

// Waits until no frame callback runs (and, with pass-through segments, no request is in
// flight), then finishes the encoder. False when the wait passed its limit.
bool DrainFramePipeline(Wrenfield& x) {
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    const auto waitWhile = [&](const auto& busy) {
        while (busy()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + kDrainPoll);
        }
        return true;
    };
    bool drained = true;
    if (x.mSettings.hasVideo) {
        drained = waitWhile([&] { return x.mCallbacksInProgress.load() != 0; });
        if (drained && !x.mSegments.empty()) drained = waitWhile([&] { return x.mFramesInFlight.load() != 0; });
    }
    x.FinishH26xEncoding();
    return drained;
}

}  // namespace

uint64_t AudioChunkSize(const ExportSettings& s) {
    uint64_t chunk = s.sampleRate > 0 ? uint64_t(s.sampleRate) : 0;
    if (s.hasAudio && s.hasVideo)
        for (int64_t d : kNTSCFrameDurations)
            if (s.frameDuration == d) return chunk * 1001 / 1000;
    return chunk;
}

zpResult Wrenfield::UpdateExportProgress(float fraction) {
    if (!(fraction >= 0.0f)) fraction = 0.0f;  // NaN as well
    if (fraction > 1.0f) fraction = 1.0f;
    if (!mExportProgressSuite) return kZpResultSuccess;
    const zpResult answer = mExportProgressSuite->UpdateProgressPercent(GetExporterID(), fraction);
    if (answer == kExportProgressSuspended) {
        mExportProgressSuite->WaitForResume(GetExporterID());
        return kZpResultSuccess;
    }
    return answer;
}

zpResult Wrenfield::WriteMovie() {
    const ExportSettings& s = mSettings;
    const bool video = s.hasVideo != 0;
    const uint32_t timescale = video ? s.movieTimescale : uint32_t(s.sampleRate);
    const auto& db = qelcore::debug::DebugDatabase::Get();

    const std::shared_ptr<QT::QTWriter> writerHandle = QT::CreateQTWriter();
    if (!writerHandle) return kResultNotMade;
    QT::QTWriter& writer = *writerHandle;
    const int32_t diskBuffers =
        Pallant::EnableQueuedDiskWritesForQuickTime() ? GetDebugInt(db, kDebugNumQueuedDiskWriteBuffers, 4) : 0;
    // The movie goes into its unfinished file; the export run gives it the output's name.
    if (!MayReplaceOutput(s.outputPath)) return kResultAccessDenied;
    RemoveMovieFile(s.moviePath);  // a stale one, or a link planted in its place
    RemoveStaleMovieFiles(s.outputPath);
    if (const int32_t r = writer.Open(s.moviePath.c_str(), timescale, diskBuffers); r < 0)
        return r == QT::kErrAccessDenied ? kResultAccessDenied : kResultWriteFailed;
    mDVFrameCounter = 0;

    // Tracks, each only while every earlier step succeeded.
    const uint64_t chunk = AudioChunkSize(s);
    zpResult result = kZpResultSuccess;
    Tracks t;
    uint32_t largestChunkBytes = 0;
    if (video) result = AddVideoTrack(writer, t.video);
    if (result == kZpResultSuccess && s.hasAudio)
        result = AddAudioTracks(*this, writer, chunk, t.audio, largestChunkBytes);
    AudioBuffers buffers;
    if (!buffers.Allocate(chunk, largestChunkBytes) && result == kZpResultSuccess) result = kResultNotMade;
    if (result == kZpResultSuccess && video && !mCaptions.empty()) result = AddClosedCaptionTrack(writer, t.captions);
    if (result == kZpResultSuccess) result = AddTimecodeTrack(writer, timescale, t.timecode);
    if (result == kZpResultSuccess && !mMarkers.empty() && (video || s.hasAudio))
        result = AddChapterTrack(writer, timescale, t.video, t.audio, t.chapters);
    if (result == kZpResultSuccess) result = AddTimecodeReferences(writer, t, video);

    if (GetDebugBool(db, kDebugEnableNativeProgressString, false) && mExportProgressSuite)
        mExportProgressSuite->SetProgressString(GetExporterID(), u"Exporting natively");
    if (s.videoCodec == FourCC("CFHD")) mExportGuid = qelcore::utility::Guid::Create();

    if (result == kZpResultSuccess) result = WriteLoop(*this, writer, t, chunk, buffers);

    if (!DrainFramePipeline(*this)) {
        qelcore::debug::DoSimpleAssert("Wrenfield/Export/WriteMovie", __LINE__, "Wrenfield::WriteMovie", "drained",
                                       "frame callbacks or requests still running 60 seconds after the write loop");
        result = kZpResultError;
    }

    // The closing samples, unless the export failed.
    if ((result == kZpResultSuccess || result == kExportProgressCancelled) && !HasAsyncError()) {
        static constexpr uint8_t kFrameNumberZero[4] = {};
        if (writer.AddSample(t.timecode, kFrameNumberZero, sizeof kFrameNumberZero, 1, writer.GetDuration(), 0, 0,
                             0) < 0) {
            result = kResultWriteFailed;
        } else {
            if (t.captions != 0) WriteClosedCaptionSamples(writer, t.captions);
            result = WriteChapterSamples(writer, t.chapters);
            if (s.bitDepthCode == 3 || s.bitDepthCode == 5) {
                const auto alpha = AlphaUserData(mAlpha != 0, mInvertAlpha != 0, mMatteColor);
                writer.AddMovieUserData(FourCC("ALFA"), alpha.data(), uint32_t(alpha.size()));
            }
            const auto fields = FieldUserData(s.fieldType);
            writer.AddMovieUserData(FourCC("FIEL"), fields.data(), uint32_t(fields.size()));
        }
    }

    const bool finished = writer.Finish() >= 0;
    // A render failure is never reported as success or as a cancel; a movie that could not be
    // completed is never reported as written.
    if ((result == kZpResultSuccess || result == kExportProgressCancelled) && HasAsyncError())
        result = mFirstError.load();
    if (!finished && result == kZpResultSuccess) result = kZpResultError;
    return result;
}

}  // namespace Wrenfield
