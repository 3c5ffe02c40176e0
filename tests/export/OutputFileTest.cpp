// What an export leaves at its output path: the finished movie, or whatever was there before.
#include "BRXFoundation/Testing.h"
#include "Host.h"
#include "PluginModule.h"
#include "Scrivel/Testing.h"
#include "qelcore/String.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "support/FrameDurations.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scrivel_test::FourCC;

using testsupport::kFrame25;
constexpr char kOldContent[] = "an earlier movie the user keeps\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using scrivel_test::WriteFile;

// The names in a folder, for proving that nothing else was left there.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputFileTest : public scrivel_test::MovieTest, protected moduletest::LoadedModule {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        Startup();
        request = moduletest::VideoRequest(host, 10 * kFrame25);
        host.Params().SetInt("CRVNVideoCodec", int32_t(FourCC("v210")));
        host.Params().SetInt("CRVNVideoWidth", 320);
        host.Params().SetInt("CRVNVideoHeight", 240);
        host.Params().SetInt64("CRVNVideoFPS", kFrame25);
        SetOutput(PathOf("movie.mov"));
    }
    void TearDown() override {
        QT::testing::ClearFaults();
        BRX::testing::ClearFaults();
        MovieTest::TearDown();
    }
    void SetOutput(const std::string& path) {
        output = path;
        host.Export().outputPath = qelcore::string::Std8ToUTF16String(path);
    }
    zpResult Export() { return plugin.Call(host, 9, &request); }
    std::string Unfinished() const { return output + "." + std::to_string(getpid()) + ".unfinished"; }

    ExportRequestRecord request{};
    std::string output;
};

TEST_F(OutputFileTest, AFailedExportLeavesTheOutputAsItWasAndNothingElse) {
    struct Case {
        const char* what;
        bool existing;
        bool diskFull;  // otherwise the host fails a frame
    };
    const Case cases[] = {
        {"disk full over an existing movie", true, true},
        {"disk full, no file before", false, true},
        {"a frame fails over an existing movie", true, false},
        {"a frame fails, no file before", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(output);
        if (c.existing) WriteFile(output, kOldContent);
        const std::vector<std::string> before = Names(mDir);
        host.Export().renderScript.status.clear();
        if (c.diskFull) {
            QT::testing::FailWritesAfter(300000);  // past the header, within the second frame
        } else {
            host.Export().renderScript.status[6] = -1234;
        }
        EXPECT_NE(Export(), 0);
        QT::testing::ClearFaults();
        EXPECT_EQ(Names(mDir), before) << "no unfinished file is left beside the output";
        if (c.existing) {
            EXPECT_EQ(ReadFile(output), kOldContent);
        }
    }
}

TEST_F(OutputFileTest, AFinishedMovieReplacesTheOutputAndLeavesNoUnfinishedFile) {
    WriteFile(output, kOldContent);
    ASSERT_EQ(Export(), 0);
    EXPECT_EQ(Names(mDir), std::vector<std::string>{"movie.mov"});
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(output);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_name"), "v210");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "10");
}

// The VR metadata is added to the finished movie before it takes the output's name: when that
// fails (or the frame layout is none the metadata knows), the failure is the export's and the
// output is left as it was.
TEST_F(OutputFileTest, AMovieTheVRMetadataCouldNotBeAddedToNeverReplacesTheOutput) {
    host.Params().SetInt("CRVNVideoVRDoExport", 1);
    host.Params().SetInt("CRVNVideoVRHFOV", 360);
    host.Params().SetInt("CRVNVideoVRVFOV", 180);
    struct Case {
        const char* what;
        int32_t layout;
        bool openFails;
        uint64_t writeBudget;  // the bytes the rewrite may write
        zpResult result;
    };
    const Case cases[] = {
        {"the rewrite", 1, false, UINT64_MAX, 0},
        {"the movie file cannot be opened again", 1, true, UINT64_MAX, 14},
        {"the disk fills while the movie box is appended", 1, false, 100, 14},
        {"an unknown frame layout", 3, false, UINT64_MAX, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(output, kOldContent);
        host.Params().SetInt("CRVNVideoVRStereoscopic", c.layout);
        // Only the rewrite of the closed movie opens it through BRX::File.
        if (c.openFails) BRX::testing::FailNextOpen(-43);
        if (c.writeBudget != UINT64_MAX) BRX::testing::FailWritesAfter(c.writeBudget);
        EXPECT_EQ(Export(), c.result);
        BRX::testing::ClearFaults();
        EXPECT_EQ(Names(mDir), std::vector<std::string>{"movie.mov"}) << "no unfinished file is left";
        if (c.result != 0) {
            EXPECT_EQ(ReadFile(output), kOldContent);
            continue;
        }
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(output);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "10");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "side_data_list.side_data.0.type"), "top and bottom");
        EXPECT_EQ(scrivel_test::DecodeErrors(output), "");
    }
}

