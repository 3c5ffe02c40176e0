// wrenexport: exports a QuickTime movie through the Wrenfield plug-in, driving it as a host does.
#include "Host.h"
#include "PluginModule.h"
#include "sdk/ExportRecords.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

void PrintUsage() {
    std::printf(
        "usage: wrenexport [--plugin PATH]\n"
        "  Loads the Wrenfield plug-in and reports what it answers to a host's\n"
        "  start-up, instance and export selectors.\n"
        "  --plugin PATH   the plug-in module (default: Wrenfield.kmx beside wrenexport)\n");
}

const char* Describe(zpResult r) {
    switch (r) {
    case kZpResultSuccess: return "done";
    case kZpResultUnsupported: return "not supported yet";
    case kZpResultError: return "error";
    default: return "host or writer result";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string pluginPath = hostsim::PluginModule::DefaultPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (arg == "--plugin" && i + 1 < argc) {
            pluginPath = argv[++i];
            continue;
        }
        std::fprintf(stderr, "wrenexport: unknown argument '%s' (see --help)\n", arg.c_str());
        return 2;
    }

    try {
        hostsim::Host host;
        hostsim::PluginModule plugin(pluginPath);
        std::printf("loaded %s\n", pluginPath.c_str());

        std::vector<unsigned char> exporterInfo(0x44C, 0);
        const zpResult startup = plugin.Call(host, 0, exporterInfo.data());
        std::printf("start-up: %d (%s)\n", startup, Describe(startup));

        zpInstanceSelectorRecord instance{};
        const zpResult begin = plugin.Call(host, 2, &instance);
        std::printf("instance: %d (%s)\n", begin, Describe(begin));

        ExportRequestRecord request{};
        const zpResult exported = plugin.Call(host, 9, &request);
        std::printf("export: %d (%s)\n", exported, Describe(exported));

        plugin.Call(host, 8, &instance);
        plugin.Call(host, 1);
        return exported == kZpResultSuccess ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wrenexport: %s\n", e.what());
        return 1;
    }
}
