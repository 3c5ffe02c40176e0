// The exporter object: one per host call, carrying the call's host context, a copy of the
// codec catalogue and, during an export, the whole export state.
#pragma once

#include "DNxParamHelper.h"
#include "H26xParamHelper.h"
#include "Export/ExportTypes.h"
#include "Module/InstanceRecord.h"
#include "Params/ParamDefinitions.h"
#include "ParamIDs.h"
#include "Module/SharedSlot.h"
#include "Module/VideoCodecCatalogue.h"
#include "ZpExporterModule.h"
#include "sdk/LegacySuite.h"
#include "sdk/VideoSegmentRenderSuite.h"
#include "qelcore/Guid.h"
#include "qelcore/Threads.h"
#include "qelmediatypes/AudioChannelLayout.h"
#include "qelmediatypes/PixelFormat.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <vector>

struct zpCaptioningSuite;

namespace QT {
class QTWriter;
class QTImageDescription;
}

namespace Wrenfield {

class IExternalCompressor;
class VRParamsHelper;

// The host's Captioning suite, acquired once for the process through the suite cache; null
// while the host has none (asked again on the next call).
const zpCaptioningSuite* GetCaptioningSuite();

// The channel descriptions of one audio track, in the order of its channels.
using AudioChannelLayout = std::vector<uint32_t>;

// Names the kind of a source's settings that hold DNx compression settings.
extern const qelcore::utility::Guid kDNxSettingsBlobGuid;

class Wrenfield : public ZpExporterModule<Wrenfield>, public virtual qelcore::utility::RefCountedInterface {
public:
    using InstanceRecord = ::Wrenfield::InstanceRecord;

    Wrenfield();
    ~Wrenfield() override;

    // Selector 0: start-up, without an exporter object.
    static zpResult Startup(zpStdParams* stdParams, void* exporterInfoRecord);

    // Parameter selectors 3, 4 and 5.
    zpResult GenerateDefaultParams(zpStdParams* stdParams, void* record);
    zpResult PostProcessParams(zpStdParams* stdParams, void* record);
    zpResult ValidateParamChanged(zpStdParams* stdParams, void* record);
    // Selector 6: the parameter summary.
    zpResult GetParamSummary(zpStdParams* stdParams, void* record);
    // Selector 13: the video-bitrate query.
    zpResult QueryVideoBitrate(zpStdParams* stdParams, void* record);

    zpResult GetExportColorInfo(zpStdParams* stdParams, void* record) override;
    zpResult Export() override;

    // The exporter id of the running export, else the one a selector stored.
    uint32_t GetExporterID() const;
    // A boolean parameter; a parameter that cannot be read is false.
    bool GetBoolParam(uint32_t exporterID, const char* identifier) const;

    // Single settings read from the host. The ones taking an exporter id are for the parameter
    // selectors, whose calls carry the id; the others use GetExporterID. A parameter that cannot
    // be read counts as a zeroed record; each getter says its fallback.
    int32_t GetFieldTypeParam(uint32_t exporterID) const;  // 0, 1 or 2; anything else is 0
    uint32_t GetVideoCodecParam(uint32_t exporterID) const;
    uint32_t GetVideoCodecForExport() const;
    int32_t GetVideoWidthParam(uint32_t exporterID) const;
    int32_t GetVideoHeightParam(uint32_t exporterID) const;
    int32_t GetVideoBitDepth(uint32_t exporterID) const;
    // Copies the catalogue item of the current codec; false, item untouched, when there is none.
    bool GetCurrentVideoCodecItem(uint32_t exporterID, VideoCodecItem& item) const;
    // 1:1 when the parameter cannot be read or either number is 0.
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const;
    uint32_t GetAudioCodec(uint32_t exporterID) const;
    uint32_t GetAudioCodecForExport() const;
    int32_t GetAudioSampleRate(uint32_t exporterID) const;
    int32_t GetAudioSampleRateForExport() const;
    double GetVideoBitrate() const;
    bool IsVideoBitrateEnabled() const;  // visible, enabled and its check box on
    int32_t GetKeyframeEvery() const;
    bool IsKeyframeEveryEnabled() const;
    bool GetExpandStills() const;
    bool GetReorderFrames() const;      // false when disabled or hidden
    bool GetForceTCTimebase() const;    // false when disabled or hidden
    int32_t GetVideoQuality() const;    // at least 1
    // Ticks per frame of kVideoFPSParam; 1 when it cannot be read or gives no duration.
    int64_t GetFrameDurationTicks(uint32_t exporterID) const;
    // Change one flag of a parameter or group; the record is written only when it changes.
    void SetParamDisabled(uint32_t exporterID, const char* identifier, bool disabled);
    void SetParamHidden(uint32_t exporterID, const char* identifier, bool hidden);
    // Fits the width to the codec (CineForm: a multiple of 16). Always 0.
    int32_t AdjustWidthForCodec(uint32_t exporterID, uint32_t codec);
    bool IsDeepColorCodec(uint32_t exporterID, uint32_t codec) const;

