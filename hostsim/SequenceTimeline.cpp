// The host's Marker and Captioning suites over the sequence's timeline.
#include "SequenceTimeline.h"

#include "Host.h"
#include "SuiteFaults.h"
#include "sdk/CaptioningSuite.h"
#include "sdk/MarkerSuite.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

constexpr zpResult kNoSuchTimeline = static_cast<zpResult>(0x80000003u);
constexpr zpResult kNoSuchMarker = static_cast<zpResult>(0x80000004u);
constexpr zpResult kBadArgument = static_cast<zpResult>(0x80000005u);
constexpr int64_t kJunkStart = 0x7EEEEEEEEEEEEEEE;

// Marker handles are the marker's index plus this, so that no handle is 0 or kNoMarker.
constexpr int64_t kFirstMarkerHandle = 0x100;

}  // namespace

// A foreign timeline and an empty marker list get the same answer, and both still add to
// `markerCalls`, since the count goes up before the id is looked at.
int64_t SequenceTimeline::FirstMarker(uint32_t timeline) {
    ++markerCalls;
    return timeline == timelineID && !markers.empty() ? kFirstMarkerHandle : kNoMarker;
}

int64_t SequenceTimeline::NextMarker(uint32_t timeline, int64_t marker) {
    ++markerCalls;
    // Handles run from 0x100 up without gaps. With three markers they are 0x100 to 0x102; the
    // successor of 0x102 is 0x103, whose index 3 is not below 3, so the walk ends with kNoMarker.
    if (timeline != timelineID || marker < kFirstMarkerHandle) return kNoMarker;
    const int64_t next = marker + 1;
    return next - kFirstMarkerHandle < int64_t(markers.size()) ? next : kNoMarker;
}

zpResult SequenceTimeline::MarkerValue(uint32_t timeline, int64_t marker, int32_t key, void* value) {
    ++markerCalls;
    if (timeline != timelineID) return kNoSuchTimeline;
    // A null `value` gets the same answer as an unknown handle. These checks must stay ahead of
    // the subtraction below, which turns the handle into an index into `markers`.
    if (!value || marker < kFirstMarkerHandle || marker - kFirstMarkerHandle >= int64_t(markers.size()))
        return kNoSuchMarker;
    const size_t index = size_t(marker - kFirstMarkerHandle);
    const SequenceMarker& m = markers[index];
    // Faults are keyed by the marker's index, not its handle: {2, key} hits that one value of the
    // third marker, and inserting a marker before it moves the fault to another marker.
    const auto fault = markerValueFaults.find({index, key});
    switch (key) {
    case kMarkerValueStart: {
        // With a fault set the junk is still written and the call then fails at the end, so a
        // caller that uses the value without looking at the result shows itself by this start
        // time.
        const int64_t start = fault == markerValueFaults.end() ? m.start : kJunkStart;
        std::memcpy(value, &start, sizeof start);
        break;
    }
    case kMarkerValueChapterName: {
        // The host keeps the text; the pointer stays valid while the marker exists.
        const char* name = m.chapterName ? m.chapterName->c_str() : nullptr;
        // A pointer that is not null passes a caller's null check, so only the call's result tells
        // that it must not be followed.
        if (fault != markerValueFaults.end()) name = reinterpret_cast<const char*>(uintptr_t(0x10));
        // What is handed out is the address of the text inside `markers`, not a copy, so the list
        // has to stay as it is while a caller holds the pointer.
        std::memcpy(value, &name, sizeof name);
        break;
    }
    default:
        // An unknown key leaves `value` untouched, and a fault entered for such a key has no
        // effect because this return comes first.
        return kNoSuchMarker;
    }
    return fault == markerValueFaults.end() ? kZpResultSuccess : fault->second;
}

// Both the answer to the size query and the limit on each copy in NextCaptionData come from here.
// A set `largestSize` wins even when it is smaller than the real data; without one, an empty
// caption list gives 0.
uint64_t SequenceTimeline::LargestSize() const {
    if (largestSize) return *largestSize;
    uint64_t size = 0;
    for (const SequenceCaption& c : captions) size = std::max<uint64_t>(size, c.bytes.size());
    return size;
}

zpResult SequenceTimeline::HasCaptions(uint32_t timeline, uint8_t* has) {
    // Logged before the checks, so refused calls appear in `captionCalls` too. A failing answer
    // leaves `*has` as the caller had it.
    captionCalls.push_back("HasCaptions");
    if (timeline != timelineID) return kNoSuchTimeline;
    if (hasCaptionsResult != kZpResultSuccess) return hasCaptionsResult;
    // A set `hasCaptions` may contradict the list, for example 1 with no captions at all; the
    // other two caption calls do not look at it.
    if (has) *has = hasCaptions ? *hasCaptions : uint8_t(!captions.empty());
    return kZpResultSuccess;
}

