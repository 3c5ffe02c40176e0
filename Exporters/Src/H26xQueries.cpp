// The answers of the H.26x helper to the summary, colour-information and encoder set-up code.
#include "H26xParamHelper.h"

void H26xParamHelper::GetExportColorimetry(zpSEIColorCodesRec&) {}
void H26xParamHelper::GetHDR10Metadata(colorimetry_t&) {}
int64_t H26xParamHelper::GetSourceStartFrame() { return 0; }
bool H26xParamHelper::IsHardwareEncodingSelected() { return false; }
bool H26xParamHelper::IsHDRTransfer(bool fallback) { return fallback; }
bool H26xParamHelper::IsRec2020Primaries(bool fallback) { return fallback; }
