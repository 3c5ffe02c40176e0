// Steps whose own work is not built yet.
#include "FramePipeline.h"
#include "Wrenfield.h"

#include <algorithm>

namespace Wrenfield {

void Wrenfield::ReleaseVideoSegments() {}

// Steps of the H.26x and VR parameter helpers, built with those helpers.
int32_t Wrenfield::VRAddParams(uint32_t) { return 0; }
int32_t Wrenfield::VRPostProcessParams(uint32_t) { return 0; }
int32_t Wrenfield::VROnParamChanged(uint32_t, void*) { return 0; }
int32_t Wrenfield::VRSetParamHidden(uint32_t, bool) { return 0; }

// Steps of the export run whose own parts come later: each does nothing and answers 0.
zpResult Wrenfield::WriteVRMetadata(zpResult) { return kZpResultSuccess; }
void Wrenfield::ReportVideoUsage() {}
void Wrenfield::ReportAudioUsage() {}
zpResult Wrenfield::InitSmartRendering() { return kZpResultSuccess; }

// The movie writer's steps whose own parts come later.

// Pass-through of source segments comes with smart rendering: the host renders every frame.
int32_t Wrenfield::SmartRenderFrame(int32_t) { return int32_t(0x80000000u); }

}  // namespace Wrenfield
