// What the command line asks wrenexport for: the options as given, and the export they make,
// every argument checked.
#pragma once

#include "CommandErrors.h"
#include "OptionValues.h"
#include "PluginModule.h"
#include "SequenceTimeline.h"
#include "SourceMovie.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wrenexport {

// The options as the command line gives them (main defines them).
struct Options {
    std::string output = "wrenfield.mov";
    std::string codec = "apch";
    std::string size = "1920x1080";
    std::string rate = "25";
    bool codecGiven = false;
    double seconds = 2.0;
    std::optional<std::string> bitDepth;
    std::string fieldOrder = "progressive";
    std::optional<std::string> pixelAspect;
    std::vector<std::string> params;
    std::vector<std::string> markers;
    std::vector<std::string> captions;
    bool audio = false;
    int32_t audioTracks = 1;
    bool audioTracksGiven = false;
    std::optional<int32_t> audioRate;
    std::string channels = "stereo";
    std::string sampleType = "16";
    bool listCodecs = false;
    bool listParams = false;
    std::optional<std::string> source;
    std::optional<std::string> sourceVR;
    bool matchSource = false;
    bool summary = false;
    bool quiet = false;
    int32_t hostFrameCache = 0;
    bool hostStats = false;
    std::vector<std::string> sourceMovies;
    bool smartRender = false;
    // Which of the video format's options the command line gave.
    bool sizeGiven = false, rateGiven = false, fieldOrderGiven = false, durationGiven = false;
    std::string plugin = hostsim::PluginModule::DefaultPath();
};

// The export the arguments ask for, every argument checked.
struct Settings {
    int64_t width = 0, height = 0;
    FrameRate rate;
    int64_t frames = 0;
    int64_t endTime = 0;
    std::optional<Ratio> aspect;  // none: the codec's own
    int32_t fieldType = 0;
    bool audio = false;
    Channels channels;
    int32_t sampleType = 0;
    std::vector<std::pair<std::string, std::string>> params;  // --param ID=VALUE, the rate's aside
    std::vector<hostsim::SequenceMarker> markers;
    std::vector<hostsim::SequenceCaption> captions;
    std::optional<SourceVR> sourceVR;
    std::vector<std::shared_ptr<const hostsim::SourceMovie>> movies;  // the sequence's clips, in order
    fs::path output;
};

// The settings of the options, each read and checked; throws UsageError naming the option.
Settings ReadSettings(const Options& o);

}  // namespace wrenexport
