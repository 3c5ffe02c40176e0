// What the export dialog takes for a parameter, and whether it takes the value a user gave.
#pragma once

#include "ParamStore.h"

#include <string>

namespace hostsim {

// What the dialog takes for the parameter, in words: its listed values with their names
// ("8000, 11025 or 48000 Hz", "0 (Baseline), 1 (Main) or 3 (High)"), else its range ("0 to
// 100"); empty when it offers neither.
std::string DialogTakes(const StoredParam& param);

// Why the dialog does not take the value the user stored as `given`, now that the plug-in has
// reacted to it and the parameter reads `now`; empty when it does. A list takes only its
// entries, and a value the plug-in changed was not taken; the frame-rate list alone names
// common rates of a field that takes any (a codec's own rates are checked with its format).
std::string ValueRefusal(const std::string& identifier, const StoredParam& given, const StoredParam& now);

}  // namespace hostsim
