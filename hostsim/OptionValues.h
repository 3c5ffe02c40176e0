// wrenexport's readers of option values: numbers, ratios, sizes, frame rates, times, paths and
// the descriptions of a sequence's source. Each throws UsageError naming the option it reads.
#pragma once

#include "CommandErrors.h"
#include "ExportHost.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wrenexport {

namespace fs = std::filesystem;

// A four-character code as written, padded with spaces, most significant byte first.
uint32_t CodeOf(const std::string& text);

// Digits only (no sign, no spaces), or nothing when the number does not fit 64 bits.
std::optional<int64_t> ReadDigits(std::string_view text);

struct Ratio {
    int64_t num = 0;
    int64_t den = 1;
};

// num/den in lowest terms; nothing for a negative numerator or a denominator not above 0.
std::optional<Ratio> Reduced(int64_t num, int64_t den);

// "N:D" or "WxH": two positive whole numbers.
std::optional<Ratio> ReadPair(std::string_view text, char separator);

// Seconds written as a decimal, in ticks (to the nearest tick).
std::optional<int64_t> ReadSecondsAsTicks(std::string_view text);

// The frame rate and the ticks of one frame (to the nearest tick).
struct FrameRate {
    Ratio fps;
    int64_t frameDuration = 0;
};

// A frame rate from 1/1000 to 1000 frames a second: N, N/D or a decimal (23.976, 29.97, 59.94
// and the like standing for N*1000/1001).
std::optional<FrameRate> ReadFrameRate(std::string_view text);

// The rate the plug-in reads as a floating-point "CRVNVideoFPS" and turns into exactly this
// many ticks a frame.
double FloatRateFor(int64_t frameDuration);

// Whether the text is valid UTF-8.
bool IsUTF8(const std::string& text);

// "--output": the movie file to write, as an absolute path in a folder that exists.
fs::path OutputPathOf(const std::string& text);

// The file the plug-in writes the movie into before it renames it to the output.
std::string UnfinishedPathOf(const fs::path& output);

// "ID=VALUE" as its two sides; `form` tells the option's form in the refusal.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* option, const char* form);

// The SDK labels of one output track's layout: mono, stereo, 5.1 or n discrete channels.
struct Channels {
    int32_t code = 0;  // as "CRVNAudioNumChannels" stores it: 1, 2, -51 for 5.1, n
    std::vector<int32_t> labels;
};

// "--channels": mono, stereo, 5.1 or 1 to 32 discrete channels.
Channels ChannelsOf(const std::string& text);

// "--source-vr": the sequence's VR description as the host gives it, and whether its audio is
// ambisonic (the host's channel type 4).
struct SourceVR {
    hostsim::ExportHost::SourceVRInfo info;
    bool ambisonic = false;
};

// "--source-vr": equirectangular[:mono|over-under|side-by-side][:HFOVxVFOV][:ambisonic].
SourceVR ReadSourceVR(const std::string& text);

// "--source CODE": the sequence's source as the host describes it for source matching.
hostsim::ExportHost::SourceCodecDescription ReadSource(const std::string& text, int64_t height);

}  // namespace wrenexport
