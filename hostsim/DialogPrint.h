// The export dialog as the host holds it, printed for the user.
#pragma once

#include "ParamStore.h"

#include <cstdio>
#include <string>

namespace hostsim {

// A value field as the dialog shows it, by the parameter's type: "n", "n 'abcd'" when its bytes
// spell a code, "n:d" for a ratio, a decimal or a 64-bit count.
std::string ValueText(int32_t type, const uint8_t* bytes);

// The group tree in the order the groups and parameters were added; for each parameter its
// name, identifier, type, value, hidden/disabled state and its value list with names.
void PrintDialog(const ParamStore& store, std::FILE* out);

// The video codec parameter's value list: each four-character code and name on a line. False,
// printing nothing, when the store holds no such list.
bool PrintCodecList(const ParamStore& store, std::FILE* out);

}  // namespace hostsim
