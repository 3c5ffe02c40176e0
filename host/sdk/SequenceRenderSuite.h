// The host's "Tavrel Sequence Render Suite" suite, version 6.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

// Called on a render thread with each delivered frame: (unused, context, frame time in ticks,
// frame buffer handle, the request's return record).
using zpAsyncRenderCompletionProc = void (*)(uint32_t unused, uint64_t context, int64_t frameTime,
                                             void* frame, void* returnRecord);

#pragma pack(push, 1)
// One asynchronous frame request. The host copies the record and the pixel-format list during
// the call.
struct FrameRenderRequestRecord {
    const uint32_t* pixelFormats;  // host SDK pixel-format codes the frame may be rendered in
    int32_t pixelFormatCount;
    int32_t width;
    int32_t height;
    int32_t pixelAspectNumerator;
    int32_t pixelAspectDenominator;
    int32_t renderQuality;  // 4 maximum, 3 normal
    int32_t fieldType;      // 0 progressive, 1 upper first, 2 lower first
    int32_t reserved36;
    int32_t renderQuality2;     // the same as renderQuality
    int32_t compositeOnBlack;   // 1: no alpha is kept
};

// The same with the export's colour space and the colour-managed value of selector 17.
struct ColorManagedFrameRenderRequestRecord {
    FrameRenderRequestRecord request;
    uint8_t colorSpace[16];
    uint8_t colorManagedValue[16];
};

// The host's answer that comes with each delivered frame.
struct SequenceRender_GetFrameReturnRec {
    uint64_t context;     // the value given with the request
    int32_t status;       // 0 delivered; kZpResultSequenceEndsEarly; anything else a failure
    int32_t repeatCount;  // identical frames starting with this one
};
#pragma pack(pop)
static_assert(offsetof(FrameRenderRequestRecord, pixelFormatCount) == 8);
static_assert(offsetof(FrameRenderRequestRecord, width) == 12);
static_assert(offsetof(FrameRenderRequestRecord, pixelAspectNumerator) == 20);
static_assert(offsetof(FrameRenderRequestRecord, renderQuality) == 28);
static_assert(offsetof(FrameRenderRequestRecord, fieldType) == 32);
static_assert(offsetof(FrameRenderRequestRecord, renderQuality2) == 40);
static_assert(offsetof(FrameRenderRequestRecord, compositeOnBlack) == 44);
static_assert(sizeof(FrameRenderRequestRecord) == 48);
static_assert(offsetof(ColorManagedFrameRenderRequestRecord, colorSpace) == 48);
static_assert(offsetof(ColorManagedFrameRenderRequestRecord, colorManagedValue) == 64);
static_assert(sizeof(ColorManagedFrameRenderRequestRecord) == 80);
static_assert(offsetof(SequenceRender_GetFrameReturnRec, status) == 8);
static_assert(offsetof(SequenceRender_GetFrameReturnRec, repeatCount) == 12);
static_assert(sizeof(SequenceRender_GetFrameReturnRec) == 16);

// The frame's status when the sequence ends before it.
inline constexpr zpResult kZpResultSequenceEndsEarly = static_cast<zpResult>(0x80030010u);

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kSequenceRenderSuiteName[] = "Tavrel Sequence Render Suite";
inline constexpr int32_t kSequenceRenderSuiteVersion = 6;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpSequenceRenderSuite {
    // Slot 0: makes the sequence renderer of an export, rendering frames of `frameDuration` ticks.
    zpResult (*MakeVideoRenderer)(uint32_t exporterID, uint32_t* rendererID, int64_t frameDuration);
    // Slot 1: releases it.
    zpResult (*ReleaseVideoRenderer)(uint32_t exporterID, uint32_t rendererID);
    void* unused2;
    // Slot 3: queues the render of the frame at `frameTime`; negative when refused. The frame
    // arrives through the completion callback with `context` in its return record.
    zpResult (*RequestFrameRender)(uint32_t rendererID, int64_t frameTime, uint64_t* outValue,
                                   const FrameRenderRequestRecord* request, int32_t kind, uint64_t context);
    // Slot 4: registers the completion callback of asynchronous frame requests; `context`
    // comes back with every delivered frame.
    zpResult (*SetAsyncRenderCompletionProc)(uint32_t rendererID, zpAsyncRenderCompletionProc proc,
                                             uint64_t context);
    // Slot 5: how many identical frames start at `frameTime`.
    zpResult (*QueryFrameRepeatCount)(uint32_t rendererID, int64_t frameTime, int32_t* repeatCount);
    void* unused6;
    void* unused7;
    void* unused8;
    void* unused9;
    void* unused10;
    void* unused11;
    void* unused12;
    void* unused13;
    void* unused14;
    void* unused15;
    void* unused16;
    void* unused17;
    void* unused18;
    void* unused19;
    void* unused20;
    // Slot 21: slot 3 with the colour-managed record.
    zpResult (*RequestColorManagedFrameRender)(uint32_t rendererID, int64_t frameTime, uint64_t* outValue,
                                               const ColorManagedFrameRenderRequestRecord* request, int32_t kind,
                                               uint64_t context);
};
static_assert(offsetof(zpSequenceRenderSuite, RequestFrameRender) == 3 * sizeof(void*));
static_assert(offsetof(zpSequenceRenderSuite, QueryFrameRepeatCount) == 5 * sizeof(void*));
static_assert(offsetof(zpSequenceRenderSuite, RequestColorManagedFrameRender) == 21 * sizeof(void*));