    // The export dialog (selectors 3, 4 and 5): the exporter's own parameters and groups, their
    // names, the value lists, the audio channel configuration and the parameter states.
    void AddParamFromDefinition(const zpExportParamSuite* paramSuite, uint32_t exporterID, int32_t index,
                                const ParamDefinition* definitions);
    void AddLegacyParamGroups(uint32_t exporterID);
    // Each adds its group and parameter only when the parameter set lacks them.
    void AddChannelLayoutGroup(const zpExportParamSuite* paramSuite, uint32_t exporterID);
    void AddAudioBitrateGroup(uint32_t exporterID);
    int32_t SetParamNamesAndGroups(uint32_t exporterID);
    void FillParamValueLists(uint32_t exporterID, InstanceRecord& record);
    // FillParamValueLists' first step: the bit-depth list of the record's choices (and, under host
    // application type 1, the grayscale switch and the matte colour's range).
    void FillBitDepthList(uint32_t exporterID, const InstanceRecord& record);
    // Makes the bit depth a listed code, preferring `requested` (-1: none in particular).
    void SnapVideoBitDepth(uint32_t exporterID, int32_t requested);
    // 0, or 27 when the codec is not in the catalogue.
    int32_t UpdateCodecDependentLists(uint32_t exporterID, uint32_t codec, InstanceRecord& record);
    // Sets *rebuildFlag to 1 when the bitrate controls are shown.
    void UpdateAudioBitrateList(uint32_t exporterID, int32_t* rebuildFlag);
    // 0, or the first failing host result.
    int32_t UpdateExportColorSpaceParams(uint32_t exporterID, uint32_t codec);
    // The colour space ("BT.709", "BT.2020", "BT.2100 HLG" or "BT.2100 PQ") the stored export
    // colour space stands for: by the codes the parameter selector's instance last listed, else
    // by its entry in the list offered now; empty when it is in none.
    std::string StoredExportColorSpace(uint32_t exporterID) const;
    // Stores the code that `meaning` (a colour-space name; empty: nothing) has in the H.26x or
    // the ProRes list, BT.709 where that list lacks it, and notes those codes in the selector's
    // instance record.
    void TranslateExportColorSpace(uint32_t exporterID, const std::string& meaning, bool h26xCodes);
    // 0, or 28 when a non-zero audio codec is not in the audio catalogue.
    int32_t UpdateAudioChannelOptions(uint32_t exporterID, uint32_t audioCodec, InstanceRecord& record);
    void UpdateAudioChannelConfiguration(uint32_t exporterID);
    void UpdateMonoDiscreteEnabled(uint32_t exporterID);
    void FitAudioTrackLayoutToChannels(uint32_t exporterID, uint32_t limit);
    static void MakeChannelLayout(int32_t channelCount, int32_t channelLayout,
                                  std::vector<qelmediatypes::AudioChannelDescription>& out);
    void UpdateParamStates(uint32_t exporterID, bool rebuild);
    void CacheAspectAndFrameRateLists(uint32_t exporterID);
    void FillVideoCodecList(uint32_t exporterID);
    // Read-modify-write of kVideoCodecParam.
    void WriteVideoCodec(uint32_t exporterID, uint32_t codec);
    void FillAudioCodecList(uint32_t exporterID);

