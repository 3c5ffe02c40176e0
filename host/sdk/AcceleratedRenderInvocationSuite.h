// The host's "Tavrel Accelerated Render Invocation Suite" suite, version 4.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kAcceleratedRenderInvocationSuiteName[] = "Tavrel Accelerated Render Invocation Suite";
inline constexpr int32_t kAcceleratedRenderInvocationSuiteVersion = 4;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpAcceleratedRenderInvocationSuite {
    // Slot 0: the current invocation's GUID as text: 36 characters and a terminator.
    zpResult (*GetCurrentAcceleratedRenderInvocation)(char guidText[37]);
};
