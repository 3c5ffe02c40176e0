// The host's "Zephrin Clip Render Suite" suite, version 3.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>
#include <cstdint>

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kClipRenderSuiteName[] = "Zephrin Clip Render Suite";
inline constexpr int32_t kClipRenderSuiteVersion = 3;

// Slot N is member N.
struct zpClipRenderSuite {
    void* unused0;
    void* unused1;
    // Slot 2: the host SDK pixel format the segment's media decode to; `reserved` is 0.
    zpResult (*GetClipPixelFormat)(int64_t segmentID, int32_t reserved, uint32_t* pixelFormat);
};
static_assert(offsetof(zpClipRenderSuite, GetClipPixelFormat) == 2 * sizeof(void*));
