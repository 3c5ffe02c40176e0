// The sequence's markers and closed captions as the host's suites give them: the input sets the
// host's answers (marker times and names of any bytes, caption times and data, the suites'
// results) and the export's range and rate. The exporter reads them and writes the caption and
// chapter tracks; a movie it finishes must read back.
#include "Dorrin/FindMovieAtoms.h"
#include "Host.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "sdk/ExportRecords.h"
#include "sdk/MarkerSuite.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Decodes the fuzz input into export settings, a range and a simulated sequence, then takes the
// exporter through reading, track writing and finishing the movie. The order in which values are
// drawn is the input's format, so a draw added or moved changes what existing corpus files mean.
// Host and exporter are new for each input, while the output path is shared by all inputs of the
// process.
constexpr int64_t kTimeLimit = int64_t(1) << 56;  // about 78 hours of ticks, either way

struct Rate {
    int64_t frameDuration;
    uint32_t timescale, sampleDuration;
};
// The fields of a row must agree: frameDuration * timescale / sampleDuration is 254016000000 ticks
// a second in each, as in 10160640000 * 25 / 1.
constexpr Rate kRates[] = {{10160640000, 25, 1},       {8475667200, 30000, 1001}, {10594584000, 24000, 1001},
                           {5080320000, 50, 1},        {4237833600, 60000, 1001}, {10584000000, 24, 1}};
constexpr int32_t kAudioRates[] = {44100, 48000, 96000, 8000};

// The process ID keeps fuzzers running side by side from writing over each other's movie.
std::string OutputPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/wrenfield-fuzz-timeline-" + std::to_string(getpid()) + ".mov";
}

// Negative and positive codes but no zero, so a fault that is drawn is never a success.
zpResult Failure(FuzzedDataProvider& in) { return in.PickValueInArray<zpResult>({-1, 3, int32_t(0x80000002u), 1}); }

// Each optional answer has its own bool in front and otherwise keeps its default. Once the input
// is used up the provider yields false and the lowest value of a range, so a short input gives a
// plain timeline with no markers or captions.
void SetTimeline(FuzzedDataProvider& in, hostsim::SequenceTimeline& t) {
    t = {};
    if (in.ConsumeBool()) t.hasCaptions = in.ConsumeIntegral<uint8_t>();
    if (in.ConsumeBool()) t.hasCaptionsResult = Failure(in);
    if (in.ConsumeBool()) t.largestSize = in.ConsumeIntegralInRange<uint64_t>(0, 1 << 16);
    if (in.ConsumeBool()) t.largestSizeResult = Failure(in);
    if (in.ConsumeBool()) t.failNextDataAt = in.ConsumeIntegralInRange<size_t>(0, 70);
    if (in.ConsumeBool()) t.endOfCaptionsResult = Failure(in);
    const size_t markers = in.ConsumeIntegralInRange<size_t>(0, 64);
    for (size_t i = 0; i < markers; ++i) {
        hostsim::SequenceMarker m;
        // Drawn without regard to the export's range or the other markers, so times can be
        // negative, out of order, repeated or outside the export.
        m.start = in.ConsumeIntegralInRange<int64_t>(-kTimeLimit, kTimeLimit);
        if (in.ConsumeBool()) m.chapterName = in.ConsumeRandomLengthString(400);
        // A failed read leaves junk in the value: the exporter must not use it.
        if (in.ConsumeBool()) t.markerValueFaults[{i, kMarkerValueStart}] = Failure(in);
        if (in.ConsumeBool()) t.markerValueFaults[{i, kMarkerValueChapterName}] = Failure(in);
        t.markers.push_back(std::move(m));
    }
    const size_t captions = in.ConsumeIntegralInRange<size_t>(0, 64);
    for (size_t i = 0; i < captions; ++i) {
        hostsim::SequenceCaption c;
        c.time = in.ConsumeIntegralInRange<int64_t>(-kTimeLimit, kTimeLimit);
        c.bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40));
        t.captions.push_back(std::move(c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostsim::Host host;  // of its own for each input: a host keeps a record of every call
    static const std::string path = OutputPath();
    static const std::u16string path16(path.begin(), path.end());
    // Registered once for the process. path is constructed before the handler is registered, so it
    // is destroyed after the handler has run.
    static const bool cleanUp = [] { return std::atexit([] { std::remove(path.c_str()); }) == 0; }();
    (void)cleanUp;

    FuzzedDataProvider in(data, size);
    SetBasicSuite(host.BasicSuite());
    ExportRequestRecord request{};
    request.exporterID = host.ExporterID();
    hostsim::SequenceTimeline& timeline = host.Export().timeline;
    // Declared after host and request, so this reference is released while both still exist.
    const Wrenfield::Wrenfield::Reference x(new Wrenfield::Wrenfield);
    x->AcquireSuites(host.StdParams());
    x->mExportRequest = &request;
    Wrenfield::ExportSettings& s = x->mSettings;
    if (in.ConsumeBool()) {
        const Rate r = in.PickValueInArray(kRates);
        s.hasVideo = 1;
        s.width = 720;
        s.height = 480;
        s.frameDuration = r.frameDuration;
        s.movieTimescale = r.timescale;
        s.sampleDuration = r.sampleDuration;
    } else {
        s.hasAudio = 1;
        s.sampleRate = in.PickValueInArray(kAudioRates);
    }
    request.startTime = s.startTime = in.ConsumeIntegralInRange<int64_t>(-kTimeLimit, kTimeLimit);
    // The end is never before the start, and the range may be empty. The largest end is 2^57, far
    // from overflow.
    request.endTime = s.endTime = s.startTime + in.ConsumeIntegralInRange<int64_t>(0, kTimeLimit);
    request.exportClosedCaptions = in.ConsumeBool();
    SetTimeline(in, timeline);
    // The other branch asks for a timeline ID that differs from the one the simulated host holds.
    request.timelineID = in.ConsumeBool() ? timeline.timelineID : timeline.timelineID + 1;

    x->ReadSequenceMarkers();
    x->ReadClosedCaptions();

    // Without video the sample rate serves as the movie's timescale.
    const uint32_t timescale = s.hasVideo ? s.movieTimescale : uint32_t(s.sampleRate);
    const std::shared_ptr<QT::QTWriter> writer = QT::CreateQTWriter();
    if (!writer || writer->Open(path16.c_str(), timescale, 0) != 0) std::abort();
    uint64_t captions = 0, chapters = 0;
    // Captions need video, chapters do not. Samples are written only when their track was added; a
    // track that fails is left out and the movie is still finished.
    if (s.hasVideo && !x->mCaptions.empty() && x->AddClosedCaptionTrack(*writer, captions) == 0)
        x->WriteClosedCaptionSamples(*writer, captions);
    if (!x->mMarkers.empty() && x->AddChapterTrack(*writer, timescale, 0, {}, chapters) == 0)
        x->WriteChapterSamples(*writer, chapters);
    if (writer->Finish() == 0) {
        Dorrin::MovieBuffer moov;
        uint64_t offset = 0;
        uint32_t moovSize = 0;
        std::vector<Dorrin::TrackInfoRec> tracks;
        if (Dorrin::FindMovieAtoms(path16.c_str(), moov, offset, moovSize, tracks) != 0) std::abort();
    }
    return 0;
}
