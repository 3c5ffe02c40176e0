// The export itself as wrenexport runs it: the progress line, the host's frame cache, signals
// that cancel it (a second one stops at once), and what the user is told of it.
#pragma once

#include "CommandErrors.h"
#include "CommandSettings.h"
#include "Host.h"
#include "PluginModule.h"

#include <cstdint>

namespace wrenexport {

// Exports the settings' movie with `codec`; the exit code (0 written, 128 + the signal when
// cancelled). A failed export throws ExportError or UsageError, and leaves the output as it was.
int Export(hostsim::Host& host, const hostsim::PluginModule& plugin, const Options& o, const Settings& s,
           uint32_t codec);

}  // namespace wrenexport
