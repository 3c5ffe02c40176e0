/*
 * Turns the command line's option texts into the checked Settings of one export and throws
 * UsageError at the first one it cannot use. Source movies are opened first, because the first of
 * them supplies the frame size, rate and field order where the command line gives none. The rate
 * then fixes the frame duration, from which the end time follows. Markers and captions are read
 * after that, since they are placed against the end time and the frame count.
 */
#include "CommandSettings.h"

#include "SequenceCaptions.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace wrenexport {

using qelmediatypes::kTicksPerSecond;

namespace {

// "--source-movie FILE": the movies the sequence is made of, each read whole.
std::vector<std::shared_ptr<const hostsim::SourceMovie>> ReadSourceMovies(const Options& o) {
    std::vector<std::shared_ptr<const hostsim::SourceMovie>> movies;
    for (const std::string& path : o.sourceMovies) {
        if (!fs::is_regular_file(path)) throw UsageError{"--source-movie: there is no file '" + path + "'"};
        std::string why;
        auto movie = hostsim::SourceMovie::Open(path, why);
        if (!movie) throw UsageError{"--source-movie: '" + path + "' " + why};
        movies.push_back(std::move(movie));
    }
    // Checked after the loop, so a missing or unreadable file is reported before a conflict
    // between options.
    if (o.smartRender && movies.empty())
        throw UsageError{"--smart-render: only frames of --source-movie files pass through (give one)"};
    if (!movies.empty() && o.durationGiven)
        throw UsageError{"--duration: the sequence is as long as its --source-movie files (leave it out)"};
    return movies;
}

}  // namespace

