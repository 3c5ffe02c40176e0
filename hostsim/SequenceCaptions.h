// The sequence's chapter markers and closed captions as a user gives them: "--marker
// SECONDS=NAME" and "--caption START-END=TEXT", made into the host's CEA-608 caption data.
#pragma once

#include "CommandErrors.h"
#include "SequenceTimeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wrenexport {

// "--marker SECONDS=NAME": a chapter marker before the sequence's end.
hostsim::SequenceMarker ReadMarker(const std::string& text, int64_t endTime);

// "--caption START-END=TEXT" as a pop-on caption: its text loaded in the frames before the
// first frame at or after START, shown from that frame, erased at the last frame at or before END.
struct PopOnCaption {
    std::string given;                       // the argument
    std::vector<std::vector<uint8_t>> load;  // a frame's caption data each
    int64_t shown = 0, erased = 0;           // frame indices
};

// One "--caption" of a sequence of `frameCount` frames of `frameDuration` ticks.
PopOnCaption ReadCaption(const std::string& text, int64_t frameDuration, int64_t frameCount);

// The sequence's captions, one frame of data at a time in ascending time; captions that overlap
// or leave too few frames to load their text are refused.
std::vector<hostsim::SequenceCaption> CaptionsOf(std::vector<PopOnCaption> captions, int64_t frameDuration);

}  // namespace wrenexport
