// wrenexport: exports a QuickTime movie through the Wrenfield plug-in, driving it as a host does:
// start-up, instance, default parameters, post-processing, the user's changes, summary, export
// and the instance's end. The host renders a moving test pattern.
#include "CodecFormats.h"
#include "CommandDialog.h"
#include "CommandErrors.h"
#include "CommandExport.h"
#include "CommandReports.h"
#include "CommandSettings.h"
#include "DialogPrint.h"
#include "Host.h"
#include "MatchSourceReport.h"
#include "OptionValues.h"
#include "ParamStore.h"
#include "PluginModule.h"
#include "qelcore/String.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"

#include <CLI/CLI.hpp>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace wrenexport {
namespace {

// Runs the whole session and returns the exit code. Problems leave as UsageError or ExportError,
// which main turns into codes 2 and 1, so the steps here need no error returns of their own.
int Run(const Options& o) {
    // Read first, before a host exists or any plug-in code has run.
    const Settings s = ReadSettings(o);

    hostsim::Host host;
    // Tested apart from loading so that the two cases get different exit codes: a wrong path is a
    // bad argument (2), while a file that is there but cannot be loaded is a failed export (1).
    if (!fs::is_regular_file(o.plugin)) throw UsageError{"--plugin: there is no plug-in module '" + o.plugin + "'"};
    // The lambda lets the pointer be const and still be created inside a try block, which replaces
    // the loader's exception with a message for the user.
    const auto plugin = [&] {
        try {
            return std::make_unique<hostsim::PluginModule>(o.plugin);
        } catch (const std::exception&) {
            throw ExportError{"the plug-in module '" + o.plugin + "' cannot be loaded (a library it needs may be missing)"};
        }
    }();
    hostsim::ParamStore& params = host.Params();

    zpExporterInfoRecord info{};
    // A plug-in that does not start throws here, before instanceEnd exists, so the two closing
    // calls are not made for it.
    if (plugin->Call(host, 0, &info) != kZpResultSuccess) throw ExportError{"the plug-in did not start"};
    zpInstanceSelectorRecord instance{};
    instance.exporterID = host.ExporterID();
    plugin->Call(host, 2, &instance);
    // The instance ends however this run does (a bad argument found below included).
    struct InstanceEnd {
        const hostsim::PluginModule& plugin;
        hostsim::Host& host;
        zpInstanceSelectorRecord& instance;
        // Locals are destroyed in reverse order: the dialog first, then this object, then the
        // instance record, the module and the host. Both calls thus still find the module loaded
        // and the record valid. Moving instanceEnd above any of these would break that.
        ~InstanceEnd() {
            plugin.Call(host, 8, &instance);
            plugin.Call(host, 1);
        }
    } instanceEnd{*plugin, host, instance};
    Dialog dialog(*plugin, host, instance);
    // Set before the default parameters are made, so the plug-in can already see the VR source
    // when it builds them.
    if (s.sourceVR) {
        host.Export().sourceVR = s.sourceVR->info;
        if (s.sourceVR->ambisonic) host.Export().exportInfo[8] = kZpAudioChannelType_Other;
    }
    dialog.DefaultParams();
    // The source has to be known before PostProcess, where the matching is requested.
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

    // Empty when the plug-in has defined no codec parameter. It is taken before the user's changes
    // are applied.
    const std::optional<hostsim::StoredParam> codecList = params.Find("CRVNVideoCodec");
    if (o.listCodecs) {
        if (!hostsim::PrintCodecList(params, stdout))
            std::printf("the plug-in publishes no codec list; give a four-character code with --codec\n");
        // Leaves before --codec is resolved, so the list can be printed even when the code given
        // there is wrong. The instance is still closed by instanceEnd.
        return 0;
    }

    // After matching, the codec is the one now in the store, not the one on the command line. The
    // store keeps it as a signed integer, and the cast turns it back into an unsigned code.
    uint32_t codec = o.matchSource ? uint32_t(params.Value<int32_t>("CRVNVideoCodec")) : ResolveCodec(o.codec, codecList);
    // As the export dialog would, offer a codec only the sizes, rates and field orders it encodes;
    // a DV codec's are fixed, and the dialog holds them once the codec is chosen.
    RefuseFormat(o, codec, hostsim::CodecFormatProblem(codec, s.width, s.height, s.rate.frameDuration, s.fieldType));
    // After matching, the stored parameters can differ from the settings on the command line, so
    // this further check is given both.
    if (o.matchSource) RefuseFormat(o, codec, DVFormatProblem(params, s));
    ChangeSettings(host, dialog, o, s, codec, published);
    // Read again because the changes just applied can include the codec itself, for example
    // through --param. The checks and the export below have to work with what the store now holds.
    codec = uint32_t(params.Value<int32_t>("CRVNVideoCodec"));
    // Listing and summary write no movie, so they skip these checks and can still show settings
    // that an export would be refused for.
    if (!o.listParams && !o.summary) {
        CheckDNxFormat(params, s);
        CheckH264Format(params, s);
    }
    dialog.Refuse();
    if (!matched.empty()) std::fprintf(stderr, "wrenexport: --match-source: %s\n", matched.c_str());
    // Printed after ChangeSettings, so the listing shows the values with the user's options
    // applied, not the plug-in's bare defaults.
    if (o.listParams) hostsim::PrintDialog(params, stdout);
    if (o.summary) PrintSummary(*plugin, host);
    // Both options may be given together. Each prints its part first, and only then does the run
    // end without an export.
    if (o.listParams || o.summary) return 0;
    return Export(host, *plugin, o, s, codec);
}

}  // namespace
}  // namespace wrenexport

// Declares the options, parses them and maps each outcome to an exit code. The defaults live in
// Options: capture_default_str copies the member's current value into the help text, so a default
// changed there shows up in the help by itself.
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
    // The option is kept so that it can be asked after parsing whether it was given.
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
    // A value outside 0 to 100000 is rejected by the parser and ends as a bad argument with code
    // 2, before Run is called.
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
        // The value alone cannot tell a default from the same value typed by the user, so the
        // number of occurrences is recorded as well. This is meaningful only after parse. The
        // short forms count too: -s raises the count of --size.
        o.audioTracksGiven = audioTracks->count() > 0;
        o.codecGiven = codecOption->count() > 0;
        o.sizeGiven = app.count("--size") > 0;
        o.rateGiven = app.count("--rate") > 0;
        o.fieldOrderGiven = app.count("--field-order") > 0;
        o.durationGiven = app.count("--duration") > 0;
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by an exception as well, with exit code 0. app.exit then prints the
        // help and returns 0, while real parse errors fall through to the message below and return
        // 2 in place of the library's own codes.
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "wrenexport: %s (see --help)\n", e.what());
        return 2;
    }
    try {
        // Anything that escapes Run is turned into a message and an exit code by the handlers
        // below, so no exception derived from std::exception leaves main from here.
        return Run(o);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.text.c_str());
        return 2;
    } catch (const ExportError& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.text.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler has to come before the one for std::exception, which is a base class of
        // bad_alloc and would otherwise take it.
        std::fprintf(stderr, "wrenexport: the export failed: out of memory\n");
        return 1;
    } catch (const std::exception&) {
        // The last resort for library and host exceptions. Their own text is not printed, just
        // that the export failed.
        std::fprintf(stderr, "wrenexport: the export failed in the host\n");
        return 1;
    }
}
