// The host's side of an export: the output file, its renderers, the source it knows, and what
// it showed the user. Owned by the Host.
#pragma once

#include "sdk/ColorRecords.h"
#include "sdk/SmartRenderingSuite.h"
#include "sdk/ExportInfoSuite.h"
#include "Renderer.h"
#include "SequenceTimeline.h"
#include "SourceMovie.h"
#include "sdk/VideoSegmentRenderSuite.h"
#include "sdk/SequenceRenderSuite.h"
#include "sdk/ZpTypes.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct ShownMessage {
    int32_t kind = 0;  // 2 warning, 3 error; 0 a source warning
    std::u16string title;
    std::u16string text;
};

// One report of the Exporter Usage Reporting suite, as the host received it.
struct UsageReport {
    int32_t slot = 0;  // 0 video codec, 1 audio codec, 3 bits per component, 4 encoder, 5 chroma
    uint32_t exporterID = 0;
    uint32_t code = 0;  // slots 0 and 1
    uint32_t bits = 0;  // slot 3
    std::string text;   // slots 0 and 1: the UTF-16 text in UTF-8; slots 4 and 5: the text
};

struct VideoRenderer {
    uint32_t id = 0;
    uint32_t exporterID = 0;
    int64_t frameDuration = 0;
    zpAsyncRenderCompletionProc callback = nullptr;
    uint64_t context = 0;
    bool released = false;
};

struct AudioRenderer {
    uint32_t id = 0;
    uint32_t exporterID = 0;
    int64_t startTime = 0;
    int32_t channelCount = 0;
    std::vector<int32_t> channelLabels;
    float sampleRate = 0;
    bool released = false;
};

class SegmentWorkers;

class ExportHost {
public:
    ExportHost();
    ~ExportHost();
    ExportHost(const ExportHost&) = delete;
    ExportHost& operator=(const ExportHost&) = delete;

    // The output file the export request names.
    static constexpr uint32_t kFileReference = 7;
    // By default a file of this process's own in the temporary folder, so that hosts in
    // parallel processes never write one file.
    std::u16string outputPath = DefaultOutputPath();
    static std::u16string DefaultOutputPath();

    // The legacy suite, and what it answers (no answer: the exact ratio of a second to a frame,
    // reduced; a ratio whose parts do not fit 32 bits gets an error result).
    bool hasLegacySuite = true;
    std::optional<std::pair<int32_t, int32_t>> legacyAnswer;

    // Export-information answers by query: the 32-bit value the host writes at byte 4.
    std::map<int32_t, int32_t> exportInfo;
    // The source's data rate in kbps, which query 23 answers as a 64-bit value at byte 4 (none:
    // the query fails).
    std::optional<int64_t> sourceDataRate;
    // The source's timecode, which query 19 answers with a record the host allocates for each
    // question in its memory (none: the query fails). Safe on render threads: the records are
    // counted under a lock; the plug-in frees each through the Memory Manager suite.
    std::optional<zpExportTimecodeSourceRec> timecodeSource;
    zpExportTimecodeSourceRec* NewTimecodeSourceRecord();
    int32_t TimecodeSourceQueries() const;

    // The colour codes the colour-management suite gives for any export colour space but those
    // it names by their codes (ColorSpaceOfCodes), and the colour space it was last asked about.
    zpSEIColorCodesRec colorCodes{1, 1, 1, 8, 0, 0, 0};
    uint8_t lastColorSpace[16] = {};

    // The export's source.
    bool hasSourceInfo = false;
    uint32_t sourceVideoCodec = 0;
    // The source's VR description (Export Source Utilities slot 3); projection 0: not VR.
    struct SourceVRInfo {
        int32_t projection = 0;   // 1 equirectangular
        int32_t frameLayout = 0;  // 0 monoscopic, 1 over/under, 2 side by side
        int32_t horizontalFOV = 0;
        int32_t verticalFOV = 0;
    };
    SourceVRInfo sourceVR;

