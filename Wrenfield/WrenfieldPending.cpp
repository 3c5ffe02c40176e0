// Selector handlers whose work is not built yet: each answers "unsupported" until it is.
#include "Wrenfield.h"

namespace Wrenfield {

zpResult Wrenfield::GenerateDefaultParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::PostProcessParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::ValidateParamChanged(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::GetParamSummary(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::QueryVideoBitrate(zpStdParams*, void*) { return kZpResultUnsupported; }
void Wrenfield::ReleaseVideoSegments() {}

// Steps of the export run whose own parts come later: each does nothing and answers 0.
void Wrenfield::AsyncGetFrameCallbackThunk(uint32_t, uint64_t, int64_t, void*, void*) {}
zpResult Wrenfield::WriteMovie() { return kZpResultSuccess; }
zpResult Wrenfield::RequestMoreFrames() { return kZpResultSuccess; }
uint32_t Wrenfield::SetUpH26xEncoder() { return 0; }
zpResult Wrenfield::WriteVRMetadata(zpResult) { return kZpResultSuccess; }
void Wrenfield::ReportVideoUsage() {}
void Wrenfield::ReportAudioUsage() {}
zpResult Wrenfield::ReadSequenceMarkers() { return kZpResultSuccess; }
zpResult Wrenfield::ReadClosedCaptions() { return kZpResultSuccess; }
zpResult Wrenfield::InitSmartRendering() { return kZpResultSuccess; }
int32_t Wrenfield::GetSampleTypeCode() { return 0; }
void Wrenfield::GetAudioChannelLabels(int32_t*, int32_t& count) { count = 0; }

}  // namespace Wrenfield
