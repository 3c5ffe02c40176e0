// wrenexport's readers of option values, called directly: each value a user may write, and the
// ones it refuses.
#include "OptionValues.h"

#include "qelmediatypes/TickTime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using qelmediatypes::kTicksPerSecond;
namespace fs = std::filesystem;

// The expected rate is a fraction in lowest terms, and `frameDuration` is 254016000000 x den / num
// ticks, rounded to the nearest tick.
struct RateCase {
    const char* text;
    int64_t num, den;  // 0/0: refused
    int64_t frameDuration;
};

TEST(ReadFrameRate, ReadsWholeDecimalFractionAndThousandOneRates) {
    // "29.97" becomes 30000/1001 and not 2997/100, while "50/2" is reduced to 25/1. At 29.9 the
    // duration is 2540160000000 / 299 = 8495518394.65, which rounds up to 8495518395. The 20-digit
    // number does not fit in 64 bits and is refused instead of wrapping.
    const RateCase cases[] = {
        {"25", 25, 1, 10160640000},
        {"29.97", 30000, 1001, 8475667200},
        {"23.976", 24000, 1001, 10594584000},
        {"59.94", 60000, 1001, 4237833600},
        {"30000/1001", 30000, 1001, 8475667200},
        {"50/2", 25, 1, 10160640000},
        // A decimal that is no thousand-one rate is taken exactly, and one fraction digit never is.
        {"12.5", 25, 2, 20321280000},
        {"29.9", 299, 10, 8495518395},
        {".5", 1, 2, 2 * kTicksPerSecond},
        // The limits: 1/1000 and 1000 frames a second.
        {"1/1000", 1, 1000, 1000 * kTicksPerSecond},
        {"0.001", 1, 1000, 1000 * kTicksPerSecond},
        {"1000", 1000, 1, kTicksPerSecond / 1000},
        {"1001", 0, 0, 0},
        {"1/1001", 0, 0, 0},
        {"0", 0, 0, 0},
        {"0/1", 0, 0, 0},
        {"1/0", 0, 0, 0},
        {"-25", 0, 0, 0},
        {"+25", 0, 0, 0},
        {" 25", 0, 0, 0},
        {"25fps", 0, 0, 0},
        {"2.5.1", 0, 0, 0},
        {"1e2", 0, 0, 0},
        {"", 0, 0, 0},
        {"99999999999999999999", 0, 0, 0},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rate = wrenexport::ReadFrameRate(c.text);
        // A refused case has no rate to look at, so the checks below are skipped for it.
        if (c.den == 0) {
            EXPECT_FALSE(rate);
            continue;
        }
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->fps.num, c.num);
        EXPECT_EQ(rate->fps.den, c.den);
        EXPECT_EQ(rate->frameDuration, c.frameDuration);
    }
}

TEST(FloatRateFor, GivesBackTheFrameDurationAsThePluginDividesIt) {
    // The conversion back to an integer truncates, so a rate whose quotient falls even slightly
    // below the duration would lose a whole tick. Durations one tick above and seven below a whole
    // number of seconds exercise that rounding.
    for (const int64_t duration : {1000 * kTicksPerSecond, 2 * kTicksPerSecond + 1, 3 * kTicksPerSecond - 7}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(int64_t(double(kTicksPerSecond) / wrenexport::FloatRateFor(duration)), duration);
    }
}

TEST(ReadPairAndSeconds, ReadPositiveWholeNumbersAndDecimalSeconds) {
    // The separator has to match exactly, so a capital X is refused, and "0x1080" is refused as a
    // pair with a zero, not read as hexadecimal.
    struct PairCase {
        const char* text;
        char separator;
        int64_t a, b;  // 0: refused
    } pairs[] = {
        {"1920x1080", 'x', 1920, 1080}, {"10:11", ':', 10, 11}, {"1x1", 'x', 1, 1},
        {"0x1080", 'x', 0, 0},          {"1920x", 'x', 0, 0},   {"x1080", 'x', 0, 0},
        {"1920X1080", 'x', 0, 0},       {"1920x1080x2", 'x', 0, 0}, {"-1:1", ':', 0, 0},
        {"1920 x 1080", 'x', 0, 0},
    };
    for (const PairCase& c : pairs) {
        SCOPED_TRACE(c.text);
        const auto pair = wrenexport::ReadPair(c.text, c.separator);
        // This has to be an ASSERT in effect for both outcomes: a zero `a` marks a refusal, and
        // only a pair that was read is compared below.
        ASSERT_EQ(pair.has_value(), c.a != 0);
        if (pair) {
            EXPECT_EQ(std::pair(pair->num, pair->den), std::pair(c.a, c.b));
        }
    }
    // A refusal is nullopt and so stays distinct from a valid 0. A leading point is accepted (.25
    // gives 63504000000 ticks) but a trailing one is not. 99999999999 seconds would need about 2.5
    // x 10^22 ticks, against a 64-bit limit of about 9.2 x 10^18.
    struct SecondsCase {
        const char* text;
        std::optional<int64_t> ticks;
    } seconds[] = {
        {"0", 0},
        {"1.5", kTicksPerSecond * 3 / 2},
        {".25", kTicksPerSecond / 4},
        {"86400", 86400 * kTicksPerSecond},
        {"0.0000000000001", 0},  // below half a tick
        {"-1", std::nullopt},
        {"1.", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},  // more ticks than 64 bits hold
    };
    for (const SecondsCase& c : seconds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrenexport::ReadSecondsAsTicks(c.text), c.ticks);
    }
}