    // The DNx helper's steps of the dialog and of source matching; each answers 0.
    int32_t DNxAddParams(uint32_t exporterID);
    int32_t DNxSetParamNames(uint32_t exporterID);
    int32_t DNxPostProcessParams(uint32_t exporterID, bool isDNx, bool updateVisibility);
    int32_t DNxSetResolutionByCompressionID(uint32_t exporterID, uint32_t compressionID);
    int32_t DNxSetAlphaType(uint32_t exporterID, bool alpha);
    int32_t DNxUpdateResolutionDependentParams(uint32_t exporterID);
    int32_t DNxUpdateBitDepthForAlpha(uint32_t exporterID);
    // Whether the DNx table holds the compression id.
    bool DNxIsValidCompressionID(uint32_t compressionID) const;
    // An H.26x parameter helper on the object's suites for this call's exporter id.
    std::unique_ptr<H26xParamHelper> MakeH26xParamHelper(uint32_t exporterID) const;
    // Steps of the H.26x parameter helper (each answers 0) and of the VR parameter helper (built
    // with that helper: until then each does nothing and answers 0).
    int32_t H26xAddParams(uint32_t exporterID);
    int32_t H26xPostProcessParams(uint32_t exporterID);
    int32_t H26xMatchSourceVideoParams(uint32_t exporterID, bool matchSource);
    int32_t H26xPostProcessBitrateParams(uint32_t exporterID);
    int32_t H26xSetParamsHidden(uint32_t exporterID, bool hidden);
    int32_t H26xOnValidateParamChanged(uint32_t exporterID, void* selectorRecord, H26xSavedSettings& saved);
    // Writes the H.264/HEVC bitrate summary into `out`.
    int32_t H26xGetBitrateSummary(uint32_t exporterID, std::u16string& out, bool includeMax);
    int32_t H26xSetBitrateEncodingList(uint32_t exporterID);
    int32_t H26xSetExportColorSpaceList(uint32_t exporterID);
    int32_t H26xUpdateParamEnableStates(uint32_t exporterID);
    // The VR parameter helper of one call: the exporter's parameter suite, the basic suite of
    // the call and, for ambisonics, whether the source's channel type (export information
    // query 8) is 4.
    VRParamsHelper MakeVRParamsHelper(uint32_t exporterID) const;
    int32_t VRAddParams(uint32_t exporterID);
    int32_t VRPostProcessParams(uint32_t exporterID);
    int32_t VROnParamChanged(uint32_t exporterID, void* selectorRecord);
    int32_t VRSetParamHidden(uint32_t exporterID, bool hidden);

    // Source matching (selector 4 with the match-source request): chooses the output codec
    // that best reproduces the source the host describes.
    using SourceCodecCallback = int32_t (*)(void* context, const void* description);
    // 0 when a codec was chosen and stored; 27 when the host described nothing or nothing matched.
    int32_t MatchSourceCodec(uint32_t exporterID);
    // Asks the host for the source's description (export-information query 24) and copies it.
    // True when the host reported any pixel format, compressed format or settings.
    bool QuerySourceCodecInfo(uint32_t exporterID, SourceCodecCallback callback, void* context,
                              std::vector<uint32_t>& pixelFormats, std::vector<uint32_t>& compressedFormats,
                              qelcore::utility::Guid& settingsGuid, std::vector<uint8_t>& settings);
    // The host's call during the query: 0 without a context, else 1 + whether a codec matches.
    static int32_t MatchSourceCodecCallback(void* context, const void* description);
    // Whether a catalogue codec matches the source; with `apply` the choice is stored.
    bool ChooseCodecMatchingSource(uint32_t exporterID, bool apply, const uint32_t* pixelFormats,
                                   int32_t pixelFormatCount, const uint32_t* compressedFormats,
                                   int32_t compressedFormatCount, const uint8_t* settingsGuid, uint32_t settingsSize,
                                   const uint8_t* settings);

