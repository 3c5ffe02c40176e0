#include "CommandDialog.h"

#include "CodecFormats.h"
#include "CommandReports.h"
#include "DialogPrint.h"
#include "DialogValues.h"
#include "H264LevelTakes.h"
#include "MatchSourceReport.h"
#include "Pallant/DNxHD.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ExportParamSuite.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace wrenexport {

using qelmediatypes::kTicksPerSecond;

namespace {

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

// Whether the dialog holds the frame size, rate and field order asked for.
bool VideoFormatHolds(const hostsim::ParamStore& params, const Settings& s) {
    const std::optional<hostsim::StoredParam> fps = params.Find("CRVNVideoFPS");
    const bool rateHolds = !fps || (fps->type != kParamTypeInt64 && fps->type != kParamTypeTime) ||
                           params.Value<int64_t>("CRVNVideoFPS") == s.rate.frameDuration;
    return params.Value<int32_t>("CRVNVideoWidth") == s.width && params.Value<int32_t>("CRVNVideoHeight") == s.height &&
           rateHolds && params.Value<int32_t>("CRVNVideoFieldType") == s.fieldType;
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

}  // namespace

Dialog::Dialog(const hostsim::PluginModule& plugin, hostsim::Host& host, const zpInstanceSelectorRecord& instance)
    : mPlugin(plugin), mHost(host), mRecord(sizeof(zpParamSelectorRecord), 0) {
    std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, exporterID), &instance.exporterID, 4);
    std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, instanceData), &instance.instanceData,
                sizeof instance.instanceData);
}

void Dialog::DefaultParams() { mPlugin.Call(mHost, 3, mRecord.data()); }

void Dialog::PostProcess(bool matchSource) {
    const int32_t match = matchSource ? 1 : 0;
    std::memcpy(mRecord.data() + offsetof(zpParamSelectorRecord, doMatchSource), &match, 4);
    mPlugin.Call(mHost, 4, mRecord.data());
}

void Dialog::Changed(const std::string& identifier, const std::string& given) {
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

bool Dialog::Explain(const std::string& identifier, const std::string& text) {
    for (Refusal& r : mRefused)
        if (r.identifier == identifier) {
            r.why += " (" + text + ")";
            return true;
        }
    return false;
}

void Dialog::Refuse() const {
    for (const Refusal& r : mRefused) {
        const std::optional<hostsim::StoredParam> now = mHost.Params().Find(r.identifier);
        if (!now || !hostsim::ValueRefusal(r.identifier, r.given, *now).empty()) throw UsageError{r.why};
    }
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
    if (codec.size() < 3 || codec.size() > 4)
        throw UsageError{"--codec: unknown codec '" + codec + "' (" + kCodecKinds + ", or a name of --list-codecs)"};
    const uint32_t code = CodeOf(codec);
    // HEVC is of the plug-in's family but not in its codec list.
    if (code == CodeOf("hvc1"))
        throw UsageError{"--codec: '" + codec + "' is not available yet (choose another, e.g. apch or avc1)"};
    return code;
}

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
        RefuseFormat(o, codec, DVFormatProblem(params, s));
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

void RefuseFormat(const Options& o, uint32_t codec, const std::string& why) {
    if (why.empty()) return;
    throw UsageError{o.matchSource ? "--match-source: the source matches '" + FourCCText(codec) + "', but " + why
                                   : "--codec " + FourCCText(codec) + ": " + why};
}

std::string DVFormatProblem(const hostsim::ParamStore& params, const Settings& s) {
    const uint32_t codec = uint32_t(params.Value<int32_t>("CRVNVideoCodec"));
    const std::optional<hostsim::StoredParam> width = params.Find("CRVNVideoWidth");
    if (codec == FourCC("AVdn") || codec == FourCC("AVdh") || !width || width->record.disabled == 0) return "";
    const std::optional<hostsim::StoredParam> fps = params.Find("CRVNVideoFPS");
    const bool ticks = fps && (fps->type == kParamTypeInt64 || fps->type == kParamTypeTime);
    bool rateListed = false;
    std::string rates;
    if (fps) {
        for (const auto& [value, name] : fps->list) {
            int64_t duration = 0;
            std::memcpy(&duration, value.bytes, sizeof duration);
            if (!ticks || duration <= 0) continue;
            rateListed = rateListed || duration == s.rate.frameDuration;
            rates += (rates.empty() ? "" : " or ") + hostsim::FrameRateText(duration);
        }
    }
    const int64_t w = params.Value<int32_t>("CRVNVideoWidth"), h = params.Value<int32_t>("CRVNVideoHeight");
    const int32_t fieldOrder = params.Value<int32_t>("CRVNVideoFieldType");
    // Progressive frames are taken as the codec's own field order when none is given; one given
    // is held to it by the dialog.
    const bool fields = s.fieldType == 0 || s.fieldType == fieldOrder;
    if (w == s.width && h == s.height && rateListed && params.Value<int64_t>("CRVNVideoFPS") == s.rate.frameDuration &&
        fields)
        return "";
    std::string name;
    if (const std::optional<hostsim::StoredParam> codecs = params.Find("CRVNVideoCodec"))
        for (const auto& [value, text] : codecs->list)
            if (std::memcmp(value.bytes, &codec, sizeof codec) == 0) name = qelcore::string::UTF16ToStd8String(text);
    static const char* const kFields[] = {"progressive", "upper field first", "lower field first"};
    return name + " (" + FourCCText(codec) + ") takes " + std::to_string(w) + "x" + std::to_string(h) + " at " + rates +
           " fps, " + (fieldOrder >= 0 && fieldOrder <= 2 ? kFields[fieldOrder] : "field type " + std::to_string(fieldOrder));
}

}  // namespace wrenexport
