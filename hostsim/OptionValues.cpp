/*
 * Turns the text of command-line options into exact values. The number readers build on ReadDigits
 * and answer nothing for bad text, leaving the message to their caller; the readers of paths,
 * assignments, channels, VR and sources throw UsageError themselves. Rates and times stay
 * whole-number ratios, with 128-bit intermediates, and are rounded once, when they become ticks.
 * OutputPathOf also looks at the file system, so its answer holds for the moment of the call.
 */
#include "OptionValues.h"

#include "OutputPath.h"
#include "qelcore/Guid.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ExportAudioParamSuite.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

namespace wrenexport {

namespace {

using qelmediatypes::kTicksPerSecond;
// Holds products of 64-bit numbers, such as a time's numerator and the ticks per second, that
// could overflow int64_t.
__extension__ typedef __int128 Wide;

// Frame rates the export takes, in frames a second.
constexpr int64_t kMinRateDivisor = 1000;  // 1/1000
constexpr int64_t kMaxRate = 1000;

// A decimal number ("12", "12.5", ".5") as its exact value, the digits it was written with
// (value * 10^digits) and the number of fraction digits.
struct Decimal {
    // For "12.50" value is 25/2, scaled 1250 and digits 2: reducing loses the written precision
    // that ThousandOneRate needs.
    Ratio value;
    int64_t scaled = 0;
    int digits = 0;
};

std::optional<Decimal> ReadDecimal(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        const auto whole = ReadDigits(text);
        if (!whole) return std::nullopt;
        return Decimal{{*whole, 1}, *whole, 0};
    }
    const std::string_view wholeText = text.substr(0, dot), fraction = text.substr(dot + 1);
    const auto whole = wholeText.empty() ? std::optional<int64_t>(0) : ReadDigits(wholeText);
    const auto fractionValue = ReadDigits(fraction);
    // At most 18 fraction digits, because 10^18 still fits int64_t and 10^19 does not. "12." and
    // "." are refused here, as ReadDigits takes no empty text.
    if (!whole || !fractionValue || fraction.size() > 18) return std::nullopt;
    int64_t scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    int64_t scaled = 0;
    if (__builtin_mul_overflow(*whole, scale, &scaled) || __builtin_add_overflow(scaled, *fractionValue, &scaled))
        return std::nullopt;
    const auto value = Reduced(scaled, scale);
    if (!value) return std::nullopt;
    return Decimal{*value, scaled, int(fraction.size())};
}

// A decimal with two or more fraction digits that is n*1000/1001 rounded to those digits
// (23.976, 29.97, 59.94, ...) stands for that rate exactly.
std::optional<Ratio> ThousandOneRate(const Decimal& d) {
    // One fraction digit never qualifies, and a whole value such as 24.00 stays what it says.
    if (d.digits < 2 || d.value.den == 1) return std::nullopt;
    Wide scale = 1;
    for (int i = 0; i < d.digits; ++i) scale *= 10;
    // The nearest whole n to value * 1001/1000, with the half added before the division. For
    // 29.97: (2997*2002 + 100*1000) / (100*2000) = 6099994 / 200000, so n is 30.
    const Wide n = (Wide(d.scaled) * 2002 + scale * 1000) / (scale * 2000);
    if (n <= 0 || n % 1001 == 0) return std::nullopt;
    Wide off = n * 1000 * scale - Wide(d.scaled) * 1001;
    if (off < 0) off = -off;
    // off is the distance in units of 1/(1001 * scale), where half of the last written digit is
    // 1001/2. For 29.97 off is 3000000 - 2999997 = 3, so it becomes 30000/1001; for 29.95 off is
    // 2005, so it stays 599/20.
    if (off * 2 > 1001 || n * 1000 > INT64_MAX) return std::nullopt;
    return Reduced(int64_t(n * 1000), 1001);
}

// Keeps the characters in memory order, unlike CodeOf, so the number depends on the machine's byte
// order. It reads four bytes, so name must have at least four.
uint32_t MemoryOrderName(const std::string& name) {
    uint32_t format = 0;
    std::memcpy(&format, name.data(), 4);
    return format;
}

}  // namespace

