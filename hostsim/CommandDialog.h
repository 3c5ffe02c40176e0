// wrenexport's side of the export dialog: the codec and the settings a user chose, stored and
// told to the plug-in as the dialog does, and the checks that what the dialog then holds is
// what was asked for.
#pragma once

#include "CommandErrors.h"
#include "CommandSettings.h"
#include "Host.h"
#include "ParamStore.h"
#include "PluginModule.h"
#include "sdk/ExportRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wrenexport {

// The host's side of the export dialog: the parameter selectors' record of the instance, and
// each change of the user's followed by selector 5 for its identifier.
class Dialog {
public:
    Dialog(const hostsim::PluginModule& plugin, hostsim::Host& host, const zpInstanceSelectorRecord& instance);
    void DefaultParams();
    void PostProcess(bool matchSource);
    // The value is already stored, as the dialog stores what the user chose. A value the user
    // gave (`given`: the argument that gave it) is judged once the plug-in has reacted: one the
    // dialog would not take is refused by Refuse, after the settings that came later.
    void Changed(const std::string& identifier, const std::string& given = {});
    // Adds `text` to the refusal of the identifier's value; false when it was not refused.
    bool Explain(const std::string& identifier, const std::string& text);
    // The first value the user gave that the dialog did not take, once every setting is in: a
    // later setting (a DNx compression, an H.264 level) may make a value given before it one
    // the dialog takes.
    void Refuse() const;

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

// The codec's code: a four-character code, or the name of an entry of the plug-in's codec list.
uint32_t ResolveCodec(const std::string& codec, const std::optional<hostsim::StoredParam>& list);

// The frame size, rate, field order and pixel aspect as the dialog stores them; each change is
// told to `dialog` when there is one.
void StoreVideoFormat(hostsim::ParamStore& params, const Settings& s, Dialog* dialog, const Options& o);

// The user's settings, each stored as the export dialog stores it and told to the plug-in. A DV
// format the dialog does not hold once the codec is chosen is refused before the rest.
void ChangeSettings(hostsim::Host& host, Dialog& dialog, const Options& o, const Settings& s, uint32_t codec,
                    const std::vector<std::string>& published);

// An H.264 frame size, rate or field order the chosen profile and level do not take is refused.
void CheckH264Format(const hostsim::ParamStore& params, const Settings& s);

// A DNx frame size, rate, field order or alpha the chosen compression does not take is refused.
void CheckDNxFormat(const hostsim::ParamStore& params, const Settings& s);

// For a codec of fixed formats (DV: the dialog holds the frame size), "" when the dialog holds
// the frame size, rate and field order asked for, after the codec's change; otherwise one line
// naming the format the codec takes, from the dialog's values and lists.
std::string DVFormatProblem(const hostsim::ParamStore& params, const Settings& s);

// Refuses a format the codec does not take (`why` says what it takes; "" passes): for --codec,
// or for the codec source matching chose.
void RefuseFormat(const Options& o, uint32_t codec, const std::string& why);

}  // namespace wrenexport
