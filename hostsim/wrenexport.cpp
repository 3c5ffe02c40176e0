// wrenexport: exports a QuickTime movie through the Wrenfield plug-in, driving it as a host does:
// start-up, instance, default parameters, post-processing, the user's changes, summary, export
// and the instance's end. The host renders a moving test pattern.
#include "CodecFormats.h"
#include "CommandErrors.h"
#include "CommandReports.h"
#include "CommandSettings.h"
#include "DialogPrint.h"
#include "DialogValues.h"
#include "ExportColorSpace.h"
#include "H264LevelTakes.h"
#include "Host.h"
#include "MatchSourceReport.h"
#include "OptionValues.h"
#include "OutputPath.h"
#include "PluginModule.h"
#include "SequenceCaptions.h"
#include "SourceMovie.h"
#include "ParamStore.h"
#include "KMX/KMX.h"
#include "Pallant/DNxHD.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "qelcore/Guid.h"

#include <CLI/CLI.hpp>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wrenexport {
namespace {

using qelmediatypes::kTicksPerSecond;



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
    if (codec.size() < 3 || codec.size() > 4)
        throw UsageError{"--codec: unknown codec '" + codec + "' (" + kCodecKinds + ", or a name of --list-codecs)"};
    const uint32_t code = CodeOf(codec);
    // HEVC is of the plug-in's family but not in its codec list.
    if (code == CodeOf("hvc1"))
        throw UsageError{"--codec: '" + codec + "' is not available yet (choose another, e.g. apch or avc1)"};
    return code;
}