    // The source's codec description, answered to export-information query 24 in the record
    // the exporter allocated: host SDK pixel formats, compressed-frame formats and settings
    // with the GUID naming their kind, each list and the settings in host memory of its own
    // (none when empty). Without a description the query fails. `editSourceCodecRecord`, when
    // set, may change the filled 68-byte record before the host calls the exporter's callback.
    struct SourceCodecDescription {
        std::vector<uint32_t> pixelFormats;
        std::vector<uint32_t> compressedFormats;
        std::array<uint8_t, 16> settingsGuid{};
        std::vector<uint8_t> settings;
    };
    std::optional<SourceCodecDescription> sourceCodecInfo;
    std::function<void(uint8_t* record)> editSourceCodecRecord;
    // What the exporter's callback answered during the last query 24; none when it was not called.
    std::optional<int32_t> sourceCallbackAnswer;

    // The standard summary texts the host writes (Export Standard Param suite slot 3); none:
    // the frame size and rate, and the audio rate, from the parameters.
    std::optional<std::u16string> summaryVideoText;
    std::optional<std::u16string> summaryAudioText;

    // Host memory (Memory Manager suite slots 5 and 11): blocks handed out and not freed yet.
    void* NewBlock(uint32_t size);
    void DisposeBlock(void* block);
    size_t LiveBlocks() const;
    // Frees that did not name a live block.
    int32_t BadDisposals() const;

    // Failures to inject.
    zpResult videoRendererResult = 0;
    zpResult registerCallbackResult = 0;
    zpResult audioRendererResult = 0;

    // The sequence's markers and closed captions, and how their suites answer.
    SequenceTimeline timeline;

    // How the sequence renderers made from now on render and deliver their frames.
    RenderScript renderScript;
    // The renderer with this id (kept after its release), or null.
    Renderer* FindRenderer(uint32_t id) const;
    // Every frame buffer the renderers handed out.
    FrameBufferLedger& FrameBuffers() { return mFrameBuffers; }
    // Stops every renderer (as their release does), so no render thread is left running.
    void ReleaseRenderers();

    // The Export Progress suite: the n-th progress report (n counted from 0) answers
    // progressAnswers[n], 0 when it has none; onProgress, when set, runs first with n and the
    // fraction reported.
    std::map<size_t, zpResult> progressAnswers;
    std::function<void(size_t report, float fraction)> onProgress;
    // Once set (a signal handler may set it), every progress report answers cancel.
    std::atomic<bool> cancelRequested{false};
    static_assert(std::atomic<bool>::is_always_lock_free);

    // The Export Audio Param suite: the number of output audio tracks and the result of asking.
    int32_t audioTrackCount = 1;
    zpResult audioTrackCountResult = 0;
    // Its track layouts as SDK labels (ZpAudioChannelLabel) by output track; a track without
    // an entry is stereo. A result by track makes reading that track's layout fail.
    std::map<int32_t, std::vector<int32_t>> audioTrackLayouts;
    std::map<int32_t, zpResult> audioTrackLayoutResults;

    // The sequence's audio, as the audio renderers render it: channel c of the renderer is the
    // tone AudioToneSample(c, ...); from sequenceAudioEnd (ticks; negative: none) on it is
    // silent. The n-th render call (n counted from 0, over all renderers) answers
    // audioRenderResults[n] and renders nothing, when it has an entry.
    int64_t sequenceAudioEnd = -1;
    std::map<size_t, zpResult> audioRenderResults;

    // The sequence made of source movies, one clip after another; empty: the test pattern.
    // Each clip is a video segment (ids from 1) whose frames the renderers decode from it.
    struct SourceClip {
        std::shared_ptr<const SourceMovie> movie;
        int64_t segmentID = 0;
        int64_t startFrame = 0;  // in the sequence
    };
    void SetSourceMovies(const std::vector<std::shared_ptr<const SourceMovie>>& movies);
    const std::vector<SourceClip>& SourceClips() const { return mSourceClips; }
    int64_t SourceFrameCount() const;

