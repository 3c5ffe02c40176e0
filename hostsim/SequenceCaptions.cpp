#include "SequenceCaptions.h"

#include "OptionValues.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>

namespace wrenexport {

namespace {

// A CEA-608 byte with its odd parity bit.
uint8_t OddParity(uint8_t b) {
    b &= 0x7F;
    return std::popcount(unsigned(b)) % 2 == 0 ? uint8_t(b | 0x80) : b;
}

// Text the 608 basic character set shows as written.
bool IsCaptionText(const std::string& text) {
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(uint8_t(c)) || std::strchr(" !\"#$%&'()+,-./:;<=>?@[]", c) != nullptr;
    });
}

// One frame of caption data: a field 1 byte pair and an empty field 2.
std::vector<uint8_t> CaptionPair(uint8_t a, uint8_t b) { return {OddParity(a), OddParity(b), 0x80, 0x80}; }

}  // namespace

// "--marker SECONDS=NAME": a chapter marker before the sequence's end.
hostsim::SequenceMarker ReadMarker(const std::string& text, int64_t endTime) {
    const auto [time, name] = SplitAssignment(text, "--marker", "SECONDS=NAME, e.g. 1.5=Intro");
    const auto start = ReadSecondsAsTicks(time);
    if (!start || name.empty() || !IsUTF8(name))
        throw UsageError{"--marker: bad '" + text + "' (SECONDS=NAME, e.g. 1.5=Intro)"};
    if (*start >= endTime) throw UsageError{"--marker: '" + text + "' is not before the end of the sequence"};
    return {*start, name};
}

PopOnCaption ReadCaption(const std::string& text, int64_t frameDuration, int64_t frameCount) {
    const char* form = "START-END=TEXT in seconds, e.g. 0.5-1.5=HELLO";
    const auto [times, caption] = SplitAssignment(text, "--caption", form);
    const size_t dash = times.find('-');
    const auto start = dash == std::string::npos ? std::nullopt : ReadSecondsAsTicks(times.substr(0, dash));
    const auto end = dash == std::string::npos ? std::nullopt : ReadSecondsAsTicks(times.substr(dash + 1));
    if (!start || !end) throw UsageError{"--caption: bad '" + text + "' (" + form + ")"};
    if (*end <= *start) throw UsageError{"--caption: '" + text + "' ends before it starts"};
    if (*end > frameCount * frameDuration) throw UsageError{"--caption: '" + text + "' ends after the sequence"};
    if (!IsCaptionText(caption))
        throw UsageError{"--caption: the text of '" + text + "' must be 1 to 32 letters, digits, spaces or punctuation"};
    PopOnCaption c{text, {}, (*start + frameDuration - 1) / frameDuration, std::min(*end / frameDuration, frameCount - 1)};
    if (c.erased <= c.shown) throw UsageError{"--caption: '" + text + "' is shorter than a frame"};
    // Erase what the memory that is not shown holds, start a pop-on caption, row 15; the text.
    c.load = {CaptionPair(0x14, 0x2E), CaptionPair(0x14, 0x20), CaptionPair(0x14, 0x70)};
    for (size_t i = 0; i < caption.size(); i += 2)
        c.load.push_back(CaptionPair(uint8_t(caption[i]), i + 1 < caption.size() ? uint8_t(caption[i + 1]) : 0));
    return c;
}

// The sequence's captions, one frame of data at a time in ascending time. A caption loads while
// the one before it shows; one shown where the one before ends replaces it without an erase.
std::vector<hostsim::SequenceCaption> CaptionsOf(std::vector<PopOnCaption> captions, int64_t frameDuration) {
    std::sort(captions.begin(), captions.end(), [](const auto& a, const auto& b) { return a.shown < b.shown; });
    std::map<int64_t, std::vector<uint8_t>> frames;
    for (size_t i = 0; i < captions.size(); ++i) {
        const PopOnCaption& c = captions[i];
        const PopOnCaption* before = i > 0 ? &captions[i - 1] : nullptr;
        const PopOnCaption* after = i + 1 < captions.size() ? &captions[i + 1] : nullptr;
        if (after && after->shown < c.erased)
            throw UsageError{"--caption: '" + c.given + "' and '" + after->given + "' overlap"};
        // The load goes after the caption before has been shown, into the frames left free.
        std::vector<int64_t> loadFrames;
        for (int64_t f = c.shown - 1; f > (before ? before->shown : -1) && loadFrames.size() < c.load.size(); --f)
            if (!frames.count(f)) loadFrames.insert(loadFrames.begin(), f);
        if (loadFrames.size() < c.load.size())
            throw UsageError{"--caption: '" + c.given + "' starts too soon" +
                             (before ? " after '" + before->given + "'" : std::string()) + ": its text takes " +
                             std::to_string(c.load.size()) + " frames to load before it shows"};
        for (size_t k = 0; k < loadFrames.size(); ++k) frames[loadFrames[k]] = c.load[k];
        frames[c.shown] = CaptionPair(0x14, 0x2F);
        if (!after || after->shown != c.erased) frames[c.erased] = CaptionPair(0x14, 0x2C);
    }
    std::vector<hostsim::SequenceCaption> data;
    for (const auto& [frame, bytes] : frames) data.push_back({frame * frameDuration, bytes});
    return data;
}
}  // namespace wrenexport
