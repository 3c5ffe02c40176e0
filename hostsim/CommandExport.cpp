#include "CommandExport.h"

#include "CommandReports.h"
#include "ExportColorSpace.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace wrenexport {

namespace {

// The first signal cancels the export through the host's progress answer; a second one
// removes the unfinished movie and ends the process at once, saying so.
volatile sig_atomic_t gSignal = 0;
volatile sig_atomic_t gExportEnded = 0;  // the plug-in has returned: what it kept is told next
std::atomic<std::atomic<bool>*> gCancel{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
char gUnfinishedPath[4096] = {};

extern "C" void OnSignal(int signal) {
    if (gSignal != 0) {
        if (gExportEnded != 0) return;
        if (gUnfinishedPath[0] != 0) unlink(gUnfinishedPath);
        static constexpr char kStopped[] = "wrenexport: stopped at once by a second signal; nothing was kept\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kStopped, sizeof kStopped - 1);
        _exit(128 + signal);
    }
    gSignal = signal;
    if (std::atomic<bool>* cancel = gCancel.load()) cancel->store(true);
}

// While it lives, signals cancel through `cancel`.
struct SignalCatch {
    SignalCatch(std::atomic<bool>& cancel, const std::string& unfinished) {
        if (unfinished.size() < sizeof gUnfinishedPath)
            std::memcpy(gUnfinishedPath, unfinished.c_str(), unfinished.size() + 1);
        gCancel.store(&cancel);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    ~SignalCatch() { gCancel.store(nullptr); }
    SignalCatch(const SignalCatch&) = delete;
    SignalCatch& operator=(const SignalCatch&) = delete;
};

}  // namespace

// The export itself, and what the user is told of it.
int Export(hostsim::Host& host, const hostsim::PluginModule& plugin, const Options& o, const Settings& s,
           uint32_t codec) {
    const fs::path& output = s.output;
    ExportRequestRecord request{};
    request.exporterID = host.ExporterID();
    request.exportVideo = 1;
    request.exportAudio = s.audio ? 1 : 0;
    request.startTime = 0;
    request.endTime = s.endTime;
    request.fileReference = hostsim::ExportHost::kFileReference;
    request.timelineID = host.Export().timeline.timelineID;
    request.exportClosedCaptions = 1;
    host.Export().outputPath = qelcore::string::Std8ToUTF16String(output.string());
    // The sequence's source movies, and whether the host hands their stored frames over.
    if (!s.movies.empty()) {
        host.Export().SetSourceMovies(s.movies);
        host.Export().smartRendering = o.smartRender;
        host.Export().exportInfo[kExportInfoSegmentListKind] = 1;
    }
    // The progress line is for a terminal; the free space is watched for a write that fails.
    const bool drawProgress = !o.quiet && isatty(STDERR_FILENO) == 1;
    std::optional<uint64_t> leastFree = FreeBytes(output.parent_path());
    int shownPercent = -1;
    host.Export().onProgress = [&](size_t, float fraction) {
        const int percent = int(std::lround(fraction * 100));
        if (drawProgress && percent != shownPercent) std::fprintf(stderr, "\rexporting %3d%%", percent);
        shownPercent = percent;
        if (const auto free = FreeBytes(output.parent_path())) leastFree = std::min(leastFree.value_or(*free), *free);
    };

    // The host's frame cache, and what its rendering and copying cost.
    host.Export().renderScript.frameCache = o.hostFrameCache;
    const auto hostStats = std::make_shared<hostsim::RenderStats>();
    host.Export().renderScript.stats = hostStats;

    const SignalCatch signals(host.Export().cancelRequested, UnfinishedPathOf(output));
    const auto exportStart = std::chrono::steady_clock::now();
    // As a host does, it asks which colour space to render the export in.
    hostsim::AskExportColorSpace(plugin, host, request);
    const size_t shownBefore = host.Export().Messages().size();
    const zpResult result = plugin.Call(host, 9, &request);
    gExportEnded = 1;
    const double exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - exportStart).count();
    if (drawProgress) std::fprintf(stderr, "\r              \r");

    if (const int signal = gSignal; signal != 0) {
        // The plug-in finished the movie of the frames it wrote.
        const auto written = result == kZpResultSuccess || result == 1 ? VideoFramesIn(output) : std::nullopt;
        if (written) {
            std::fprintf(stderr, "wrenexport: cancelled after %lld frames; the movie so far is '%s'\n",
                         static_cast<long long>(*written), output.string().c_str());
        } else {
            std::fprintf(stderr, "wrenexport: cancelled; no movie was kept\n");
        }
        return 128 + signal;
    }
    if (result == 27) throw UsageError{"--codec: '" + o.codec + "' is not a codec the plug-in writes (" + kCodecKinds + ")"};
    // A failed export leaves the output as it was.
    const std::string nothingWritten = "; nothing was written to '" + output.string() + "'";
    if (result != kZpResultSuccess) {
        // What the host itself could not render names the cause first.
        if (const std::string fault = host.Export().renderScript.faults->Text(); !fault.empty())
            throw ExportError{fault + nothingWritten};
        // An H.264 encoder that refused its settings or a frame (21): the error the plug-in showed
        // says what it refused.
        const std::vector<hostsim::ShownMessage> shown = host.Export().Messages();
        for (size_t i = shownBefore; result == 21 && i < shown.size(); ++i)
            if (shown[i].kind == 3)
                throw ExportError{"the export failed: " + qelcore::string::UTF16ToStd8String(shown[i].text) +
                                  nothingWritten};
        throw ExportError{ExportFailure(result, output, leastFree) + nothingWritten};
    }
    PrintResult(output, s.frames, s.width, s.height, codec);
    if (o.hostStats) {
        PrintHostStats(*hostStats, exportSeconds, o.hostFrameCache);
        PrintUsageReports(host.Export().UsageReports());
    }
    return 0;
}

}  // namespace wrenexport