// A --param value: an integer, a decimal number, N:D (a ratio) or a four-character code. Once
// the plug-in publishes parameters, an identifier it does not have is refused.
void SetParamValue(hostsim::ParamStore& params, const std::vector<std::string>& published, const std::string& id,
                   const std::string& value) {
    const std::string assignment = id + "=" + value;
    if (!published.empty() && std::find(published.begin(), published.end(), id) == published.end())
        throw UsageError{"--param: the plug-in has no parameter '" + id + "'"};
    if (value.find(':') != std::string::npos) {
        const auto ratio = ReadPair(value, ':');
        if (!ratio || ratio->num > INT32_MAX || ratio->den > INT32_MAX)
            throw UsageError{"--param: bad ratio in '" + assignment + "' (N:D, positive whole numbers)"};
        params.SetRatio(id, int32_t(ratio->num), int32_t(ratio->den));
        return;
    }
    try {
        size_t used = 0;
        // A floating-point parameter holds a double, also when its value is written as a whole number.
        if (const auto stored = params.Find(id); stored && stored->type == kParamTypeFloat) {
            const double d = std::stod(value, &used);
            if (used == value.size()) {
                params.SetDouble(id, d);
                return;
            }
        }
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
    throw UsageError{"--param: bad value in '" + assignment + "' (a number, N:D or a four-character code)"};
}

// "--param ID=VALUE": a value for an optional parameter ticks its check box, as typing one into
// the dialog's field does.
// A host's dialog takes a number only within the range the plug-in gives its parameter at the
// settings before it (an H.264 level limits the bitrates): a value outside it is refused.
void CheckParamRange(const hostsim::StoredParam& p, const std::string& id, const std::string& value) {
    double low = 0, high = 0, v = 0;
    if (p.type == kParamTypeFloat) {
        std::memcpy(&low, p.record.minimum, sizeof low);
        std::memcpy(&high, p.record.maximum, sizeof high);
        std::memcpy(&v, p.record.value, sizeof v);
    } else if (p.type == kParamTypeInt) {
        int32_t l = 0, h = 0, n = 0;
        std::memcpy(&l, p.record.minimum, sizeof l);
        std::memcpy(&h, p.record.maximum, sizeof h);
        std::memcpy(&n, p.record.value, sizeof n);
        low = l, high = h, v = n;
    }
    if (!(low < high) || (v >= low && v <= high)) return;
    throw UsageError{"--param " + id + "=" + value + ": the dialog takes " + hostsim::DialogTakes(p) + " here"};
}

void ApplyParam(hostsim::ParamStore& params, const std::vector<std::string>& published, const std::string& id,
                const std::string& value) {
    SetParamValue(params, published, id, value);
    std::optional<hostsim::StoredParam> p = params.Find(id);
    if (p) CheckParamRange(*p, id, value);
    if (p && (p->flags & kParamFlagOptional) && p->record.optionalEnabled == 0) {
        p->record.optionalEnabled = 1;
        params.Set(id, p->record);
    }
}



// The host's side of the export dialog: the parameter selectors' record of the instance, and
// each change of the user's followed by selector 5 for its identifier.
class Dialog {
public:
    Dialog(const hostsim::PluginModule& plugin, hostsim::Host& host, const zpInstanceSelectorRecord& instance)
        : mPlugin(plugin), mHost(host), mRecord(sizeof(zpParamSelectorRecord), 0) {
        std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, exporterID), &instance.exporterID, 4);
        std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, instanceData), &instance.instanceData,
                    sizeof instance.instanceData);
    }
    void DefaultParams() { mPlugin.Call(mHost, 3, mRecord.data()); }
    void PostProcess(bool matchSource) {
        const int32_t match = matchSource ? 1 : 0;
        std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, doMatchSource), &match, 4);
        mPlugin.Call(mHost, 4, mRecord.data());
    }
    // The value is already stored, as the dialog stores what the user chose. A value the user
    // gave (`given`: the argument that gave it) is judged once the plug-in has reacted: one the
    // dialog would not take is refused by Refuse, after the settings that came later.
    void Changed(const std::string& identifier, const std::string& given = {}) {
        const std::optional<hostsim::StoredParam> stored = mHost.Params().Find(identifier);
        char* field = reinterpret_cast<char*>(mRecord.data() + offsetof(zpParamSelectorRecord, changedParamIdentifier));
        std::memset(field, 0, 256);
        std::memcpy(field, identifier.data(), std::min<size_t>(identifier.size(), 255));
        mPlugin.Call(mHost, 5, mRecord.data());
        if (given.empty() || !stored) return;
        std::erase_if(mRefused, [&](const Refusal& r) { return r.identifier == identifier; });
        if (const std::optional<hostsim::StoredParam> now = mHost.Params().Find(identifier))
            if (const std::string why = hostsim::ValueRefusal(identifier, *stored, *now); !why.empty())
                mRefused.push_back({identifier, *stored, given + ": " + why});
    }
    // Adds `text` to the refusal of the identifier's value; false when it was not refused.
    bool Explain(const std::string& identifier, const std::string& text) {
        for (Refusal& r : mRefused)
            if (r.identifier == identifier) {
                r.why += " (" + text + ")";
                return true;
            }
        return false;
    }
    // The first value the user gave that the dialog did not take, once every setting is in: a
    // later setting (a DNx compression, an H.264 level) may make a value given before it one
    // the dialog takes.
    void Refuse() const {
        for (const Refusal& r : mRefused) {
            const std::optional<hostsim::StoredParam> now = mHost.Params().Find(r.identifier);
            if (!now || !hostsim::ValueRefusal(r.identifier, r.given, *now).empty()) throw UsageError{r.why};
        }
    }

private:
    struct Refusal {
        std::string identifier;
        hostsim::StoredParam given;  // as the user's value was stored
        std::string why;
    };
    std::vector<Refusal> mRefused;
    const hostsim::PluginModule& mPlugin;
    hostsim::Host& mHost;
    std::vector<unsigned char> mRecord;
};

