// Smart rendering: frames of source segments that already hold the export's compressed format
// are requested from the host as they are stored, and written without being re-encoded.
#pragma once

#include "sdk/ClipRenderSuite.h"
#include "sdk/SmartRenderingSuite.h"
#include "sdk/VideoSegmentRenderSuite.h"
#include "sdk/VideoSegmentSuite.h"

#include <chrono>
#include <cstdint>

namespace Wrenfield {

// The segment suites, each acquired once for the process through the suite cache; null while
// the host has none.
const zpSmartRenderingSuite* GetSmartRenderingSuite();
const zpVideoSegmentSuite* GetVideoSegmentSuite();
const zpVideoSegmentRenderSuite* GetVideoSegmentRenderSuite();
const zpClipRenderSuite* GetClipRenderSuite();

// The output codes whose source segments may be passed through: ProRes, DNx, CineForm,
// Animation and DV25 ('dvc ').
bool IsSmartRenderCodec(uint32_t code);
// The pixel format compressed frames of `code` are requested in ('CFHD': "@CFY" at bit-depth
// code 2, "@CFH" otherwise).
uint32_t SmartRenderTag(uint32_t code, int32_t bitDepthCode);

// The host's registration callback: keeps the segment under its start frame (replacing one
// kept there before). `exporter` is the exporter object.
zpResult AddSmartRenderSegment(void* exporter, const SmartRenderSegment* segment);
// The completion of a segment-frame request (host render threads); it frees `context`.
void SegmentFrameCallback(void* context, void* frame, int32_t status);

// What SmartRenderFrame answers when pass-through does not apply to the frame.
inline constexpr int32_t kSmartRenderNotApplicable = int32_t(0x80000000u);
// The status a pass-through frame is filed with when the host reports a failure.
inline constexpr int32_t kSmartRenderFrameFailed = int32_t(0x80030004u);

// The DNx check waits for its frames in steps of this length, and gives up on those still
// missing after this many steps that passed without all of them.
inline constexpr std::chrono::milliseconds kDnxValidationWaitStep{10000};
inline constexpr int32_t kDnxValidationTimeouts = 3;

namespace smartrendering::testing {
// Shorter waits for tests; Reset puts back the ones above.
void SetDnxValidationWait(std::chrono::milliseconds step, int32_t timeouts);
void Reset();
}  // namespace smartrendering::testing

}  // namespace Wrenfield
