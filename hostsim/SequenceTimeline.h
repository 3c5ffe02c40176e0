// The sequence's markers and closed captions as the host's Marker and Captioning suites give
// them, with the answers a test sets. Held by the ExportHost.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct SequenceMarker {
    int64_t start = 0;  // ticks
    // The chapter name as 8-bit (UTF-8) text; a marker of another kind has none (a null name).
    std::optional<std::string> chapterName;
};

struct SequenceCaption {
    int64_t time = 0;  // ticks
    std::vector<uint8_t> bytes;
};

class SequenceTimeline {
public:
    // The timeline the suites answer for; any other id has no markers and no captions.
    uint32_t timelineID = 21;

    // Markers in the order the Marker suite walks them (their times need not ascend).
    std::vector<SequenceMarker> markers;
    // (marker index, value key) -> the non-zero answer of reading that value. The value is then
    // overwritten with junk (a start of 0x7EEEEEEEEEEEEEEE, a name pointer that is not null and
    // points nowhere), as a host's failed call may leave it.
    std::map<std::pair<size_t, int32_t>, zpResult> markerValueFaults;

    // Caption data in ascending time.
    std::vector<SequenceCaption> captions;
    // Slot 0 and 1 answers: a result, and the value (unset: taken from the captions).
    zpResult hasCaptionsResult = 0;
    std::optional<uint8_t> hasCaptions;
    zpResult largestSizeResult = 0;
    std::optional<uint64_t> largestSize;
    // Slot 2: the n-th call (from 0) answers failNextDataResult, when set.
    std::optional<size_t> failNextDataAt;
    zpResult failNextDataResult = static_cast<zpResult>(0x80000002u);
    // After the last caption slot 2 answers 0 with the time and the count unchanged, as a host
    // may; with this set it answers the result instead.
    std::optional<zpResult> endOfCaptionsResult;

    // What the plug-in asked: one entry per Captioning suite call ("HasCaptions",
    // "GetLargestCaptionDataSize", "GetNextCaptionData") and the times slot 2 was given.
    std::vector<std::string> captionCalls;
    std::vector<int64_t> captionTimesAsked;
    // The number of Marker suite calls.
    int32_t markerCalls = 0;

    // Called by the suites.
    int64_t FirstMarker(uint32_t timeline);
    int64_t NextMarker(uint32_t timeline, int64_t marker);
    zpResult MarkerValue(uint32_t timeline, int64_t marker, int32_t key, void* value);
    zpResult HasCaptions(uint32_t timeline, uint8_t* has);
    zpResult LargestCaptionDataSize(uint32_t timeline, uint64_t* size);
    zpResult NextCaptionData(uint32_t timeline, int64_t* time, uint8_t* buffer, uint64_t* count);

private:
    uint64_t LargestSize() const;
};

// The suite table of the Marker or the Captioning suite for a name and version, or null.
const void* FindTimelineSuiteTable(const std::string& name, int32_t version);

}  // namespace hostsim