// The frame size, rate, field order and pixel aspect as the dialog stores them. As a person at
// the dialog would, the rate and size that ask less of a level (a lower rate, a smaller side)
// are entered before those that ask more, so each is taken where the level takes the result.
void StoreVideoFormat(hostsim::ParamStore& params, const Settings& s, Dialog* dialog, const Options& o) {
    const auto changed = [&](const char* id, const std::string& given = {}) {
        if (dialog) dialog->Changed(id, given);
    };
    const auto storeRate = [&] {
        // The plug-in reads a frame of at most a second as ticks; a longer one as frames a second.
        if (s.rate.frameDuration <= kTicksPerSecond) {
            params.SetInt64("CRVNVideoFPS", s.rate.frameDuration);
        } else {
            params.SetDouble("CRVNVideoFPS", FloatRateFor(s.rate.frameDuration));
        }
        changed("CRVNVideoFPS");
    };
    const auto storeSide = [&](const char* id, int64_t value) {
        params.SetInt(id, int32_t(value));
        changed(id);
    };
    const std::optional<hostsim::StoredParam> fps = params.Find("CRVNVideoFPS");
    const int64_t duration = fps && (fps->type == kParamTypeInt64 || fps->type == kParamTypeTime)
                                 ? params.Value<int64_t>("CRVNVideoFPS")
                                 : 0;
    const bool rateLowers = duration <= 0 || s.rate.frameDuration >= duration;
    const bool widthLowers = s.width <= params.Value<int32_t>("CRVNVideoWidth");
    const bool heightLowers = s.height <= params.Value<int32_t>("CRVNVideoHeight");
    for (const bool lowering : {true, false}) {
        if (rateLowers == lowering) storeRate();
        if (widthLowers == lowering) storeSide("CRVNVideoWidth", s.width);
        if (heightLowers == lowering) storeSide("CRVNVideoHeight", s.height);
    }
    params.SetInt("CRVNVideoFieldType", s.fieldType);
    changed("CRVNVideoFieldType", o.fieldOrderGiven ? "--field-order " + o.fieldOrder : std::string());
    // The dialog's pixel aspect is the codec's own unless one is given; the host's own match to
    // the sequence is square pixels.
    if (s.aspect || !dialog) {
        const Ratio aspect = s.aspect.value_or(Ratio{1, 1});
        params.SetRatio("CRVNVideoAspect", int32_t(aspect.num), int32_t(aspect.den));
        changed("CRVNVideoAspect", o.pixelAspect ? "--pixel-aspect " + *o.pixelAspect : std::string());
    }
}

// Whether the dialog holds the frame size, rate and field order asked for.
bool VideoFormatHolds(const hostsim::ParamStore& params, const Settings& s) {
    const std::optional<hostsim::StoredParam> fps = params.Find("CRVNVideoFPS");
    const bool rateHolds = !fps || (fps->type != kParamTypeInt64 && fps->type != kParamTypeTime) ||
                           params.Value<int64_t>("CRVNVideoFPS") == s.rate.frameDuration;
    return params.Value<int32_t>("CRVNVideoWidth") == s.width && params.Value<int32_t>("CRVNVideoHeight") == s.height &&
           rateHolds && params.Value<int32_t>("CRVNVideoFieldType") == s.fieldType;
}

// An H.264 movie is written as asked or not at all: a frame size, rate or field order the
// chosen profile and level do not take is refused.
void CheckH264Format(const hostsim::ParamStore& params, const Settings& s) {
    if (uint32_t(params.Value<int32_t>("CRVNVideoCodec")) != FourCC("avc1") || VideoFormatHolds(params, s)) return;
    if (s.width % 2 != 0 || s.height % (s.fieldType != 0 ? 4 : 2) != 0)
        throw UsageError{"--size: H.264 takes an even width and height (interlaced: a height that is a multiple of "
                         "4); the dialog makes " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                         std::to_string(params.Value<int32_t>("CRVNVideoWidth")) + "x" +
                         std::to_string(params.Value<int32_t>("CRVNVideoHeight"))};
    if (const std::string takes = hostsim::H264LevelTakes(params, s.width, s.height, s.rate.frameDuration, s.fieldType);
        !takes.empty())
        throw UsageError{"--size/--rate/--field-order: more than the H.264 level takes: " + takes +
                         "; --param CRVNVideoMPEGProfileLevel=100 for no level"};
    const int64_t duration = params.Value<int64_t>("CRVNVideoFPS");
    char rate[32] = "";
    if (duration > 0) std::snprintf(rate, sizeof rate, " at %.3f frames a second", double(kTicksPerSecond) / double(duration));
    throw UsageError{"--size/--rate/--field-order: the H.264 settings hold the movie to " +
                     std::to_string(params.Value<int32_t>("CRVNVideoWidth")) + "x" +
                     std::to_string(params.Value<int32_t>("CRVNVideoHeight")) + rate + ", field type " +
                     std::to_string(params.Value<int32_t>("CRVNVideoFieldType")) +
                     ", not what was asked (H.264 takes an even width and height; a level limits the size and rate, "
                     "--param CRVNVideoMPEGProfileLevel=100 for none)"};
}

