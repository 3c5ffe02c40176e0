// What wrenexport tells the user: the result line, the summary, the host's stats and the usage
// reports it received, and the words for an export that failed.
#pragma once

#include "Host.h"
#include "PluginModule.h"
#include "Renderer.h"
#include "sdk/ZpTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wrenexport {

namespace fs = std::filesystem;

// The codes --codec takes, as a refusal names them.
inline constexpr const char* kCodecKinds = "a four-character code such as apch, v210, 'dvc ' or 'rle '";

// The video frames of a movie file, or nothing when it cannot be read as a movie.
std::optional<int64_t> VideoFramesIn(const fs::path& path);

// A DNx alpha the codec library does not write; `value` as given, when the command knows it.
std::string DNxAlphaRefusal(const std::string& value);

// The free bytes of the device that holds a folder, when it can be asked.
std::optional<uint64_t> FreeBytes(const fs::path& folder);


// Why the export failed with the plug-in's result `r`, in words; `leastFree` is the least free
// space the output's device had during the export.
std::string ExportFailure(zpResult r, const fs::path& output, std::optional<uint64_t> leastFree);

// "--host-stats": the export's wall time and the host's share of it.
void PrintHostStats(const hostsim::RenderStats& stats, double exportSeconds, int32_t frameCache);

// The usage reports the plug-in sent the host, one line each in the order received.
void PrintUsageReports(const std::vector<hostsim::UsageReport>& reports);

// "--summary": the summary texts and the video bitrate, as the host's export dialog shows them.
void PrintSummary(const hostsim::PluginModule& plugin, hostsim::Host& host);

// The result line: the movie, its frames, size and codec.
void PrintResult(const fs::path& output, int64_t frames, int64_t width, int64_t height, uint32_t codec);

}  // namespace wrenexport
