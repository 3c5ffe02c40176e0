#include "CommandReports.h"

#include "OptionValues.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace wrenexport {

namespace {

// Below this much free space on the output's device a failed write is taken for a full disk.
constexpr uint64_t kFullDiskBytes = 16u << 20;

// Why the movie file could not be written, in words; `otherwise` when neither space nor the
// folder is the reason.
std::string WriteFailure(const fs::path& output, std::optional<uint64_t> leastFree, const std::string& otherwise) {
    const fs::path folder = output.parent_path();
    const auto freeNow = FreeBytes(folder);
    if ((leastFree && *leastFree < kFullDiskBytes) || (freeNow && *freeNow < kFullDiskBytes))
        return "no space left on the device of '" + folder.string() + "' (free some space or choose another --output)";
    // Try to make the file the plug-in makes, to learn why it could not.
    const std::string probe = UnfinishedPathOf(output);
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error != EEXIST)
            return "the movie file '" + output.string() + "' cannot be created there (" + std::strerror(error) +
                   "; choose another --output)";
    } else {
        close(fd);
        unlink(probe.c_str());
    }
    return otherwise;
}

// A code as the host received it: hexadecimal, and its four characters (most significant first)
// when they are printable.
std::string CodeText(uint32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
    const std::string chars = FourCCText(code);
    const bool printable = std::all_of(chars.begin(), chars.end(), [](char c) { return std::isprint(uint8_t(c)); });
    return printable ? std::string(hex) + " '" + chars + "'" : std::string(hex);
}

}  // namespace

// The video frames of a movie file, or nothing when it cannot be read as a movie.
std::optional<int64_t> VideoFramesIn(const fs::path& path) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<int64_t> frames;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !frames)
            frames = context->streams[i]->nb_frames;
    avformat_close_input(&context);
    return frames;
}

// A DNx alpha the codec library does not write; `value` as given, when the command knows it.
std::string DNxAlphaRefusal(const std::string& value) {
    return "--param CRVNDNxHDAlphaType" + (value.empty() ? "" : "=" + value) +
           ": the codec library writes DNxHD/DNxHR without alpha only (give 0, None; ProRes 4444 or Animation keep "
           "alpha)";
}

// The free bytes of the device that holds a folder, when it can be asked.
std::optional<uint64_t> FreeBytes(const fs::path& folder) {
    struct statvfs v {};
    // A file system of no blocks (/proc and the like) has no free space to speak of.
    if (statvfs(folder.c_str(), &v) != 0 || v.f_blocks == 0) return std::nullopt;
    return uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
}

std::string ExportFailure(zpResult r, const fs::path& output, std::optional<uint64_t> leastFree) {
    switch (r) {
    case 1: return "the export was cancelled";
    case 3:
        return WriteFailure(output, leastFree,
                            "the export stopped with an error: a frame could not be made in the codec's format, a "
                            "setting is out of range (such as the audio rate, 1 to 768000 Hz), or the movie writer "
                            "refused a track");
    case 4: return WriteFailure(output, leastFree, "the movie file '" + output.string() + "' could not be written");
    case 6: return "there is nothing to export (give a longer --duration)";
    case 7: return "the movie writer could not be made (out of memory?)";
    case 10: return "the movie file '" + output.string() + "' cannot be created there (access refused)";
    case 19: return "a frame could not be compressed (the codec may not take this --size)";
    case 20: return "ProRes 4444 cannot be made from an H.264 source";
    case 21: return "the H.264 encoder refused its settings or a frame";
    case 22: return DNxAlphaRefusal("");
    case 28: return "the audio codec is not available (try another --sample-type)";
    case 14:
        return WriteFailure(output, leastFree, "the VR metadata could not be added to the movie");
    case kZpResultUnsupported: return "the plug-in cannot export with these settings yet";
    default: return "the export failed for a reason the plug-in does not say (its result: " + std::to_string(r) + ")";
    }
}