    // Smart rendering: whether the host offers the clips' stored frames to an export whose
    // format they have (SegmentQualifies with the export's size and field order parameters).
    bool smartRendering = false;
    // Video Segment suite slots 0 and 1 answer this when it is not 0.
    zpResult videoSegmentsResult = 0;
    // How segment-frame requests are answered: on the host's segment threads, inside the
    // request, or never (the requests are held until AnswerHeldSegmentRequests).
    enum class SegmentDelivery { Threaded, Synchronous, NeverAnswer };
    SegmentDelivery segmentDelivery = SegmentDelivery::Threaded;
    // A negative value refuses every segment-frame request; the status each delivery reports.
    zpResult segmentRequestResult = 0;
    int32_t segmentFrameStatus = 0;
    // Segment Render slot 10: whether a segment may be requested for a check (by id; absent: yes).
    std::map<int64_t, bool> canValidate;
    // Clip Render slot 2 by segment id; absent: an SDK format with alpha when the movie has it.
    std::map<int64_t, uint32_t> clipPixelFormats;
    // Changes the stored bytes a segment request delivers, when set.
    std::function<void(std::vector<uint8_t>& sample)> editSegmentSample;
    // Answers every held segment-frame request with `status` and no frame.
    void AnswerHeldSegmentRequests(int32_t status);

    struct SegmentRegistration {
        int32_t slot = 0;
        int32_t videoSegmentsID = 0;
        int64_t frameDuration = 0;
        uint32_t pixelFormat = 0;
        bool withColorSpace = false;
        std::array<uint8_t, 16> colorSpace{};  // as given to slots 3 and 4
    };
    struct SegmentFrameRequest {
        int64_t segmentID = 0;
        int64_t sourceTime = 0;
        zpSegmentRenderRequest request{};
    };
    std::vector<SegmentRegistration> SegmentRegistrations() const;
    std::vector<SegmentFrameRequest> SegmentFrameRequests() const;
    // Video Segment suite calls: the slot of each acquisition, and the ids released.
    std::vector<int32_t> VideoSegmentAcquisitions() const;
    std::vector<int32_t> ReleasedVideoSegments() const;
    size_t SegmentFramesDelivered() const;

    // What every slot of the Exporter Usage Reporting suite answers.
    zpResult usageReportResult = 0;

    // What happened.
    std::vector<float> ProgressReports() const;
    std::vector<std::u16string> ProgressTexts() const;
    int32_t ResumeCount() const;
    int32_t AudioTrackCountQueries() const;
    std::vector<ShownMessage> Messages() const;
    std::vector<VideoRenderer> VideoRenderers() const;
    std::vector<AudioRenderer> AudioRenderers() const;
    struct AudioRenderCall {
        uint32_t rendererID = 0;
        uint32_t sampleFrames = 0;
        int32_t clipAudio = 0;
        int64_t firstSample = 0;  // of the sequence, at the renderer's rate
    };
    std::vector<AudioRenderCall> AudioRenderCalls() const;
    int32_t AudioTrackLayoutQueries() const;
    // The usage reports, oldest first.
    std::vector<UsageReport> UsageReports() const;

