// Steps whose own work is not built yet.
#include "FramePipeline.h"
#include "Wrenfield.h"

#include <algorithm>

namespace Wrenfield {

// Steps of the H.26x and VR parameter helpers, built with those helpers.
int32_t Wrenfield::H26xAddParams(uint32_t) { return 0; }
int32_t Wrenfield::H26xPostProcessParams(uint32_t) { return 0; }
int32_t Wrenfield::H26xMatchSourceVideoParams(uint32_t, bool) { return 0; }
int32_t Wrenfield::H26xPostProcessBitrateParams(uint32_t) { return 0; }
int32_t Wrenfield::H26xSetParamsHidden(uint32_t, bool) { return 0; }
int32_t Wrenfield::H26xOnValidateParamChanged(uint32_t, void*) { return 0; }
int32_t Wrenfield::H26xGetBitrateSummary(uint32_t, std::u16string&, bool) { return 0; }
int32_t Wrenfield::H26xSetBitrateEncodingList(uint32_t) { return 0; }
int32_t Wrenfield::H26xSetExportColorSpaceList(uint32_t) { return 0; }
int32_t Wrenfield::H26xUpdateParamEnableStates(uint32_t) { return 0; }

// Steps of the export run whose own parts come later: each does nothing and answers 0.
uint32_t Wrenfield::SetUpH26xEncoder() { return 0; }

// The movie writer's steps whose own parts come later.
void Wrenfield::AddH26xDecoderConfiguration(QT::QTImageDescription&) {}
zpResult Wrenfield::FeedH26xEncoder() { return kZpResultSuccess; }
void Wrenfield::FinishH26xEncoding() {}

}  // namespace Wrenfield
