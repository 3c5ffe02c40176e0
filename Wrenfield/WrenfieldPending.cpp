// Selector handlers whose work is not built yet: each answers "unsupported" until it is.
#include "Wrenfield.h"

namespace Wrenfield {

zpResult Wrenfield::GenerateDefaultParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::PostProcessParams(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::ValidateParamChanged(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::GetParamSummary(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::QueryVideoBitrate(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::GetExportColorInfo(zpStdParams*, void*) { return kZpResultUnsupported; }
zpResult Wrenfield::Export() { return kZpResultUnsupported; }
void Wrenfield::ReleaseVideoSegments() {}

}  // namespace Wrenfield