Settings ReadSettings(const Options& o) {
    Settings s;
    // The movies must be in s before source is taken: source points into the first movie, which
    // s.movies keeps alive.
    s.movies = ReadSourceMovies(o);
    // Without options of their own, the video format is the first source movie's.
    const hostsim::SegmentFormat* source = s.movies.empty() ? nullptr : &s.movies.front()->Format();
    const auto size = source && !o.sizeGiven ? std::optional<Ratio>(Ratio{source->width, source->height})
                                             : ReadPair(o.size, 'x');
    if (!size || size->num > 16384 || size->den > 16384)
        throw UsageError{"--size: bad frame size '" + o.size + "' (WxH, 1 to 16384 each, e.g. 1920x1080)"};
    s.width = size->num;
    s.height = size->den;
    // A frame rate given as the parameter itself is read as --rate.
    std::string rateText = o.rate, rateOption = "--rate";
    // CRVNVideoFPS is taken out of the parameter list so the rate has one source. Given more than
    // once, the last one wins, and it also overrides --rate.
    for (const std::string& p : o.params) {
        auto assignment = SplitAssignment(p, "--param", "ID=VALUE");
        if (assignment.first == "CRVNVideoFPS") {
            rateText = assignment.second;
            rateOption = "--param CRVNVideoFPS";
        } else {
            s.params.push_back(std::move(assignment));
        }
    }
    auto rate = ReadFrameRate(rateText);
    // The movie's rate replaces the default text's, but not a rate given by --rate or by the
    // parameter.
    if (source && !o.rateGiven && rateOption == "--rate")
        rate = FrameRate{*Reduced(kTicksPerSecond, source->frameDuration), source->frameDuration};
    if (!rate)
        throw UsageError{rateOption + ": bad frame rate '" + rateText +
                         "' (N, N/D or a decimal such as 29.97, from 1/1000 to 1000 frames a second)"};
    s.rate = *rate;
    const int64_t frameDuration = rate->frameDuration;
    // Written as a negated comparison so that a NaN is refused too.
    if (!(o.seconds > 0) || o.seconds > 24 * 3600)
        throw UsageError{"--duration: bad duration (seconds above 0, at most 24 hours)"};
    const double frames = o.seconds * double(rate->fps.num) / double(rate->fps.den);
    // The small tolerance lets a duration of exactly one frame survive rounding. At 25 frames a
    // second, 0.04 s is one frame and passes, while 0.03 s is 0.75 of a frame and is refused.
    if (s.movies.empty() && frames < 1 - 1e-9) {
        char given[32];
        std::snprintf(given, sizeof given, "%g", o.seconds);
        throw UsageError{std::string("--duration: ") + given +
                         " s is shorter than one frame at this rate (give at least one frame's length)"};
    }
    // Rounds to the nearest whole frame: 2 s at 30000/1001 is 59.94 frames and becomes 60.
    s.frames = std::max<int64_t>(1, std::llround(frames));
    if (!s.movies.empty()) {
        // With source movies the count from the duration is dropped, and the sequence is as long
        // as its clips together.
        s.frames = 0;
        for (const auto& movie : s.movies) s.frames += movie->FrameCount();
    }
    s.endTime = s.frames * frameDuration;  // at most a day and a frame: no overflow
    if (o.pixelAspect) {
        const auto aspect = ReadPair(*o.pixelAspect, ':');
        if (!aspect || aspect->num > INT32_MAX || aspect->den > INT32_MAX)
            throw UsageError{"--pixel-aspect: bad pixel aspect ratio '" + *o.pixelAspect + "' (N:D, e.g. 1:1 or 10:11)"};
        s.aspect = *aspect;
    }
    // Progressive needs no branch that sets a value, as fieldType starts at 0.
    if (source && !o.fieldOrderGiven) {
        s.fieldType = source->fieldType;
    } else if (o.fieldOrder == "upper") {
        s.fieldType = 1;
    } else if (o.fieldOrder == "lower") {
        s.fieldType = 2;
    } else if (o.fieldOrder != "progressive") {
        throw UsageError{"--field-order: bad field order '" + o.fieldOrder + "' (progressive, upper or lower)"};
    }
    // Giving a track count turns audio on by itself.
    s.audio = o.audio || o.audioTracksGiven;
    s.channels = ChannelsOf(o.channels);
    // Multiplied in 64 bits so a huge track count cannot overflow. With two channels a track, 16
    // tracks make 32 channels and pass, and 17 make 34 and are refused.
    if (o.audioTracks < 1 || int64_t(o.audioTracks) * int64_t(s.channels.labels.size()) > 32)
        throw UsageError{"--audio-tracks: bad track count " + std::to_string(o.audioTracks) +
                         " (1 or more, at most 32 channels over all tracks)"};
    // The sample-type choices: 0 8-bit, 1 16-bit, 2 24-bit, 3 32-bit, 4 32-bit float.
    static const char* const kSampleTypes[] = {"8", "16", "24", "32", "float"};
    const auto sampleType = std::find(std::begin(kSampleTypes), std::end(kSampleTypes), o.sampleType);
    if (sampleType == std::end(kSampleTypes))
        throw UsageError{"--sample-type: bad sample type '" + o.sampleType + "' (8, 16, 24, 32 or float)"};
    // The position in the table is the stored choice, so the table's order must not change: "24"
    // gives 2.
    s.sampleType = int32_t(sampleType - std::begin(kSampleTypes));
    for (const std::string& m : o.markers) s.markers.push_back(ReadMarker(m, s.endTime));
    std::vector<PopOnCaption> captions;
    for (const std::string& c : o.captions) captions.push_back(ReadCaption(c, frameDuration, s.frames));
    s.captions = CaptionsOf(std::move(captions), frameDuration);

    if (o.sourceVR) s.sourceVR = ReadSourceVR(*o.sourceVR);
    if (o.source && !o.matchSource)
        throw UsageError{"--source: the source is described for source matching only (give --match-source too)"};
    if (o.matchSource && o.codecGiven)
        throw UsageError{"--match-source: the codec is the one matching chooses (leave out --codec)"};
    // Runs that only list or summarise leave the output path empty and unchecked.
    if (!o.listCodecs && !o.listParams && !o.summary) s.output = OutputPathOf(o.output);
    return s;
}

}  // namespace wrenexport
