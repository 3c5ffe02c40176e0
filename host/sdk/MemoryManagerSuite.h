// The host's "Zephrin Memory Manager Suite" suite, version 4.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kMemoryManagerSuiteName[] = "Zephrin Memory Manager Suite";
inline constexpr int32_t kMemoryManagerSuiteVersion = 4;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpMemoryManagerSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    void* unused3;
    void* unused4;
    // Slot 5: a block of host memory of `size` bytes; null when there is none.
    void* (*NewPtr)(uint32_t size);
    void* unused6;
    void* unused7;
    void* unused8;
    void* unused9;
    void* unused10;
    // Slot 11: frees a block the host handed out (null: nothing).
    void (*PrDisposePtr)(void* block);
};
