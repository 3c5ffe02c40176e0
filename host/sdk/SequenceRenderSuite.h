// The host's "Tavrel Sequence Render Suite" suite, version 6.
#pragma once

#include "sdk/ZpTypes.h"

// Called on a render thread with each delivered frame: (unused, context, frame time in ticks,
// frame buffer handle, the request's return record).
using zpAsyncRenderCompletionProc = void (*)(uint32_t unused, uint64_t context, int64_t frameTime,
                                             void* frame, void* returnRecord);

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
    void* unused3;
    // Slot 4: registers the completion callback of asynchronous frame requests; `context`
    // comes back with every delivered frame.
    zpResult (*SetAsyncRenderCompletionProc)(uint32_t rendererID, zpAsyncRenderCompletionProc proc,
                                             uint64_t context);
};
