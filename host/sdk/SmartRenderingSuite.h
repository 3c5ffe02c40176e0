// The host's "Tavrel Smart Rendering Suite" suite, version 3, and the segment record it hands
// back for each source segment that already holds the export's compressed format.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One segment of the sequence whose frames the host can deliver compressed. Frames count in
// frames of the export's frame duration; the source's frames in those of its media.
struct SmartRenderSegment {
    int64_t segmentID = 0;         // names the segment to the segment render suite; 0: none
    int64_t startFrame = 0;        // the segment's first frame in the sequence
    int64_t endFrame = 0;          // the frame after its last one
    int64_t sourceStartFrame = 0;  // the source frame shown at the first frame
    uint32_t codec = 0;            // the source's four-character code
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t fieldType = 0;         // 0 progressive, 1 upper first, 2 lower first
    uint8_t reserved48[16] = {};
    double frameRate = 0;          // the source's frames a second
    uint32_t flags = 0;
};
#pragma pack(pop)
static_assert(offsetof(SmartRenderSegment, startFrame) == 8);
static_assert(offsetof(SmartRenderSegment, frameRate) == 64);
static_assert(offsetof(SmartRenderSegment, flags) == 72);
static_assert(sizeof(SmartRenderSegment) == 76);

// Called by the host during registration, once for each segment that qualifies.
using zpAddSmartRenderSegmentProc = zpResult (*)(void* exporter, const SmartRenderSegment* segment);

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kSmartRenderingSuiteName[] = "Tavrel Smart Rendering Suite";
inline constexpr int32_t kSmartRenderingSuiteVersion = 3;

// Slot N is member N. Every registration names the segments (the video segment suite's id),
// the export's frame duration in ticks and the compressed-frame pixel format; the host calls
// `proc` with `exporter` for each segment whose frames it can deliver in that format.
struct zpSmartRenderingSuite {
    // Slot 0: segments of the newer segment list (export-information query 20 answered set).
    zpResult (*RegisterSegments)(zpAddSmartRenderSegmentProc proc, void* exporter, int32_t videoSegmentsID,
                                 int64_t frameDuration, uint32_t pixelFormat);
    // Slot 1: the same for the older list.
    zpResult (*RegisterSegmentsLegacy)(zpAddSmartRenderSegmentProc proc, void* exporter, int32_t videoSegmentsID,
                                       int64_t frameDuration, uint32_t pixelFormat);
    void* unused2;
    // Slots 3 and 4: slots 0 and 1 for a colour-managed output, with its 16-byte colour space.
    zpResult (*RegisterColorManagedSegments)(zpAddSmartRenderSegmentProc proc, void* exporter,
                                             int32_t videoSegmentsID, int64_t frameDuration, uint32_t pixelFormat,
                                             const uint8_t* colorSpace);
    zpResult (*RegisterColorManagedSegmentsLegacy)(zpAddSmartRenderSegmentProc proc, void* exporter,
                                                   int32_t videoSegmentsID, int64_t frameDuration,
                                                   uint32_t pixelFormat, const uint8_t* colorSpace);
};
static_assert(offsetof(zpSmartRenderingSuite, RegisterColorManagedSegments) == 3 * sizeof(void*));
