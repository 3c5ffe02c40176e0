// The host's "Marker Suite" suite, version 3: the markers of a timeline.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kMarkerSuiteName[] = "Marker Suite";
inline constexpr int32_t kMarkerSuiteVersion = 3;

// A marker is named by a 64-bit handle; this one (all bits set) means there is no marker.
inline constexpr int64_t kNoMarker = -1;

// The values of a marker that GetMarkerValue reads, by key.
enum zpMarkerValueKey : int32_t {
    kMarkerValueChapterName = 4,  // const char*: zero-terminated 8-bit text, null when absent
    kMarkerValueStart = 17,       // int64_t: the start in ticks
};

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpMarkerSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    void* unused3;
    void* unused4;
    void* unused5;
    void* unused6;
    // Slot 7: the timeline's first marker, or kNoMarker. Answers the handle, not a result.
    int64_t (*GetFirstMarker)(uint32_t timelineID);
    // Slot 8: the marker after `marker`, or kNoMarker.
    int64_t (*GetNextMarker)(uint32_t timelineID, int64_t marker);
    // Slot 9: one value of a marker into *value (its type goes with the key). Non-zero: failed.
    zpResult (*GetMarkerValue)(uint32_t timelineID, int64_t marker, int32_t key, void* value);
};
