// wrenexport: exports a QuickTime movie through the Wrenfield plug-in, driving it as a host does.
#include "Host.h"
#include "PluginModule.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"

#include <algorithm>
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

        zpExporterInfoRecord info{};
        const zpResult startup = plugin.Call(host, 0, &info);
        std::printf("start-up: %d (%s)\n", startup, Describe(startup));
        if (startup == kZpResultSuccess) {
            const uint32_t t = info.fileType;
            const std::u16string name(info.displayName, std::find(std::begin(info.displayName),
                                                                  std::end(info.displayName), u'\0'));
            std::printf("  exporter: %s\n  file type: %c%c%c%c\n  extension: .%s\n  colour management: %s\n",
                        qelcore::string::UTF16ToStd8String(name).c_str(),
                        char(t >> 24), char(t >> 16), char(t >> 8), char(t),
                        qelcore::string::UTF16ToStd8String(info.defaultExtension).c_str(),
                        info.colorManagementSupported ? "yes" : "no");
        }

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
