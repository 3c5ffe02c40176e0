// Selector handlers whose work is not built yet: each answers "unsupported" until it is.
#include "FramePipeline.h"
#include "Wrenfield.h"

#include <algorithm>

namespace Wrenfield {

zpResult Wrenfield::GenerateDefaultParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::PostProcessParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::ValidateParamChanged(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::GetParamSummary(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::QueryVideoBitrate(zpStdParams*, void*) { return kZpResultUnsupported; }
void Wrenfield::ReleaseVideoSegments() {}

// Steps of the export run whose own parts come later: each does nothing and answers 0.
uint32_t Wrenfield::SetUpH26xEncoder() { return 0; }
zpResult Wrenfield::WriteVRMetadata(zpResult) { return kZpResultSuccess; }
void Wrenfield::ReportVideoUsage() {}
void Wrenfield::ReportAudioUsage() {}
zpResult Wrenfield::ReadSequenceMarkers() { return kZpResultSuccess; }
zpResult Wrenfield::ReadClosedCaptions() { return kZpResultSuccess; }
zpResult Wrenfield::InitSmartRendering() { return kZpResultSuccess; }
int32_t Wrenfield::GetSampleTypeCode() { return 0; }
void Wrenfield::GetAudioChannelLabels(int32_t*, int32_t& count) { count = 0; }

// The movie writer's steps whose own parts come later.
void Wrenfield::AddH26xDecoderConfiguration(QT::QTImageDescription&) {}
zpResult Wrenfield::AddAudioTrack(const AudioChannelLayout&, bool, int32_t, QT::QTWriter&, uint64_t,
                                  std::vector<uint64_t>&, uint32_t&) {
    return kZpResultSuccess;
}
zpResult Wrenfield::AddClosedCaptionTrack(QT::QTWriter&, uint64_t&) { return kZpResultSuccess; }
zpResult Wrenfield::AddTimecodeTrack(QT::QTWriter&, uint32_t, uint64_t&) { return kZpResultSuccess; }
zpResult Wrenfield::AddChapterTrack(QT::QTWriter&, uint32_t, uint64_t, const std::vector<uint64_t>&, uint64_t&) {
    return kZpResultSuccess;
}
zpResult Wrenfield::WriteQueuedVideoFrames(QT::QTWriter&, uint64_t) { return kZpResultSuccess; }
// Consumes the chunk without writing it, so that an export with audio still comes to its end.
zpResult Wrenfield::WriteAudioChunk(QT::QTWriter&, uint64_t chunkSize, const std::vector<uint64_t>&, float* const*,
                                    uint8_t*) {
    if (mAudioPosition < mAudioEnd)
        mAudioPosition += int64_t(std::min<uint64_t>(chunkSize, uint64_t(mAudioEnd - mAudioPosition)));
    return kZpResultSuccess;
}
zpResult Wrenfield::FeedH26xEncoder() { return kZpResultSuccess; }
void Wrenfield::FinishH26xEncoding() {}
zpResult Wrenfield::WriteClosedCaptionSamples(QT::QTWriter&, uint64_t) { return kZpResultSuccess; }
zpResult Wrenfield::WriteChapterSamples(QT::QTWriter&, uint64_t) { return kZpResultSuccess; }
int32_t Wrenfield::GetChannelCountCode(uint32_t, int32_t) const { return 0; }
AudioChannelLayout Wrenfield::GetTrackChannelLayout(uint32_t, int32_t, int32_t) const { return {}; }
AudioChannelLayout Wrenfield::ChannelCountCodeLayout(int32_t) { return {}; }

// The frame callback's compression steps whose own parts come later: each answers an empty
// frame, which the sample writer refuses.
void Wrenfield::MakeDNxHDCompressedFrame(GV::IVideoFrameRef& out, void*) { out.Reset(); }
void Wrenfield::MakeAnimationCompressedFrame(GV::IVideoFrameRef& out, void*) { out.Reset(); }
void Wrenfield::MakeCineFormCompressedFrame(GV::IVideoFrameRef& out, void*, int32_t) { out.Reset(); }
void Wrenfield::PatchCineFormSampleMetadata(GV::IVideoFrameRef& out, void*, int32_t) { out.Reset(); }
void MakeProResCompressedFrame(Wrenfield&, GV::IVideoFrameRef& out, void*, int64_t) { out.Reset(); }
int32_t CompressDV100720p(const void*, int64_t, uint32_t, uint32_t, uint32_t, void*, int64_t, int32_t, uint32_t) {
    return -1;
}
// Until the sample writer's conversion is built, frames are queued as delivered.
GV::IVideoFrameRef Wrenfield::ConvertDeliveredFrame(const GV::IVideoFrameRef& frame) { return frame; }
// Pass-through of source segments comes with smart rendering: the host renders every frame.
int32_t Wrenfield::SmartRenderFrame(int32_t) { return int32_t(0x80000000u); }

}  // namespace Wrenfield