    // The sample writer (WriteQueuedVideoFrames takes the queue's frames in index order).
    zpResult WriteVideoSample(QT::QTWriter& writer, uint64_t track, uint8_t* data, uint64_t size, int64_t duration,
                              uint32_t sampleValue, uint8_t flag, bool continuation);
    // An uncompressed RGB frame as a 'raw ' sample: 1 when packed into mPackedRGB, 0 when the
    // frame's bytes already are the sample, -1 when memory runs out.
    int32_t PackRGBSample(const GV::IVideoFrameRef& frame, const uint8_t* pixels, int64_t rowBytes, bool rgb24);
    int32_t AddVideoSample(QT::QTWriter& writer, uint64_t track, const uint8_t* data, uint64_t size, uint32_t count,
                           int64_t duration, int64_t reserved, uint32_t sampleValue, uint8_t flag, bool continuation);

    // Releases the sequence's video segments that smart rendering holds.
    void ReleaseVideoSegments();

    // The export run.
    void PrepareExport();
    // PrepareExport's steps: the alpha settings (read only under host application type 1), the
    // movie timescale and sample duration of one frame, 24p DV written with 2:3 pulldown, and the
    // pixel format the frame callback queues frames in.
    void ReadAlphaSettings(uint32_t exporterID);
    void ChooseMovieTimescale();
    void PrepareDV24pPulldown(uint32_t exporterID);
    void ChooseQueuedFrameFormat(uint32_t exporterID);
    int32_t GetIntParam(uint32_t exporterID, const char* identifier) const;
    std::u16string GetOutputFilePath() const;
    bool HasAsyncError() const;
    // The frame callback the host's render threads deliver frames to; `context` is the
    // exporter object's weak identity.
    static void AsyncGetFrameCallbackThunk(uint32_t unused, uint64_t context, int64_t frameTime, void* frame,
                                           void* returnRecord);
    // Steps built with their own parts of the export.
    zpResult WriteMovie();
    // Reports the part of the export done (clamped to 0..1); 1 when the host cancels.
    zpResult UpdateExportProgress(float fraction);
    // The movie writer's steps, on the open writer.
    zpResult AddVideoTrack(QT::QTWriter& writer, uint64_t& videoTrack);
    void AddDNxHDDescriptionExtensions(QT::QTImageDescription& description, int32_t alphaType);
    static void SetCleanAperture(const ExportSettings& settings, QT::QTImageDescription& description);
    // The H.26x encoder's decoder configuration, when it has one.
    void AddH26xDecoderConfiguration(QT::QTImageDescription& description);
    // The H.26x encoder's callback; `stream->context` is the exporter object. Always 0.
    static int32_t H26xEncoderEventCallback(Pallant::H26xOutputStream* stream, void* encoder, uint32_t event,
                                            const void* eventData);
    // One encoded sample read from the stream (or the end of the stream), filed by picture.
    void OnEncodedSample(Pallant::H26xOutputStream* stream, uint64_t timeStamp, uint16_t pictureType,
                         bool endOfStream);
    // Moves the collected samples of one picture into the frame queue.
    void ReleasePendingEncodedSample();
    zpResult AddAudioTrack(const AudioChannelLayout& layout, bool monoDiscrete, int32_t outputTrackIndex,
                           QT::QTWriter& writer, uint64_t chunkSize, std::vector<uint64_t>& audioTracks,
                           uint32_t& largestChunkBytes);
    zpResult AddClosedCaptionTrack(QT::QTWriter& writer, uint64_t& captionTrack);
    zpResult AddTimecodeTrack(QT::QTWriter& writer, uint32_t timescale, uint64_t& timecodeTrack);
    zpResult AddChapterTrack(QT::QTWriter& writer, uint32_t timescale, uint64_t videoTrack,
                             const std::vector<uint64_t>& audioTracks, uint64_t& chapterTrack);
    zpResult WriteQueuedVideoFrames(QT::QTWriter& writer, uint64_t videoTrack);
    // channelBuffers: 32 buffers of chunkSize floats; byteBuffer: room for the largest track's chunk.
    zpResult WriteAudioChunk(QT::QTWriter& writer, uint64_t chunkSize, const std::vector<uint64_t>& audioTracks,
                             float* const* channelBuffers, uint8_t* byteBuffer);
    zpResult FeedH26xEncoder();
    // A failed encoder push, as the export ends with it: the error shown to the user, and
    // kResultEncoderRefused in place of the encoder's bare negative result. Other results pass.
    zpResult ReportH26xFeedFailure(zpResult result);
    void FinishH26xEncoding();
    zpResult WriteClosedCaptionSamples(QT::QTWriter& writer, uint64_t captionTrack);
    zpResult WriteChapterSamples(QT::QTWriter& writer, uint64_t chapterTrack);
    // The channel-count code 1 mono, 2 stereo, 3 5.1, 4 other; `flag` is kFiveOneStoredAsSix or
    // kFiveOneStoredAsCode.
    int32_t GetChannelCountCode(uint32_t exporterID, int32_t flag) const;
    AudioChannelLayout GetTrackChannelLayout(uint32_t exporterID, int32_t flag, int32_t outputTrackIndex) const;
    // The host's channel layout of a channel-count code.
    static AudioChannelLayout ChannelCountCodeLayout(int32_t channelCountCode);
    // The layout of the one audio track written when the host gives no output tracks: that
    // of GetChannelCountCode, with the stored number of channels for code 4 (empty when the
    // stored count names no layout).
    AudioChannelLayout SingleTrackChannelLayout(uint32_t exporterID, int32_t flag) const;
    // The layouts of all output tracks joined in track order (the audio renderer's channels).
    AudioChannelLayout GetAudioTrackLayouts(uint32_t exporterID) const;
    // Requests frames of the host while the request window has room (export thread only).
    zpResult RequestMoreFrames();
    // Queues one host render of the frame at the next-request index (frame-queue mutex held).
    zpResult HostFrameRender();
    // The work of the frame callback: files one delivered frame (render threads).
    void AsyncGetFrameCallback(int64_t frameTime, void* frameBuffer, SequenceRender_GetFrameReturnRec* returnRecord);
    // Its body: files the frame unless the status or the stop flag says otherwise. `delivered`
    // and `frame` keep the frames until the callback's exit step has run.
    void FileDeliveredFrame(int32_t index, int64_t frameTime, void* frameBuffer, int32_t status, int32_t repeatCount,
                            GV::IVideoFrameRef& delivered, GV::IVideoFrameRef& frame);
    // An uncompressed delivered frame in the callback pixel format (DV100 720p: encoded, and
    // `repeat` becomes 1); the delivered frame itself when it cannot be converted.
    GV::IVideoFrameRef ConvertToCallbackFormat(const GV::IVideoFrameRef& frame, int32_t index, int32_t& repeat);
    // The end frame index and the audio end sample, which frame callbacks lower when the host
    // ends the sequence early; the export thread reads them through these.
    int32_t GetEndFrameIndex() const;
    int64_t GetAudioEndSample() const;
    // Offers the frame at the next-request index to pass-through: 0 or more when a pass-through
    // request was submitted, negative (0x80000000: does not apply) when the host renders it.
    int32_t SmartRenderFrame(int32_t repeatCount);
    // The frame callback's compression and conversion steps (render threads). The out frame is
    // emptied first and stays empty on failure.
    void MakeDNxHDCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer);
    void MakeAnimationCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer);
    void MakeCineFormCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer, int32_t frameIndex);
    void PatchCineFormSampleMetadata(GV::IVideoFrameRef& out, void* frameBuffer, int32_t frameIndex);
    // An uncompressed delivered frame in the output pixel format.
    GV::IVideoFrameRef ConvertDeliveredFrame(const GV::IVideoFrameRef& frame);
    // For DV output: whether the export's frames are frames of the codec's own DV format, size,
    // rate and field order. Asked once when the settings are read.
    bool DVFramesFitOutput() const;
    // The delivered frame in the H.26x encoder's input format; empty on failure.
    GV::IVideoFrameRef PrepareH26xFrame(const GV::IVideoFrameRef& frame);
    // Makes, configures and starts the export's H.264 encoder: 0, or the failure that ends the
    // export (no frames may be requested then).
    zpResult SetUpH26xEncoder();
    // An H.264 encoder error, shown as the host shows an export's error: the text of `key` with
    // `detail` in place of its "@0".
    void ShowH26xError(const char* key, const std::string& detail);
    // Adds the VR boxes the parameters ask for to the finished movie (the unfinished file):
    // the VR step's failure, else `result` as it came.
    zpResult WriteVRMetadata(zpResult result);
    void ReportVideoUsage();
    void ReportAudioUsage();
    zpResult ReadSequenceMarkers();
    zpResult ReadClosedCaptions();
    zpResult InitSmartRendering();
    // Keep only the segments whose compression (DNx) or pixel format and alpha (ProRes 4444)
    // the host confirms.
    void ValidateDnxSegments();
    void ValidateProRes4444Segments();
    // Drops every segment whose id is not in `validIDs`.
    void RemoveInvalidSegments(const std::set<int64_t>& validIDs);
    // What a frame of a pass-through segment is requested as.
    zpSegmentRenderRequest MakeSegmentRenderRequest() const;
    int32_t GetSampleTypeCode();
    // The channel labels of every output track together; `count` comes in as the room in
    // `labels` and goes out as the number used.
    void GetAudioChannelLabels(int32_t* labels, int32_t& count);

    // The encoded samples of the picture being collected (encoder thread only).
    std::deque<FrameQueueEntry> mEncodedSampleQueue;
    uint32_t mExporterID = 0;
    // While a parameter selector runs: its instance record, and whether it makes a new set.
    InstanceRecord* mDialogInstance = nullptr;
    bool mMakingDefaultParams = false;
    std::vector<VideoCodecItem> mVideoCodecCatalogue;
    std::vector<AudioCodecItem> mAudioCodecCatalogue;
    ExportSettings mSettings;
    std::vector<MarkerRecord> mMarkers;
    std::vector<CaptionEntry> mCaptions;
    uint8_t mAlpha = 0;
    uint32_t mMatteColor = 0;
    uint8_t mInvertAlpha = 0;
    uint16_t mColorPrimaries = 2;
    uint16_t mTransferCharacteristics = 2;
    uint16_t mMatrixCoefficients = 2;
    std::shared_ptr<Pallant::H264Codec> mH26xEncoder;
    qelmediatypes::PixelFormatPair mRenderPixelFormat = qelmediatypes::kPixelFormatPair_Invalid;
    std::vector<uint32_t> mRequestedPixelFormats;
    std::atomic<uint8_t> mStop{0};
    int32_t mVideoRendererID = 0;
    int32_t mAudioRendererID = 0;
    qelcore::threads::RecursiveMutex mH26xFrameLock;
    std::map<int32_t, H26xFrameEntry> mH26xFrames;
    qelcore::threads::RecursiveMutex mFrameQueueLock;
    std::map<int32_t, std::queue<FrameQueueEntry>> mFrameQueue;
    // Pass-through segments by start frame.
    std::map<int64_t, SmartRenderSegment> mSegments;
    uint32_t mSmartRenderTag = qelmediatypes::kPixelFormat_Invalid;  // 'badf': off
    int32_t mVideoSegmentsID = 0;
    qelcore::threads::Gate mRequestGate;
    int32_t mFirstFrame = 0;
    int32_t mEndFrame = 0;
    int64_t mAudioPosition = 0;
    int64_t mAudioStart = 0;
    int64_t mAudioEnd = 0;
    std::atomic<int32_t> mFirstError{0};
    std::atomic<int32_t> mFramesInFlight{0};
    int32_t mRequestLimit = 0;
    int32_t mNextFrameToRequest = 0;
    int32_t mNextFrameToWrite = 0;
    int32_t mH26xFramesFed = 0;        // frames pushed to the encoder, repeats counted
    int32_t mH26xSamplesReleased = 0;  // picture groups moved to the frame queue
    int64_t mH26xLastPictureNumber = -1;
    std::once_flag mH26xFinishGuard;
    DNxParamHelper mDNxParamHelper{2};
    // The export's Animation, DNx or ProRes compressor, made by the first frame that needs it
    // and never replaced; made under the codec's lock.
    SharedSlot<IExternalCompressor> mExternalCompressor;
    int32_t mDVFrameCounter = 0;
    // The 24p pulldown's DV frames: the previous one and the merged one (made on first use).
    std::shared_ptr<uint8_t[]> mPulldownPreviousFrame;
    std::shared_ptr<uint8_t[]> mPulldownMergedFrame;
    int32_t mPendingRepeatCount = 0;
    // The last sample's bytes, kept while copies of it are still to be written (grows, never shrinks).
    std::shared_ptr<uint8_t[]> mLastFrameCopy;
    uint64_t mLastFrameCopySize = 0;
    uint64_t mLastFrameCopyCapacity = 0;
    // 24-bit rows of an uncompressed RGB sample at 8 bits, reused from frame to frame.
    std::vector<uint8_t> mPackedRGB;
    // A DV sample with the export's display aspect: a copy, since the delivered bytes are the
    // host's. Reused from frame to frame.
    std::vector<uint8_t> mDVSample;
    qelcore::utility::Guid mExportGuid;
    // The ProRes run limit: with the flag set, the video track's run of samples is ended after
    // mProResFlushInterval samples written without an audio chunk between them.
    uint8_t mProResFlushEnabled = 0;
    uint64_t mProResFlushInterval = 0;
    uint64_t mVideoSamplesSinceFlush = 0;
    std::atomic<int32_t> mCallbacksInProgress{0};
    // Per audio track added, in the order of the track handle list: the renderer buffer each of
    // its channels is read from.
    std::vector<std::vector<uint64_t>> mAudioChannelMaps;
    // The channels the audio renderer was made for (GetAudioChannelLabels).
    int32_t mAudioRendererChannels = 0;

private:
    void SetColorCodes();
    const zpLegacySuite* AcquireLegacySuite();
    zpResult StartVideoRenderer();
    zpResult StartAudioRenderer();
    void ReleaseVideoRenderer();
    void ReleaseAudioRenderer();
    // What one export run holds of the host: its renderers and its request-limit marker.
    class RunHold;
    // Export's steps: the request's checks before anything is made (a result other than 0 ends
    // the export), the video renderer, request limit and encoder, the audio renderer, and the
    // finished movie's VR metadata and rename (the movie file is removed on failure).
    zpResult CheckExportRequest();
    zpResult StartVideo(RunHold& hold);
    zpResult StartAudio();
    zpResult FinishMovieFile(zpResult result);

    // The legacy suite, acquired once per export.
    bool mLegacySuiteAsked = false;
    const zpLegacySuite* mLegacySuite = nullptr;
};

}  // namespace Wrenfield