TEST(OutputPathOf, TakesAMovieFileInAFolderThatExistsAndNamesWhatIsWrong) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("optionvalues." + std::to_string(getpid()));
    fs::create_directories(dir / "folder");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any path is checked against it.
    std::ofstream(dir / "file") << "x";
    const std::string d = dir.string();
    // The movie itself does not exist yet; only its folder has to.
    EXPECT_EQ(wrenexport::OutputPathOf(d + "/movie.mov"), dir / "movie.mov");
    // The unfinished file lies in the movie's own folder, and the process id in its name keeps two
    // exports to the same movie apart.
    EXPECT_EQ(wrenexport::UnfinishedPathOf(dir / "movie.mov"),
              d + "/movie.mov." + std::to_string(getpid()) + ".unfinished");
    // The message names the movie's direct parent even when a folder further up is the missing
    // one, as for none/deeper. The byte 0xFF cannot occur in UTF-8, which makes the second name
    // invalid.
    const struct {
        std::string text, refusal;
    } refused[] = {
        {"", "--output: the name is empty (give the movie file to write)"},
        {"bad\xff.mov", "--output: the name is not valid UTF-8 text (choose a name in UTF-8)"},
        {d + "/movie/", "--output: '" + d + "/movie/' names a folder, not a movie file"},
        {d + "/folder", "--output: '" + d + "/folder' is a folder"},
        {d + "/none/movie.mov", "--output: the folder '" + d + "/none' does not exist"},
        {d + "/none/deeper/movie.mov", "--output: the folder '" + d + "/none/deeper' does not exist"},
        {d + "/file/movie.mov", "--output: '" + d + "/file' is a file, not a folder"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        try {
            wrenexport::OutputPathOf(c.text);
            // Reached only when the path was accepted, since a refusal leaves by the exception.
            ADD_FAILURE() << "taken";
        } catch (const wrenexport::UsageError& e) {
            EXPECT_EQ(e.text, c.refusal);
        }
    }
    fs::remove_all(dir);
}

TEST(ChannelsAndSourceVR, ReadTheLayoutsAUserNames) {
    EXPECT_EQ(wrenexport::ChannelsOf("mono").code, 1);
    EXPECT_EQ(wrenexport::ChannelsOf("stereo").labels.size(), 2u);
    // The code is not the channel count here: 5.1 has code -51 and six labels.
    EXPECT_EQ(wrenexport::ChannelsOf("5.1").code, -51);
    EXPECT_EQ(wrenexport::ChannelsOf("5.1").labels.size(), 6u);
    EXPECT_EQ(wrenexport::ChannelsOf("32").labels.size(), 32u);
    for (const char* bad : {"0", "33", "-1", "quad", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(wrenexport::ChannelsOf(bad), wrenexport::UsageError);
    }
    // The parts after the projection are separated by colons, and the field of view is horizontal
    // x vertical in degrees.
    const wrenexport::SourceVR vr = wrenexport::ReadSourceVR("equirectangular:180x90:side-by-side:ambisonic");
    EXPECT_EQ(vr.info.projection, 1);
    EXPECT_EQ(vr.info.frameLayout, 2);
    EXPECT_EQ(vr.info.horizontalFOV, 180);
    EXPECT_EQ(vr.info.verticalFOV, 90);
    EXPECT_TRUE(vr.ambisonic);
    // With the projection alone, the defaults apply: frame layout 0, 360 degrees across and no
    // ambisonic sound.
    const wrenexport::SourceVR plain = wrenexport::ReadSourceVR("equirectangular");
    EXPECT_EQ(plain.info.frameLayout, 0);
    EXPECT_EQ(plain.info.horizontalFOV, 360);
    EXPECT_FALSE(plain.ambisonic);
    // Besides an unknown projection, these cover a part given twice, an empty part after the
    // colon, and fields of view of 59 degrees across and 181 degrees high.
    for (const char* bad : {"cubemap", "equirectangular:mono:mono", "equirectangular:59x90", "equirectangular:360x181",
                            "equirectangular:", "equirectangular:ambisonic:ambisonic"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(wrenexport::ReadSourceVR(bad), wrenexport::UsageError);
    }
}

}  // namespace