// "--bit-depth": a value or a name of the bit-depth list published for the chosen codec.
int32_t ResolveBitDepth(const hostsim::ParamStore& params, const std::string& text) {
    const std::optional<hostsim::StoredParam> list = params.Find("CRVNVideoBitDepth");
    std::string offered;
    if (list) {
        for (const auto& [value, name] : list->list) {
            int32_t code = 0;
            std::memcpy(&code, value.bytes, sizeof code);
            const std::string nameText = qelcore::string::UTF16ToStd8String(name);
            if (text == std::to_string(code) || text == nameText) return code;
            offered += (offered.empty() ? "" : ", ") + std::to_string(code) + " '" + nameText + "'";
        }
    }
    throw UsageError{"--bit-depth: '" + text + "' is not offered for '" +
                     FourCCText(uint32_t(params.Value<int32_t>("CRVNVideoCodec"))) + "' (" +
                     (offered.empty() ? std::string("it offers no bit depths") : "a value or name of: " + offered) + ")"};
}

// The user's settings, each stored as the export dialog stores it and followed by selector 5
// for its identifier; with source matching the codec is matching's and the video format the
// host's own match to the sequence. Also the sequence's markers, captions and audio tracks.
void ChangeSettings(hostsim::Host& host, Dialog& dialog, const Options& o, const Settings& s, uint32_t codec,
                    const std::vector<std::string>& published) {
    hostsim::ParamStore& params = host.Params();
    if (!o.matchSource) {
        params.SetInt("CRVNVideoCodec", int32_t(codec));
        dialog.Changed("CRVNVideoCodec");
        StoreVideoFormat(params, s, &dialog, o);
    }
    if (o.bitDepth) {
        params.SetInt("CRVNVideoBitDepth", ResolveBitDepth(params, *o.bitDepth));
        dialog.Changed("CRVNVideoBitDepth", "--bit-depth " + *o.bitDepth);
    }
    // A rate given is the dialog's, with audio or without.
    const auto storeAudioRate = [&] {
        if (!o.audioRate) return;
        params.SetInt("CRVNAudioRatePerSecond", *o.audioRate);
        dialog.Changed("CRVNAudioRatePerSecond", "--audio-rate " + std::to_string(*o.audioRate));
    };
    if (s.audio) {
        // The sequence's output tracks each carry that layout.
        host.Export().audioTrackCount = o.audioTracks;
        for (int32_t track = 0; track < o.audioTracks; ++track) host.Export().audioTrackLayouts[track] = s.channels.labels;
        storeAudioRate();
        params.SetInt("CRVNAudioNumChannels", s.channels.code);
        dialog.Changed("CRVNAudioNumChannels");
        params.SetInt("CRVNAudioSampleType", s.sampleType);
        dialog.Changed("CRVNAudioSampleType");
    } else {
        storeAudioRate();
    }
    for (const auto& [id, value] : s.params) {
        const size_t shown = host.Export().Messages().size();
        ApplyParam(params, published, id, value);
        const std::optional<hostsim::StoredParam> given = params.Find(id);
        dialog.Changed(id, "--param " + id + "=" + value);
        // What the plug-in showed the user about this change, with what was refused (a refused
        // value is put back) and what the dialog takes.
        const std::vector<hostsim::ShownMessage> messages = host.Export().Messages();
        std::string says;
        for (size_t i = shown; i < messages.size(); ++i) {
            std::string text = qelcore::string::UTF16ToStd8String(messages[i].text);
            std::replace(text.begin(), text.end(), '\n', ' ');
            says += (says.empty() ? "" : "; ") + text;
        }
        if (says.empty() || dialog.Explain(id, "the plug-in says \"" + says + "\"")) continue;
        const std::optional<hostsim::StoredParam> now = params.Find(id);
        std::string what = "--param " + id + "=" + value + ": ";
        if (given && now && std::memcmp(given->record.value, now->record.value, 8) != 0)
            what += "refused, the dialog keeps " + hostsim::ValueText(now->type, now->record.value) + "; ";
        std::fprintf(stderr, "wrenexport: warning: %sthe plug-in says \"%s\"\n", what.c_str(), says.c_str());
    }
    // An H.264 level chosen in the dialog brings its own frame size and rate: the user's own are
    // entered again after it, as a user would.
    if (!o.matchSource && codec == FourCC("avc1") && !VideoFormatHolds(params, s)) StoreVideoFormat(params, s, &dialog, o);
    host.Export().timeline.markers = s.markers;
    host.Export().timeline.captions = s.captions;
}