    // Called by the suites.
    void Show(ShownMessage message);
    zpResult MakeVideoRenderer(uint32_t exporterID, uint32_t* id, int64_t frameDuration);
    zpResult ReleaseVideoRenderer(uint32_t exporterID, uint32_t id);
    zpResult SetCallback(uint32_t id, zpAsyncRenderCompletionProc proc, uint64_t context);
    zpResult RequestFrameRender(uint32_t id, int64_t frameTime, const FrameRenderRequestRecord* record,
                                const ColorManagedFrameRenderRequestRecord* colorManaged, int32_t kind,
                                uint64_t context);
    zpResult QueryFrameRepeatCount(uint32_t id, int64_t frameTime, int32_t* count);
    zpResult MakeAudioRenderer(uint32_t exporterID, int64_t startTime, int32_t channelCount,
                               const int32_t* labels, float sampleRate, uint32_t* id);
    zpResult ReleaseAudioRenderer(uint32_t exporterID, uint32_t id);
    zpResult ReportProgress(uint32_t exporterID, float fraction);
    zpResult ShowProgressText(uint32_t exporterID, const char16_t* text);
    zpResult WaitForResume(uint32_t exporterID);
    zpResult GetAudioTrackCount(uint32_t exporterID, int32_t* count);
    zpResult GetAudioTrackLayout(uint32_t exporterID, int32_t trackIndex, int32_t* channelCount, int32_t* labels);
    zpResult RenderAudio(uint32_t id, uint32_t sampleFrames, float* const* channelBuffers, int32_t clipAudio);
    zpResult AcquireVideoSegments(int32_t slot, uint32_t timelineID, int32_t* videoSegmentsID);
    zpResult ReleaseVideoSegments(int32_t videoSegmentsID);
    zpResult RegisterSegments(int32_t slot, zpAddSmartRenderSegmentProc proc, void* exporter, int32_t videoSegmentsID,
                              int64_t frameDuration, uint32_t pixelFormat, const uint8_t* colorSpace);
    zpResult RequestSegmentFrame(int64_t segmentID, const zpSegmentRenderRequest* request, int64_t sourceTime,
                                 zpSegmentRenderCompletionProc proc, void* context, int64_t* requestID);
    zpResult CanValidateSegment(int64_t segmentID, uint8_t* canValidateSegment);
    zpResult GetClipPixelFormat(int64_t segmentID, uint32_t* pixelFormat);
    zpResult ReportUsage(UsageReport report);

private:
    mutable std::mutex mMutex;
    // The ledger outlives the renderers, whose threads hand out its buffers.
    FrameBufferLedger mFrameBuffers;
    std::map<uint32_t, std::unique_ptr<Renderer>> mRenderers;
    std::vector<SourceClip> mSourceClips;
    std::vector<SegmentRegistration> mSegmentRegistrations;
    std::vector<SegmentFrameRequest> mSegmentFrameRequests;
    std::vector<int32_t> mVideoSegmentAcquisitions;
    std::vector<int32_t> mReleasedVideoSegments;
    std::vector<std::pair<zpSegmentRenderCompletionProc, void*>> mHeldSegmentRequests;
    int64_t mNextSegmentRequestID = 1;
    size_t mSegmentFramesDelivered = 0;
    // Its threads hand out the ledger's buffers, so it goes first.
    std::unique_ptr<SegmentWorkers> mSegmentWorkers;
    std::map<void*, std::unique_ptr<uint8_t[]>> mBlocks;
    int32_t mBadDisposals = 0;
    std::vector<ShownMessage> mMessages;
    std::vector<VideoRenderer> mVideoRenderers;
    std::vector<AudioRenderer> mAudioRenderers;
    uint32_t mNextID = 100;
    std::vector<float> mProgressReports;
    std::vector<std::u16string> mProgressTexts;
    int32_t mResumeCount = 0;
    int32_t mAudioTrackCountQueries = 0;
    int32_t mAudioTrackLayoutQueries = 0;
    std::map<uint32_t, int64_t> mAudioRenderPositions;
    int32_t mTimecodeSourceQueries = 0;
    std::vector<AudioRenderCall> mAudioRenderCalls;
    std::vector<UsageReport> mUsageReports;
};

// The segment suites' tables (Smart Rendering, Video Segment, Video Segment Render, Clip Render).
const void* FindSegmentSuiteTable(const std::string& name, int32_t version);

// The suite table this side of the host has for a name and version, or null.
const void* FindExportSuiteTable(const std::string& name, int32_t version);
// The same for the Export Progress suite, the Export Audio Param suite and the Exporter Usage
// Reporting suite.
const void* FindProgressSuiteTable(const std::string& name, int32_t version);
const void* FindAudioParamSuiteTable(const std::string& name, int32_t version);
const void* FindUsageReportingSuiteTable(const std::string& name, int32_t version);

// The tone the audio renderers render on `channel` at sample `sampleIndex` of the sequence:
// amplitude 0.5, a frequency of its own per channel (below 2 kHz for the 32 channels).
float AudioToneSample(int32_t channel, int64_t sampleIndex, double sampleRate);
// Ticks of one sample at a rate, as the plug-in counts them (whole ticks).
int64_t AudioSampleDurationTicks(double sampleRate);

}  // namespace hostsim
