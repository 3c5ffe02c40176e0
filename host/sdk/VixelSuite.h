// The host's "Zephrin Vixel Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kVixelSuiteName[] = "Zephrin Vixel Suite";
inline constexpr int32_t kVixelSuiteVersion = 1;

#pragma pack(push, 1)
// A frame buffer's bounds in pixels: width right - left, height bottom - top.
struct zpRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
#pragma pack(pop)
static_assert(sizeof(zpRect) == 16);

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpVixelSuite {
    // Slot 0: disposes a frame buffer handle. Safe on any thread.
    zpResult (*DisposeFrameBuffer)(void* frameBuffer);
    // Slot 1: the address of the frame buffer's first pixel; `requestedAccess` is 0.
    zpResult (*GetPixels)(void* frameBuffer, uint32_t requestedAccess, char** pixels);
    // Slot 2: the frame buffer's bounds.
    zpResult (*GetBounds)(void* frameBuffer, zpRect* bounds);
    // Slot 3: the bytes from one row of the frame buffer to the next.
    zpResult (*GetRowBytes)(void* frameBuffer, int32_t* rowBytes);
    void* unused4;
    // Slot 5: the frame buffer's host SDK pixel-format code.
    zpResult (*GetPixelFormat)(void* frameBuffer, uint32_t* pixelFormat);
};