// For DNx output the dialog holds the frame size, rate and field order to what the chosen
// compression takes. A setting it had to change is refused, with what the compression takes,
// rather than written otherwise than asked.
void CheckDNxFormat(const hostsim::ParamStore& params, const Settings& s) {
    const uint32_t codec = uint32_t(params.Value<int32_t>("CRVNVideoCodec"));
    if (codec != FourCC("AVdn") && codec != FourCC("AVdh")) return;
    const auto listed = [&](const char* id, const uint8_t* value, size_t size) {
        std::string names, chosen;
        if (const auto p = params.Find(id)) {
            for (const auto& [field, name] : p->list) {
                const std::string text = qelcore::string::UTF16ToStd8String(name);
                names += (names.empty() ? "" : ", ") + text;
                if (value && std::memcmp(field.bytes, value, size) == 0) chosen = text;
            }
        }
        return std::pair{chosen, names};
    };
    const auto resolution = params.Find("CRVNVideoResolution");
    if (const std::string why = hostsim::DNxMatchSourceProblem(params); !why.empty())
        throw UsageError{"--param CRVNVideoResolution: " + why};
    const std::string compression =
        "'" + (resolution ? listed("CRVNVideoResolution", resolution->record.value, 4).first : std::string()) + "'";
    const int64_t width = params.Value<int32_t>("CRVNVideoWidth"), height = params.Value<int32_t>("CRVNVideoHeight");
    if (width != s.width || height != s.height)
        throw UsageError{"--size: " + compression + " is written at " + std::to_string(width) + "x" +
                         std::to_string(height) + ", not " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                         " (choose its size, or another compression with --param CRVNVideoResolution)"};
    const auto fps = params.Find("CRVNVideoFPS");
    const int64_t duration = params.Value<int64_t>("CRVNVideoFPS");
    if (!fps || (fps->type != kParamTypeInt64 && fps->type != kParamTypeTime) || duration != s.rate.frameDuration)
        throw UsageError{"--rate: " + compression + " takes " + listed("CRVNVideoFPS", nullptr, 0).second +
                         " frames a second"};
    if (const int32_t alpha = params.Value<int32_t>("CRVNDNxHDAlphaType"); !Pallant::WritesDNxAlphaType(alpha))
        throw UsageError{DNxAlphaRefusal(std::to_string(alpha))};
    const int32_t fieldType = params.Value<int32_t>("CRVNVideoFieldType");
    if (fieldType != s.fieldType)
        throw UsageError{"--field-order: " + compression + " is " +
                         listed("CRVNVideoFieldType", reinterpret_cast<const uint8_t*>(&fieldType), 4).first +
                         " (choose another compression with --param CRVNVideoResolution)"};
}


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
    if (result == 3 && VRLayoutRefused(host.Params()))
        throw ExportError{"--param CRVNVideoVRStereoscopic: the VR frame layout is 0 (monoscopic), 1 (over/under) or "
                          "2 (side by side)" + nothingWritten};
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