uint32_t CodeOf(const std::string& text) {
    std::string code = text;
    code.resize(4, ' ');
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Digits only (no sign, no spaces), or nothing when the number does not fit 64 bits.
std::optional<int64_t> ReadDigits(std::string_view text) {
    // from_chars would accept a leading minus, so the first character is checked here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end refuses "12a"; a number past INT64_MAX sets error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Ratio> Reduced(int64_t num, int64_t den) {
    if (num < 0 || den <= 0) return std::nullopt;
    const int64_t g = std::gcd(num, den);
    return g == 0 ? Ratio{0, 1} : Ratio{num / g, den / g};
}

// "N:D" or "WxH": two positive whole numbers.
std::optional<Ratio> ReadPair(std::string_view text, char separator) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    // Only the first separator splits, so "1:2:3" fails on "2:3". The pair is not reduced:
    // 1920x1080 keeps both numbers.
    const auto a = ReadDigits(text.substr(0, at)), b = ReadDigits(text.substr(at + 1));
    if (!a || !b || *a <= 0 || *b <= 0) return std::nullopt;
    return Ratio{*a, *b};
}

// Seconds written as a decimal, in ticks (to the nearest tick).
std::optional<int64_t> ReadSecondsAsTicks(std::string_view text) {
    const auto d = ReadDecimal(text);
    if (!d) return std::nullopt;
    // Adding den to the doubled product before dividing by 2 * den rounds to the nearest tick,
    // halves up.
    const Wide ticks = (Wide(d->value.num) * kTicksPerSecond * 2 + d->value.den) / (Wide(d->value.den) * 2);
    if (ticks > INT64_MAX) return std::nullopt;
    return int64_t(ticks);
}

std::optional<FrameRate> ReadFrameRate(std::string_view text) {
    std::optional<Ratio> fps;
    if (text.find('/') != std::string_view::npos) {
        if (const auto pair = ReadPair(text, '/')) fps = Reduced(pair->num, pair->den);
    } else if (const auto d = ReadDecimal(text)) {
        fps = ThousandOneRate(*d);
        if (!fps) fps = d->value;
    }
    // Refuses 0 before it could become a divisor below.
    if (!fps || fps->num <= 0) return std::nullopt;
    // Cross-multiplied so that both limits are exact and included: 1/1000 and 1000 pass, 1001 does
    // not.
    if (Wide(fps->num) * kMinRateDivisor < Wide(fps->den) || Wide(fps->num) > Wide(fps->den) * kMaxRate)
        return std::nullopt;
    const Wide duration = (Wide(kTicksPerSecond) * fps->den * 2 + fps->num) / (Wide(fps->num) * 2);
    return FrameRate{*fps, int64_t(duration)};
}

// The rate the plug-in reads as a floating-point "CRVNVideoFPS" and turns into exactly this
// many ticks a frame, as it divides: ticks per second / rate, truncated.
double FloatRateFor(int64_t frameDuration) {
    double rate = double(kTicksPerSecond) / double(frameDuration);
    for (int i = 0; i < 256; ++i) {
        const int64_t ticks = int64_t(double(kTicksPerSecond) / rate);
        if (ticks == frameDuration) break;
        // A frame that comes out too short needs a lower rate, so the step goes to the next double
        // down, or up when it is too long. After 256 steps the rate reached is returned as it is.
        rate = std::nextafter(rate, ticks < frameDuration ? 0.0 : HUGE_VAL);
    }
    return rate;
}

// A name is passed on exactly or not at all: it must be valid UTF-8, or the host's UTF-16 path
// would name another file.
bool IsUTF8(const std::string& text) {
    return qelcore::string::UTF16ToStd8String(qelcore::string::Std8ToUTF16String(text)) == text;
}

