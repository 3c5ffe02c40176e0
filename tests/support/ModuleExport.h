// The loaded module driven as a host drives it: the fixture of a host with the module loaded in
// it, start-up, the export dialog's instance, and a video export: start-up, the settings stored as
// the user chose them, the colour space asked for (selector 16), and selector 9 writing the movie
// to a path. Header-only: the module's path is the binary's own (WRENFIELD_KMX_PATH).
#pragma once

#include "ExportColorSpace.h"
#include "Host.h"
#include "PluginModule.h"
#include "qelcore/String.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "support/FrameDurations.h"

#include <cstring>
#include <string>
#include <vector>

namespace moduletest {

struct VideoExport {
    uint32_t codec = 0;
    uint32_t width = 0, height = 0;
    int64_t frameDuration = testsupport::kFrame25;
    int32_t frames = 1;
    int32_t bitDepth = -1;                // -1: not stored
    int32_t aspectNumerator = 0, aspectDenominator = 0;  // 0: not stored
    bool throughDialog = false;  // the instance's dialog is opened first (selectors 2, 3 and 4)
    bool audio = false;          // with the sequence's audio, at 48 kHz
};

// The start-up a host runs once it has loaded the module (selector 0); it builds the catalogue.
inline zpResult Startup(hostsim::Host& host, const hostsim::PluginModule& plugin) {
    zpExporterInfoRecord info{};
    return plugin.Call(host, 0, &info);
}

// The request of a video export of the host's sequence from its start to endTime, written to the
// host's output file.
inline ExportRequestRecord VideoRequest(const hostsim::Host& host, int64_t endTime) {
    ExportRequestRecord request{};
    request.exporterID = host.ExporterID();
    request.exportVideo = 1;
    request.endTime = endTime;
    request.fileReference = hostsim::ExportHost::kFileReference;
    return request;
}

// The parameter selectors' record: exporter id, then the instance record's pointer (at 4).
inline std::vector<unsigned char> ParamSelectorRecord(uint32_t exporterID, void* instanceData) {
    std::vector<unsigned char> record(0x120, 0);
    std::memcpy(record.data(), &exporterID, 4);
    std::memcpy(record.data() + 4, &instanceData, sizeof instanceData);
    return record;
}

// Opens the export dialog of a new instance as a host does: the instance, the default
// parameters, their post-processing. The instance's record; end it with selector 8.
inline zpInstanceSelectorRecord OpenDialog(hostsim::Host& host, const hostsim::PluginModule& plugin) {
    zpInstanceSelectorRecord instance{};
    instance.exporterID = host.ExporterID();
    plugin.Call(host, 2, &instance);
    std::vector<unsigned char> record = ParamSelectorRecord(instance.exporterID, instance.instanceData);
    plugin.Call(host, 3, record.data());
    plugin.Call(host, 4, record.data());
    return instance;
}

// The export's result; the host keeps what happened (renderers, frame buffers, messages).
inline zpResult ExportVideo(hostsim::Host& host, const hostsim::PluginModule& plugin, const VideoExport& v,
                            const std::string& path) {
    if (const zpResult r = Startup(host, plugin); r != 0) return r;
    zpInstanceSelectorRecord instance{};
    if (v.throughDialog) instance = OpenDialog(host, plugin);
    hostsim::ParamStore& params = host.Params();
    params.SetInt("CRVNVideoCodec", int32_t(v.codec));
    params.SetInt("CRVNVideoWidth", int32_t(v.width));
    params.SetInt("CRVNVideoHeight", int32_t(v.height));
    params.SetInt64("CRVNVideoFPS", v.frameDuration);
    if (v.bitDepth >= 0) params.SetInt("CRVNVideoBitDepth", v.bitDepth);
    if (v.aspectNumerator != 0) {
        ParamValueRecord aspect{};
        const int32_t ratio[2] = {v.aspectNumerator, v.aspectDenominator};
        std::memcpy(aspect.value, ratio, sizeof ratio);
        params.Set("CRVNVideoAspect", aspect);
    }
    host.Export().outputPath = qelcore::string::Std8ToUTF16String(path);
    ExportRequestRecord request = VideoRequest(host, v.frames * v.frameDuration);
    if (v.audio) {
        params.SetInt("CRVNAudioRatePerSecond", 48000);
        request.exportAudio = 1;
    }
    hostsim::AskExportColorSpace(plugin, host, request);
    const zpResult result = plugin.Call(host, 9, &request);
    if (v.throughDialog) plugin.Call(host, 8, &instance);
    return result;
}

#ifdef WRENFIELD_KMX_PATH
// A host with the module loaded in it, for a test or its fixture to hold (the host is made first,
// so whatever the module reads when it loads comes from it).
struct LoadedModule {
    zpResult Call(int32_t selector, void* param1 = nullptr, void* param2 = nullptr) {
        return plugin.Call(host, selector, param1, param2);
    }
    zpResult Startup() { return moduletest::Startup(host, plugin); }
    zpResult Export(const VideoExport& v, const std::string& path) { return ExportVideo(host, plugin, v, path); }

    hostsim::Host host;
    hostsim::PluginModule plugin{WRENFIELD_KMX_PATH};
};
#endif

}  // namespace moduletest