int Run(const Options& o) {
    const Settings s = ReadSettings(o);

    hostsim::Host host;
    if (!fs::is_regular_file(o.plugin)) throw UsageError{"--plugin: there is no plug-in module '" + o.plugin + "'"};
    const auto plugin = [&] {
        try {
            return std::make_unique<hostsim::PluginModule>(o.plugin);
        } catch (const std::exception&) {
            throw ExportError{"the plug-in module '" + o.plugin + "' cannot be loaded (a library it needs may be missing)"};
        }
    }();
    hostsim::ParamStore& params = host.Params();

    zpExporterInfoRecord info{};
    if (plugin->Call(host, 0, &info) != kZpResultSuccess) throw ExportError{"the plug-in did not start"};
    zpInstanceSelectorRecord instance{};
    instance.exporterID = host.ExporterID();
    plugin->Call(host, 2, &instance);
    // The instance ends however this run does (a bad argument found below included).
    struct InstanceEnd {
        const hostsim::PluginModule& plugin;
        hostsim::Host& host;
        zpInstanceSelectorRecord& instance;
        ~InstanceEnd() {
            plugin.Call(host, 8, &instance);
            plugin.Call(host, 1);
        }
    } instanceEnd{*plugin, host, instance};
    Dialog dialog(*plugin, host, instance);
    if (s.sourceVR) {
        host.Export().sourceVR = s.sourceVR->info;
        if (s.sourceVR->ambisonic) host.Export().exportInfo[8] = kZpAudioChannelType_Other;
    }
    dialog.DefaultParams();
    if (o.source) host.Export().sourceCodecInfo = ReadSource(*o.source, s.height);
    if (o.matchSource) {
        // The host matches its own video settings to the sequence, then asks the plug-in to
        // match the codec (the 4-byte flag word of "CRVNVideoMatchSource", bit 0x80).
        StoreVideoFormat(params, s, nullptr, o);
        params.SetArbData("CRVNVideoMatchSource", {0x80, 0, 0, 0});
    }
    dialog.PostProcess(o.matchSource);
    // What matching did, said once the settings are taken (a refusal says it instead).
    const std::string matched =
        o.matchSource ? hostsim::MatchSourceOutcome(params, host.Export().sourceCallbackAnswer, o.source.value_or(""))
                      : std::string();
    // The parameters the plug-in published for the export dialog.
    const std::vector<std::string> published = params.Order();

    const std::optional<hostsim::StoredParam> codecList = params.Find("CRVNVideoCodec");
    if (o.listCodecs) {
        if (!hostsim::PrintCodecList(params, stdout))
            std::printf("the plug-in publishes no codec list; give a four-character code with --codec\n");
        return 0;
    }

    uint32_t codec = o.matchSource ? uint32_t(params.Value<int32_t>("CRVNVideoCodec")) : ResolveCodec(o.codec, codecList);
    // As the export dialog would, offer a codec only the sizes, rates and field orders it encodes.
    if (const std::string why = hostsim::CodecFormatProblem(codec, s.width, s.height, s.rate.frameDuration, s.fieldType);
        !why.empty())
        throw UsageError{o.matchSource ? "--match-source: the source matches '" + FourCCText(codec) + "', but " + why
                                       : "--codec " + FourCCText(codec) + ": " + why};
    ChangeSettings(host, dialog, o, s, codec, published);
    codec = uint32_t(params.Value<int32_t>("CRVNVideoCodec"));
    if (!o.listParams && !o.summary) {
        CheckDNxFormat(params, s);
        CheckH264Format(params, s);
    }
    dialog.Refuse();
    if (!matched.empty()) std::fprintf(stderr, "wrenexport: --match-source: %s\n", matched.c_str());
    if (o.listParams) hostsim::PrintDialog(params, stdout);
    if (o.summary) PrintSummary(*plugin, host);
    if (o.listParams || o.summary) return 0;
    return Export(host, *plugin, o, s, codec);
}

}  // namespace
}  // namespace wrenexport