fs::path OutputPathOf(const std::string& text) {
    if (text.empty()) throw UsageError{"--output: the name is empty (give the movie file to write)"};
    if (!IsUTF8(text)) throw UsageError{"--output: the name is not valid UTF-8 text (choose a name in UTF-8)"};
    // Also catches a folder that does not exist yet, which is_directory below would let through.
    // The empty check has to come first, as back() needs a character.
    if (text.back() == '/') throw UsageError{"--output: '" + text + "' names a folder, not a movie file"};
    const fs::path output = fs::absolute(text);
    std::error_code error;
    if (fs::is_directory(output, error)) throw UsageError{"--output: '" + output.string() + "' is a folder"};
    if (const std::string why = hostsim::OutputKindProblem(output); !why.empty())
        throw UsageError{"--output: '" + output.string() + "' " + why};
    // The nearest folder above that exists tells what is wrong with a missing one.
    for (fs::path above = output.parent_path(); !above.empty(); above = above.parent_path()) {
        const fs::file_status status = fs::status(above, error);
        if (fs::is_directory(status)) {
            // For /a/b/c/out.mov with only /a present, the climb passes /a/b/c and /a/b and stops
            // at /a, which is not the parent, so /a/b/c is reported missing.
            if (above != output.parent_path())
                throw UsageError{"--output: the folder '" + output.parent_path().string() + "' does not exist"};
            break;
        }
        if (fs::exists(status)) throw UsageError{"--output: '" + above.string() + "' is a file, not a folder"};
        // The root is its own parent; without this the loop would not end there.
        if (above == above.parent_path()) break;
    }
    return output;
}

// The plug-in writes the movie into this file next to the file the output stands for (the
// output, or what its link leads to) and renames it when done.
std::string UnfinishedPathOf(const fs::path& output) {
    // The process id keeps two runs that write the same output apart: for /v/out.mov and process
    // 4242 the name is /v/out.mov.4242.unfinished.
    return hostsim::MovieTargetOf(output).string() + "." + std::to_string(getpid()) + ".unfinished";
}

std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* option, const char* form) {
    // The first '=' splits, so "a=b=c" gives "a" and "b=c", and "a=" gives an empty value; an
    // empty name is refused.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{std::string(option) + ": bad '" + text + "' (" + form + ")"};
    return {text.substr(0, eq), text.substr(eq + 1)};
}

Channels ChannelsOf(const std::string& text) {
    if (text == "mono") return {1, {kZpAudioChannelLabel_FrontCenter}};
    if (text == "stereo") return {2, {kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight}};
    if (text == "5.1")
        return {-51,
                {kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight, kZpAudioChannelLabel_FrontCenter,
                 kZpAudioChannelLabel_LowFrequency, kZpAudioChannelLabel_BackLeft, kZpAudioChannelLabel_BackRight}};
    // Numbers mean discrete channels, so "1" and "2" share their codes with mono and stereo but
    // not their labels, and "6" gives code 6, not -51.
    const auto n = ReadDigits(text);
    if (!n || *n < 1 || *n > 32)
        throw UsageError{"--channels: bad '" + text + "' (mono, stereo, 5.1 or 1 to 32 discrete channels)"};
    return {int32_t(*n), std::vector<int32_t>(size_t(*n), kZpAudioChannelLabel_Discrete)};
}

