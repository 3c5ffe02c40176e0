// wrenexport: exports a QuickTime movie through the Wrenfield plug-in, driving it as a host does:
// start-up, instance, default parameters, post-processing, the user's changes, summary, export
// and the instance's end. The host renders a moving test pattern.
#include "Host.h"
#include "PluginModule.h"
#include "ParamStore.h"
#include "KMX/KMX.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qelmediatypes::kTicksPerSecond;

struct Options {
    std::string output = "wrenfield.mov";
    std::string codec = "apch";
    std::string size = "1920x1080";
    std::string rate = "25";
    double seconds = 2.0;
    std::optional<int32_t> bitDepth;
    std::string fieldOrder = "progressive";
    std::string pixelAspect = "1:1";
    std::vector<std::string> params;
    bool audio = false;
    int32_t audioRate = 48000;
    std::string channels = "stereo";
    std::string sampleType = "16";
    bool listCodecs = false;
    bool quiet = false;
    int32_t hostFrameCache = 0;
    bool hostStats = false;
    std::string plugin = hostsim::PluginModule::DefaultPath();
};

// A one-line error for the user, and a non-zero exit.
struct UsageError {
    std::string text;
};

uint32_t CodeOf(const std::string& text) {
    std::string code = text;
    code.resize(4, ' ');
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

std::string CodeText(uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

std::pair<int64_t, int64_t> ParseRatio(const std::string& text, char separator, const char* what) {
    const size_t at = text.find(separator);
    try {
        if (at != std::string::npos) {
            size_t used1 = 0, used2 = 0;
            const int64_t a = std::stoll(text.substr(0, at), &used1);
            const int64_t b = std::stoll(text.substr(at + 1), &used2);
            if (used1 == at && used2 == text.size() - at - 1 && a > 0 && b > 0) return {a, b};
        }
    } catch (const std::exception&) {
    }
    throw UsageError{std::string("bad ") + what + " '" + text + "'"};
}

// Ticks per frame for "25", "29.97", "30000/1001" and the like.
int64_t FrameDurationOf(const std::string& rate) {
    if (rate.find('/') != std::string::npos) {
        const auto [num, den] = ParseRatio(rate, '/', "frame rate");
        return kTicksPerSecond * den / num;
    }
    struct Named {
        const char* text;
        int64_t num, den;
    };
    static constexpr Named kRates[] = {{"23.976", 24000, 1001}, {"23.98", 24000, 1001}, {"29.97", 30000, 1001},
                                       {"59.94", 60000, 1001}};
    for (const Named& n : kRates)
        if (rate == n.text) return kTicksPerSecond * n.den / n.num;
    try {
        size_t used = 0;
        const double fps = std::stod(rate, &used);
        if (used == rate.size() && fps >= 1 && fps <= 1000 && std::floor(fps) == fps)
            return kTicksPerSecond / int64_t(fps);
    } catch (const std::exception&) {
    }
    throw UsageError{"bad frame rate '" + rate + "' (e.g. 25, 29.97, 30000/1001)"};
}

// The codec's code: a four-character code, or the name of an entry of the plug-in's codec list.
uint32_t ResolveCodec(const std::string& codec, const std::optional<hostsim::StoredParam>& list) {
    if (list) {
        for (const auto& [value, name] : list->list) {
            if (qelcore::string::UTF16ToStd8String(name) == codec) {
                int32_t code = 0;
                std::memcpy(&code, value.bytes, sizeof code);
                return uint32_t(code);
            }
        }
    }
    if (codec.size() >= 3 && codec.size() <= 4) return CodeOf(codec);
    throw UsageError{"unknown codec '" + codec + "' (a four-character code such as apch, or a name of --list-codecs)"};
}

// "--param ID=VALUE": an integer, a decimal number, N:D (a ratio) or a four-character code.
void ApplyParam(hostsim::ParamStore& params, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{"bad --param '" + assignment + "' (ID=VALUE)"};
    const std::string id = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    if (value.find(':') != std::string::npos) {
        const auto [num, den] = ParseRatio(value, ':', "ratio");
        ParamValueRecord record{};
        record.version = 1;
        const int32_t pair[2] = {int32_t(num), int32_t(den)};
        std::memcpy(record.value, pair, sizeof pair);
        params.Set(id, record);
        return;
    }
    try {
        size_t used = 0;
        const long long n = std::stoll(value, &used);
        if (used == value.size()) {
            if (n >= INT32_MIN && n <= INT32_MAX) {
                params.SetInt(id, int32_t(n));
            } else {
                params.SetInt64(id, n);
            }
            return;
        }
        const double d = std::stod(value, &used);
        if (used == value.size()) {
            params.SetDouble(id, d);
            return;
        }
    } catch (const std::exception&) {
    }
    if (value.size() == 4) {
        params.SetInt(id, int32_t(CodeOf(value)));
        return;
    }
    throw UsageError{"bad value in --param '" + assignment + "'"};
}

const char* ExportErrorText(zpResult r) {
    switch (r) {
    case 1: return "the export was cancelled";
    case 3: return "a movie-writer call failed";
    case 4: return "the movie file could not be written";
    case 6: return "there is nothing to export";
    case 7: return "the movie writer could not be made";
    case 10: return "the movie file cannot be created here (access refused)";
    case 19: return "a frame could not be rendered or compressed";
    case 20: return "ProRes 4444 cannot be made from an H.264 source";
    case 27: return "the video codec is not available";
    case 28: return "the audio codec is not available";
    case kZpResultUnsupported: return "the plug-in does not support this yet";
    default: return "the export failed";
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

int Run(const Options& o) {
    const auto [width, height] = ParseRatio(o.size, 'x', "frame size");
    if (width > 16384 || height > 16384) throw UsageError{"frame size '" + o.size + "' is too large"};
    const int64_t frameDuration = FrameDurationOf(o.rate);
    if (!(o.seconds > 0) || o.seconds > 24 * 3600) throw UsageError{"bad duration (seconds above 0)"};
    const int64_t frames = std::max<int64_t>(1, std::llround(o.seconds * double(kTicksPerSecond) / double(frameDuration)));
    const auto [parN, parD] = ParseRatio(o.pixelAspect, ':', "pixel aspect ratio");
    int32_t fieldType = 0;
    if (o.fieldOrder == "upper") {
        fieldType = 1;
    } else if (o.fieldOrder == "lower") {
        fieldType = 2;
    } else if (o.fieldOrder != "progressive") {
        throw UsageError{"bad field order '" + o.fieldOrder + "' (progressive, upper or lower)"};
    }

    const fs::path output = fs::absolute(o.output);
    if (!o.listCodecs) {
        if (!fs::is_directory(output.parent_path()))
            throw UsageError{"the folder of '" + output.string() + "' does not exist"};
        if (fs::is_directory(output)) throw UsageError{"'" + output.string() + "' is a folder"};
    }

    hostsim::Host host;
    hostsim::PluginModule plugin(o.plugin);
    hostsim::ParamStore& params = host.Params();

    zpExporterInfoRecord info{};
    if (plugin.Call(host, 0, &info) != kZpResultSuccess) throw UsageError{"the plug-in did not start"};
    zpInstanceSelectorRecord instance{};
    instance.exporterID = host.ExporterID();
    plugin.Call(host, 2, &instance);
    // The instance ends however this run does (a bad argument found below included).
    struct InstanceEnd {
        const hostsim::PluginModule& plugin;
        hostsim::Host& host;
        zpInstanceSelectorRecord& instance;
        ~InstanceEnd() {
            plugin.Call(host, 8, &instance);
            plugin.Call(host, 1);
        }
    } instanceEnd{plugin, host, instance};
    // The parameter selectors' records: exporter id, then the instance record.
    std::vector<unsigned char> paramRecord(64, 0);
    std::memcpy(paramRecord.data(), &instance.exporterID, 4);
    std::memcpy(paramRecord.data() + 4, &instance.instanceData, sizeof instance.instanceData);
    plugin.Call(host, 3, paramRecord.data());
    plugin.Call(host, 4, paramRecord.data());

    const std::optional<hostsim::StoredParam> codecList = params.Find("CRVNVideoCodec");
    if (o.listCodecs) {
        if (!codecList || codecList->list.empty()) {
            std::printf("the plug-in publishes no codec list yet; give a four-character code with --codec\n");
        } else {
            for (const auto& [value, name] : codecList->list) {
                int32_t code = 0;
                std::memcpy(&code, value.bytes, sizeof code);
                std::printf("%s  %s\n", CodeText(uint32_t(code)).c_str(), qelcore::string::UTF16ToStd8String(name).c_str());
            }
        }
        return 0;
    }

    // The user's settings, as the export dialog would store them.
    params.SetInt("CRVNVideoCodec", int32_t(ResolveCodec(o.codec, codecList)));
    params.SetInt("CRVNVideoWidth", int32_t(width));
    params.SetInt("CRVNVideoHeight", int32_t(height));
    params.SetInt64("CRVNVideoFPS", frameDuration);
    params.SetInt("CRVNVideoFieldType", fieldType);
    ParamValueRecord aspect{};
    aspect.version = 1;
    const int32_t ratio[2] = {int32_t(parN), int32_t(parD)};
    std::memcpy(aspect.value, ratio, sizeof ratio);
    params.Set("CRVNVideoAspect", aspect);
    if (o.bitDepth) params.SetInt("CRVNVideoBitDepth", *o.bitDepth);
    if (o.audio) {
        // Channel-count codes: 1 mono, 2 stereo, -51 for 5.1, n for n discrete channels.
        int32_t code = 0;
        if (o.channels == "mono") {
            code = 1;
        } else if (o.channels == "stereo") {
            code = 2;
        } else if (o.channels == "5.1") {
            code = -51;
        } else {
            try {
                size_t used = 0;
                code = std::stoi(o.channels, &used);
                if (used != o.channels.size() || code < 1 || code > 32) code = 0;
            } catch (const std::exception&) {
                code = 0;
            }
        }
        if (code == 0) throw UsageError{"bad channels '" + o.channels + "' (mono, stereo, 5.1 or 1 to 32)"};
        if (o.audioRate < 8000 || o.audioRate > 192000) throw UsageError{"bad audio rate"};
        params.SetInt("CRVNAudioRatePerSecond", o.audioRate);
        params.SetInt("CRVNAudioNumChannels", code);
        // The sequence's one output track carries that layout.
        std::vector<int32_t> labels;
        if (code == 1) {
            labels = {kZpAudioChannelLabel_FrontCenter};
        } else if (code == 2) {
            labels = {kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight};
        } else if (code == -51) {
            labels = {kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight,
                      kZpAudioChannelLabel_FrontCenter, kZpAudioChannelLabel_LowFrequency,
                      kZpAudioChannelLabel_BackLeft, kZpAudioChannelLabel_BackRight};
        } else {
            labels.assign(size_t(code), kZpAudioChannelLabel_Discrete);
        }
        host.Export().audioTrackCount = 1;
        host.Export().audioTrackLayouts[0] = labels;
        // The sample-type choices: 0 8-bit, 1 16-bit, 2 24-bit, 3 32-bit, 4 32-bit float.
        static const char* const kSampleTypes[] = {"8", "16", "24", "32", "float"};
        const auto type = std::find(std::begin(kSampleTypes), std::end(kSampleTypes), o.sampleType);
        if (type == std::end(kSampleTypes))
            throw UsageError{"bad sample type '" + o.sampleType + "' (8, 16, 24, 32 or float)"};
        params.SetInt("CRVNAudioSampleType", int32_t(type - std::begin(kSampleTypes)));
    }
    for (const std::string& p : o.params) ApplyParam(params, p);

    ExportRequestRecord request{};
    request.exporterID = host.ExporterID();
    request.exportVideo = 1;
    request.exportAudio = o.audio ? 1 : 0;
    request.startTime = 0;
    request.endTime = frames * frameDuration;
    request.fileReference = hostsim::ExportHost::kFileReference;
    request.timelineID = host.Export().timeline.timelineID;
    request.exportClosedCaptions = 1;
    host.Export().outputPath = qelcore::string::Std8ToUTF16String(output.string());
    if (!o.quiet) {
        host.Export().onProgress = [](size_t, float fraction) {
            std::fprintf(stderr, "\rexporting %3d%%", int(std::lround(fraction * 100)));
        };
    }

    // The host's frame cache, and what its rendering and copying cost.
    host.Export().renderScript.frameCache = o.hostFrameCache;
    const auto hostStats = std::make_shared<hostsim::RenderStats>();
    host.Export().renderScript.stats = hostStats;

    const bool existed = fs::exists(output);
    const auto exportStart = std::chrono::steady_clock::now();
    const zpResult result = plugin.Call(host, 9, &request);
    const double exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - exportStart).count();
    if (!o.quiet) std::fprintf(stderr, "\r              \r");

    if (result != kZpResultSuccess) {
        // An unfinished movie is not left behind as if it were one.
        std::error_code ignored;
        if (!existed) fs::remove(output, ignored);
        std::fprintf(stderr, "wrenexport: %s (result %d)\n", ExportErrorText(result), result);
        return 1;
    }
    std::printf("%s: %lld frames, %lldx%lld, %s\n", output.string().c_str(), static_cast<long long>(frames),
                static_cast<long long>(width), static_cast<long long>(height), CodeText(ResolveCodec(o.codec, codecList)).c_str());
    if (o.hostStats) PrintHostStats(*hostStats, exportSeconds, o.hostFrameCache);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Exports a QuickTime movie of a moving test pattern through the Wrenfield plug-in."};
    app.add_option("-o,--output", o.output, "the movie file to write")->capture_default_str();
    app.add_option("-c,--codec", o.codec, "four-character code (apch, v210, ...) or a name of --list-codecs")
        ->capture_default_str();
    app.add_option("-s,--size", o.size, "frame size WxH")->capture_default_str();
    app.add_option("-r,--rate", o.rate, "frame rate: 25, 29.97, 30000/1001, ...")->capture_default_str();
    app.add_option("-d,--duration", o.seconds, "length in seconds")->capture_default_str();
    app.add_option("--bit-depth", o.bitDepth, "bit-depth choice code 0 to 5")->check(CLI::Range(0, 5));
    app.add_option("--field-order", o.fieldOrder, "progressive, upper or lower")->capture_default_str();
    app.add_option("--pixel-aspect", o.pixelAspect, "pixel aspect ratio N:D")->capture_default_str();
    app.add_flag("--audio", o.audio, "export the sequence's audio too (a tone per channel)");
    app.add_option("--audio-rate", o.audioRate, "audio sample rate")->capture_default_str();
    app.add_option("--channels", o.channels, "mono, stereo, 5.1 or a number of discrete channels")
        ->capture_default_str();
    app.add_option("--sample-type", o.sampleType, "audio samples: 8, 16, 24, 32 or float")->capture_default_str();
    app.add_option("--param", o.params, "any export parameter, ID=VALUE (repeatable)");
    app.add_flag("--list-codecs", o.listCodecs, "list the codecs the plug-in offers");
    app.add_flag("-q,--quiet", o.quiet, "no progress display");
    app.add_option("--host-frame-cache", o.hostFrameCache,
                   "the host draws a loop of N distinct frames once per pixel format and serves copies (0: draw every frame)")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    app.add_flag("--host-stats", o.hostStats, "print the export's wall time and the host's render and copy time");
    app.add_option("--plugin", o.plugin, "the plug-in module")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "wrenexport: %s (see --help)\n", e.what());
        return 2;
    }
    try {
        return Run(o);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.text.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.what());
        return 1;
    }
}