int main(int argc, char** argv) {
    using namespace wrenexport;
    // A reader that closed its end of the pipe gets no more lines; the export still finishes.
    signal(SIGPIPE, SIG_IGN);
    Options o;
    CLI::App app{"Exports a QuickTime movie of a moving test pattern through the Wrenfield plug-in.\n"
                 "Exit codes: 0 written, 1 the export failed, 2 a bad argument, 130/143 cancelled by SIGINT/SIGTERM\n"
                 "(the movie of the frames written so far is kept; a second signal stops at once and keeps none)."};
    app.add_option("-o,--output", o.output,
                   "the movie file to write (a UTF-8 name); it is written as <output>.<process id>.unfinished "
                   "and renamed when finished")
        ->capture_default_str();
    CLI::Option* codecOption =
        app.add_option("-c,--codec", o.codec, "four-character code (apch, v210, ...) or a name of --list-codecs")
            ->capture_default_str();
    app.add_option("-s,--size", o.size, "frame size WxH")->capture_default_str();
    app.add_option("-r,--rate", o.rate,
                   "frame rate from 1/1000 to 1000 frames a second: N, N/D or a decimal (12.5 exactly; 23.976, 29.97, "
                   "59.94 and the like as N*1000/1001); --param CRVNVideoFPS=RATE is read the same way")
        ->capture_default_str();
    app.add_option("-d,--duration", o.seconds, "length in seconds")->capture_default_str();
    app.add_option("--bit-depth", o.bitDepth,
                   "a bit depth of the chosen codec's list, by value or name (--list-params shows it): 2 8-bit "
                   "colour; 3 8-bit with alpha; 4 deep colour (above 8 bits); 5 deep colour with alpha. The codecs "
                   "take: 2vuy and DV 2, v210 4, ProRes 422 2 or 4, ProRes 4444 2 to 5, DNx, Animation and CineForm 2 or 3");
    app.add_option("--field-order", o.fieldOrder,
                   "progressive, upper or lower; a codec of one field order (DV, DNx compressions) takes only its own")
        ->capture_default_str();
    app.add_option("--pixel-aspect", o.pixelAspect,
                   "pixel aspect ratio N:D, one of the chosen codec's list (--list-params shows it; the default is "
                   "the codec's own, 1:1 where it has none)");
    app.add_option("--marker", o.markers, "a chapter marker SECONDS=NAME, e.g. 1.5=Intro (repeatable)");
    app.add_option("--caption", o.captions,
                   "a closed caption START-END=TEXT in seconds, e.g. 0.5-1.5=HELLO (repeatable; up to 32 letters, "
                   "digits, spaces or punctuation, loaded in the frames before START)");
    app.add_flag("--audio", o.audio, "export the sequence's audio too (a tone per channel)");
    CLI::Option* audioTracks = app.add_option("--audio-tracks", o.audioTracks, "the number of audio tracks, each with the --channels layout "
                                                    "(implies --audio)")
        ->capture_default_str();
    app.add_option("--audio-rate", o.audioRate,
                   "audio sample rate: 8000, 11025, 16000, 22050, 32000, 44100, 48000 (the default), 88200 or 96000 Hz");
    app.add_option("--channels", o.channels, "mono, stereo, 5.1 or a number of discrete channels")
        ->capture_default_str();
    app.add_option("--sample-type", o.sampleType, "audio samples: 8, 16, 24, 32 or float")->capture_default_str();
    app.add_option("--param", o.params, "any export parameter, ID=VALUE (repeatable)");
    app.add_flag("--list-codecs", o.listCodecs, "list the codecs the plug-in offers");
    app.add_flag("--list-params", o.listParams, "print the export dialog the plug-in publishes (groups, parameters, values, lists)");
    app.add_option("--source", o.source,
                   "the sequence's source for --match-source: a codec code (apcn, AVdn, ...; AVdn:ID[:alpha] with "
                   "its DNx compression id), a DV pixel format (dvsd, dvn1, dvp7, ...) or bgra");
    app.add_option("--source-vr", o.sourceVR,
                   "the sequence is VR video: equirectangular[:mono|over-under|side-by-side][:HFOVxVFOV][:ambisonic] "
                   "(fields of view in degrees, 60-360 x 60-180; default mono, 360x180; ambisonic: its audio is "
                   "ambisonic)");
    app.add_flag("--match-source", o.matchSource,
                 "match the codec to the --source (and the video format to the sequence's), as the dialog's "
                 "Match Source does; a source no codec matches keeps the default codec");
    app.add_flag("--summary", o.summary,
                 "print the dialog's summary texts and the video bitrate the plug-in answers, and export nothing");
    app.add_flag("-q,--quiet", o.quiet, "no progress display (it is drawn only when standard error is a terminal)");
    app.add_option("--host-frame-cache", o.hostFrameCache,
                   "the host draws a loop of N distinct frames once per pixel format and serves copies (0: draw every frame)")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    app.add_option("--source-movie", o.sourceMovies,
                   "make the sequence of this movie's frames instead of the test pattern (repeatable: the movies "
                   "follow one another); its size, rate and field order are the export's unless given, and its "
                   "length the sequence's. Its video must be intra-only (ProRes, DNx, DV, CineForm, ...)");
    app.add_flag("--smart-render", o.smartRender,
                 "the host hands over the stored frames of each --source-movie whose codec, flavour, size, rate and "
                 "field order the export's are, and the plug-in writes them as they are");
    app.add_flag("--host-stats", o.hostStats, "print the export's wall time, the host's render and copy time and the usage reports the host received");
    app.add_option("--plugin", o.plugin, "the plug-in module")->capture_default_str();
    try {
        app.parse(argc, argv);
        o.audioTracksGiven = audioTracks->count() > 0;
        o.codecGiven = codecOption->count() > 0;
        o.sizeGiven = app.count("--size") > 0;
        o.rateGiven = app.count("--rate") > 0;
        o.fieldOrderGiven = app.count("--field-order") > 0;
        o.durationGiven = app.count("--duration") > 0;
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
    } catch (const ExportError& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.text.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "wrenexport: the export failed: out of memory\n");
        return 1;
    } catch (const std::exception&) {
        std::fprintf(stderr, "wrenexport: the export failed in the host\n");
        return 1;
    }
}