// A file or a link already at the unfinished file's name (left by a killed export, or planted)
// is replaced, never written through.
TEST_F(OutputFileTest, ALinkAtTheUnfinishedNameIsNotFollowed) {
    const std::string victim = PathOf("victim");
    WriteFile(victim, kOldContent);
    fs::create_symlink(victim, Unfinished());
    ASSERT_EQ(Export(), 0);
    EXPECT_EQ(ReadFile(victim), kOldContent);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Unfinished())));
    EXPECT_EQ(scrivel_test::StreamValue(scrivel_test::ProbeMovie(output), 0, "nb_frames"), "10");
}

TEST_F(OutputFileTest, AFolderAtTheOutputPathIsRefusedAndKept) {
    fs::create_directory(output);
    WriteFile(fs::path(output) / "inside", kOldContent);
    EXPECT_EQ(Export(), 10);
    EXPECT_EQ(ReadFile(fs::path(output) / "inside"), kOldContent);
    EXPECT_EQ(Names(mDir), std::vector<std::string>{"movie.mov"});
}

// Whatever host names it, an output that is not a regular file, or a link to one, is never
// replaced: the export is refused before anything is written.
TEST_F(OutputFileTest, AnOutputThatIsNoRegularFileIsRefusedAndKept) {
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0644), 0);
    fs::create_symlink("fifo", PathOf("to-fifo"));
    fs::create_symlink("loop", PathOf("loop"));
    for (const std::string name : {"fifo", "to-fifo", "loop"}) {
        SCOPED_TRACE(name);
        SetOutput(PathOf(name));
        EXPECT_EQ(Export(), 10);
        EXPECT_EQ(Names(mDir), (std::vector<std::string>{"fifo", "loop", "to-fifo"}));
    }
    SetOutput("/dev/null");
    EXPECT_EQ(Export(), 10);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The unfinished file of an export whose process is gone is removed by the next export to the
// same output; one of a process that still runs, and other names, are left alone.
TEST_F(OutputFileTest, AnUnfinishedFileOfAProcessThatIsGoneIsRemoved) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = output + "." + std::to_string(gone) + ".unfinished";
    const std::string live = output + "." + std::to_string(getppid()) + ".unfinished";
    const std::string other = PathOf("other.mov." + std::to_string(gone) + ".unfinished");
    for (const std::string& path : {stale, live, other}) WriteFile(path, kOldContent);
    ASSERT_EQ(Export(), 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(ReadFile(live), kOldContent);
    EXPECT_EQ(ReadFile(other), kOldContent);
}

// A real full file system, where the test may make one (root, and mounts allowed).
TEST_F(OutputFileTest, AFullFileSystemKeepsTheEarlierMovie) {
    const fs::path small = mDir / "small";
    fs::create_directory(small);
    if (geteuid() != 0 || mount("wrenfield-test", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    SetOutput((small / "movie.mov").string());
    WriteFile(output, kOldContent);
    request.endTime = 25 * kFrame25;  // 320x240 v210: about 200 KB a frame
    EXPECT_NE(Export(), 0);
    EXPECT_EQ(ReadFile(output), kOldContent);
    EXPECT_EQ(Names(small), std::vector<std::string>{"movie.mov"});
}

// The export takes audio rates from 1 Hz to 768 kHz, whatever the host stores; any other is
// refused before a renderer or a buffer is made.
TEST_F(OutputFileTest, AnAudioRateOutsideTheRangeIsRefusedBeforeAnythingIsMade) {
    request.exportAudio = 1;
    for (int32_t rate : {0, -48000, 768001, 1000000000, 2147483647}) {
        SCOPED_TRACE(rate);
        host.Params().SetInt("CRVNAudioRatePerSecond", rate);
        EXPECT_EQ(Export(), 3);
        EXPECT_TRUE(host.Export().VideoRenderers().empty());
        EXPECT_TRUE(host.Export().AudioRenderers().empty());
        EXPECT_TRUE(Names(mDir).empty());
    }
    host.Params().SetInt("CRVNAudioRatePerSecond", 8000);
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(host.Export().AudioRenderers().size(), 1u);
}

}  // namespace
