// The host's "Tavrel Video Segment Render Suite" suite, version 7: compressed frames of a
// source segment, delivered as they are stored.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// What a segment frame is requested as.
struct zpSegmentRenderRequest {
    uint32_t pixelFormat;  // the compressed-frame pixel format
    int32_t width;
    int32_t height;
    int32_t pixelAspectNumerator;  // lowest terms
    int32_t pixelAspectDenominator;
    int32_t fieldType;  // 0 progressive, 1 upper first, 2 lower first
    int32_t kind;       // 4
};
#pragma pack(pop)
static_assert(offsetof(zpSegmentRenderRequest, fieldType) == 20);
static_assert(sizeof(zpSegmentRenderRequest) == 28);

// Called once for each accepted request, on a render thread or inside the request: `frame` is
// the plug-in's to dispose (null when none came); a non-zero status is a failure.
using zpSegmentRenderCompletionProc = void (*)(void* context, void* frame, int32_t status);

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kVideoSegmentRenderSuiteName[] = "Tavrel Video Segment Render Suite";
inline constexpr int32_t kVideoSegmentRenderSuiteVersion = 7;

// Slot N is member N.
struct zpVideoSegmentRenderSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    void* unused3;
    void* unused4;
    void* unused5;
    void* unused6;
    // Slot 7: requests the compressed frame at `sourceTime` (ticks into the segment's media);
    // negative when refused, and then `proc` is not called.
    zpResult (*RequestSegmentFrame)(int64_t segmentID, const zpSegmentRenderRequest* request, int64_t sourceTime,
                                    zpSegmentRenderCompletionProc proc, void* context, int64_t* requestID);
    void* unused8;
    void* unused9;
    // Slot 10: 0 with *canValidate set when a frame of the segment may be requested to check
    // its compression before the export.
    zpResult (*CanValidateSegment)(int64_t segmentID, uint8_t* canValidate);
};
static_assert(offsetof(zpVideoSegmentRenderSuite, RequestSegmentFrame) == 7 * sizeof(void*));
static_assert(offsetof(zpVideoSegmentRenderSuite, CanValidateSegment) == 10 * sizeof(void*));