// The host's share of the export: its render threads' time spent drawing and copying frames,
// summed over the threads, against the export's wall time.
void PrintHostStats(const hostsim::RenderStats& stats, double exportSeconds, int32_t frameCache) {
    const double renderSeconds = double(stats.renderNanoseconds.load()) / 1e9;
    const double copySeconds = double(stats.copyNanoseconds.load()) / 1e9;
    const unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
    const double share = exportSeconds > 0 ? (renderSeconds + copySeconds) / (exportSeconds * threads) : 0;
    std::printf("host: export %.3f s; %lld frames drawn in %.3f s, %lld copies from the cache (%d frames) in %.3f s "
                "(thread time over %u render threads: %.1f%% of their wall time)\n",
                exportSeconds, static_cast<long long>(stats.rendered.load()), renderSeconds,
                static_cast<long long>(stats.copied.load()), frameCache, copySeconds, threads, 100 * share);
    std::printf("host-stats: export_s=%.6f render_s=%.6f copy_s=%.6f rendered=%lld copied=%lld threads=%u\n",
                exportSeconds, renderSeconds, copySeconds, static_cast<long long>(stats.rendered.load()),
                static_cast<long long>(stats.copied.load()), threads);
}

// The usage reports the plug-in sent the host, one line each in the order received.
void PrintUsageReports(const std::vector<hostsim::UsageReport>& reports) {
    if (reports.empty()) std::printf("host usage: none\n");
    for (const hostsim::UsageReport& r : reports) {
        switch (r.slot) {
        case 0:
        case 1:
            std::printf("host usage: %s codec %s text \"%s\"\n", r.slot == 0 ? "video" : "audio",
                        CodeText(r.code).c_str(), r.text.c_str());
            break;
        case 3: std::printf("host usage: video bit depth %u\n", unsigned(r.bits)); break;
        case 4: std::printf("host usage: encoder \"%s\"\n", r.text.c_str()); break;
        default: std::printf("host usage: chroma \"%s\"\n", r.text.c_str()); break;
        }
    }
}

// The summary texts and the video bitrate, as the host's export dialog shows them.
void PrintSummary(const hostsim::PluginModule& plugin, hostsim::Host& host) {
    auto summary = std::make_unique<zpParamSummaryRecord>();
    std::memset(summary.get(), 0, sizeof *summary);
    summary->exporterID = host.ExporterID();
    summary->doVideo = 1;
    summary->doAudio = 1;
    plugin.Call(host, 6, summary.get());
    zpQueryVideoBitrateRecord bitrate{};
    bitrate.exporterID = host.ExporterID();
    plugin.Call(host, 13, &bitrate);
    const auto text = [](const char16_t* field) {
        std::u16string t;
        for (size_t i = 0; i < 256 && field[i] != 0; ++i) t.push_back(field[i]);
        return qelcore::string::UTF16ToStd8String(t);
    };
    std::printf("video: %s\naudio: %s\nbitrate: %s\nvideo bitrate: %d kbps\n", text(summary->videoSummary).c_str(),
                text(summary->audioSummary).c_str(), text(summary->bitrateSummary).c_str(),
                int(bitrate.videoBitrate));
}

// The result line: the movie, its frames, size and codec.
void PrintResult(const fs::path& output, int64_t frames, int64_t width, int64_t height, uint32_t codec) {
    // 24p DV is written as 29.97 frames a second DV, four frames becoming five.
    const std::optional<int64_t> pulldownFrames = codec == CodeOf("pr24") ? VideoFramesIn(output) : std::nullopt;
    const std::string written = pulldownFrames ? std::to_string(*pulldownFrames) + " frames at 29.97 fps (2:3 pulldown of " +
                                                     std::to_string(frames) + " frames at 23.976 fps)"
                                               : std::to_string(frames) + " frames";
    std::printf("%s: %s, %lldx%lld, %s\n", output.string().c_str(), written.c_str(), static_cast<long long>(width),
                static_cast<long long>(height), pulldownFrames ? "dvc " : FourCCText(codec).c_str());
}

}  // namespace wrenexport