SourceVR ReadSourceVR(const std::string& text) {
    const std::string form =
        "equirectangular[:mono|over-under|side-by-side][:HFOVxVFOV, 60-360 x 60-180][:ambisonic], e.g. "
        "equirectangular:side-by-side:180x180";
    const auto bad = [&] { return UsageError{"--source-vr: bad '" + text + "' (" + form + ")"}; };
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.front() != "equirectangular") throw bad();
    SourceVR vr;
    vr.info = {1, 0, 360, 180};
    bool layout = false, fov = false;
    static const char* const kLayouts[] = {"mono", "over-under", "side-by-side"};
    // Parts may come in any order but each kind once: a second layout falls through its test to
    // bad(). So does a field of view out of range, such as 400x180.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const auto named = std::find(std::begin(kLayouts), std::end(kLayouts), p);
        const auto pair = ReadPair(p, 'x');
        if (named != std::end(kLayouts) && !layout) {
            // The position in kLayouts is the stored value (side-by-side is 2), so the array's
            // order matters.
            vr.info.frameLayout = int32_t(named - std::begin(kLayouts));
            layout = true;
        } else if (pair && !fov && pair->num >= 60 && pair->num <= 360 && pair->den >= 60 && pair->den <= 180) {
            vr.info.horizontalFOV = int32_t(pair->num);
            vr.info.verticalFOV = int32_t(pair->den);
            fov = true;
        } else if (p == "ambisonic" && !vr.ambisonic) {
            vr.ambisonic = true;
        } else {
            throw bad();
        }
    }
    return vr;
}

// "--source CODE": the sequence's source as the host describes it for source matching.
hostsim::ExportHost::SourceCodecDescription ReadSource(const std::string& text, int64_t height) {
    const char* form = "a codec code such as apcn or AVdn[:ID[:alpha]], a DV pixel format such as dvsd, or bgra";
    hostsim::ExportHost::SourceCodecDescription d;
    static const char* const kDVPixelFormats[] = {"dvn2", "dvp2", "dvn5", "dvp5", "dvn1", "dvp1", "dvn7", "dvp7"};
    if (text == "bgra" ||
        std::find(std::begin(kDVPixelFormats), std::end(kDVPixelFormats), text) != std::end(kDVPixelFormats)) {
        d.pixelFormats = {MemoryOrderName(text)};
        return d;
    }
    // DV25: NTSC or PAL by the frame height.
    if (text == "dvsd") {
        // Only a height of exactly 576 chooses PAL; any other, 480 or 1080, gives NTSC.
        d.pixelFormats = {MemoryOrderName(height == 576 ? "dvp2" : "dvn2")};
        return d;
    }
    const size_t colon = text.find(':');
    const std::string code = text.substr(0, colon);
    if (code.size() < 3 || code.size() > 4) throw UsageError{"--source: bad '" + text + "' (" + form + ")"};
    const uint32_t c = CodeOf(code);
    d.compressedFormats = {c == CodeOf("CFHD") ? MemoryOrderName("@CFH") : hostsim::CompressedFormatOf(c)};
    if (colon == std::string::npos) return d;
    // A DNx source's settings: its compression id, and whether it carries alpha.
    const std::string rest = text.substr(colon + 1);
    const size_t second = rest.find(':');
    const auto id = ReadDigits(rest.substr(0, second));
    const std::string alpha = second == std::string::npos ? "" : rest.substr(second + 1);
    // Only AVdn takes settings. "AVdn:1235" and "AVdn:1235:alpha" pass; "AVdn:1235:" has a second
    // colon without the word and is refused.
    if (c != CodeOf("AVdn") || !id || *id > UINT32_MAX || (second != std::string::npos && alpha != "alpha"))
        throw UsageError{"--source: bad '" + text + "' (" + form + ")"};
    const auto guid = qelcore::utility::Guid::FromString("4374c860-32dc-4e16-aa17-0f8ebe6f10d4");
    guid.GuidToBytes(d.settingsGuid.data());
    d.settings.assign(32, 0);
    // The 32-byte block holds the id, then 1 without alpha or 2 with it, both in the machine's
    // byte order, and zeros after them.
    const uint32_t values[2] = {uint32_t(*id), alpha.empty() ? 1u : 2u};
    std::memcpy(d.settings.data(), values, sizeof values);
    return d;
}
}  // namespace wrenexport