zpResult SequenceTimeline::LargestCaptionDataSize(uint32_t timeline, uint64_t* size) {
    captionCalls.push_back("GetLargestCaptionDataSize");
    if (timeline != timelineID) return kNoSuchTimeline;
    if (largestSizeResult != kZpResultSuccess) return largestSizeResult;
    if (size) *size = LargestSize();
    return kZpResultSuccess;
}

zpResult SequenceTimeline::NextCaptionData(uint32_t timeline, int64_t* time, uint8_t* buffer, uint64_t* count) {
    // The number of times already logged is this call's index, so it must be read before the push
    // below. Calls with a wrong timeline count as well, and clearing `captionTimesAsked` starts
    // the numbering for `failNextDataAt` again from 0.
    const size_t call = captionTimesAsked.size();
    captionCalls.push_back("GetNextCaptionData");
    // A null `time` is logged as 0 and so looks like a real request for time 0.
    captionTimesAsked.push_back(time ? *time : 0);
    if (timeline != timelineID) return kNoSuchTimeline;
    if (failNextDataAt && *failNextDataAt == call) return failNextDataResult;
    if (!time || !buffer || !count) return kBadArgument;
    // Strictly later than the given time: with captions at 0, 100 and 200, asking with 100 gives
    // 200, and the one at 0 is reached only from a negative time. The first match is the nearest
    // only because the list ascends; of two captions with equal times, a walk that passes back the
    // returned time sees just the first.
    const auto next = std::find_if(captions.begin(), captions.end(),
                                   [&](const SequenceCaption& c) { return c.time > *time; });
    if (next == captions.end()) return endOfCaptionsResult.value_or(kZpResultSuccess);
    // Never more than the largest size the host gave: that is the room the plug-in made.
    const uint64_t n = std::min<uint64_t>(next->bytes.size(), LargestSize());
    // With `largestSize` set to 2, a caption of 4 bytes is cut to 2 and the count says 2. The
    // count passed in is not read; it is output only.
    std::copy_n(next->bytes.begin(), n, buffer);
    *count = n;
    *time = next->time;
    return kZpResultSuccess;
}

namespace {

// The suite functions take no context argument, so the timeline is looked up through the current
// host on each call. A current host must therefore exist whenever a suite function runs.
SequenceTimeline& T() { return Host::Current()->Export().timeline; }

int64_t GetFirstMarker(uint32_t timeline) { return T().FirstMarker(timeline); }
int64_t GetNextMarker(uint32_t timeline, int64_t marker) { return T().NextMarker(timeline, marker); }
zpResult GetMarkerValue(uint32_t timeline, int64_t marker, int32_t key, void* value) {
    return T().MarkerValue(timeline, marker, key, value);
}
zpResult HasCaptions(uint32_t timeline, uint8_t* has) { return T().HasCaptions(timeline, has); }
zpResult GetLargestCaptionDataSize(uint32_t timeline, uint64_t* size) {
    return T().LargestCaptionDataSize(timeline, size);
}
zpResult GetNextCaptionData(uint32_t timeline, int64_t* time, uint8_t* buffer, uint64_t* count) {
    return T().NextCaptionData(timeline, time, buffer, count);
}

// The braces clear the table first, so a slot that is not assigned here stays null.
const zpMarkerSuite sMarkerSuite = [] {
    zpMarkerSuite s{};
    s.GetFirstMarker = GetFirstMarker;
    s.GetNextMarker = GetNextMarker;
    s.GetMarkerValue = kCounted<GetMarkerValue>;
    return s;
}();

const zpCaptioningSuite sCaptioningSuite = [] {
    zpCaptioningSuite s{};
    s.HasCaptions = kCounted<HasCaptions>;
    s.GetLargestCaptionDataSize = kCounted<GetLargestCaptionDataSize>;
    s.GetNextCaptionData = kCounted<GetNextCaptionData>;
    return s;
}();

}  // namespace

// Name and version must both match exactly. The tables are static, so the caller casts the pointer
// by the name it asked for and never frees it.
const void* FindTimelineSuiteTable(const std::string& name, int32_t version) {
    if (name == kMarkerSuiteName && version == kMarkerSuiteVersion) return &sMarkerSuite;
    if (name == kCaptioningSuiteName && version == kCaptioningSuiteVersion) return &sCaptioningSuite;
    return nullptr;
}

}  // namespace hostsim
