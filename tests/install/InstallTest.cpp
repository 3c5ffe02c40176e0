// `cmake --install` of this build tree into a temporary prefix: the layout a packager expects,
// binaries that find their libraries and the plug-in relative to themselves, and an export from there.
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kBuildDir = WRENFIELD_BUILD_DIR;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class InstallTest : public scrivel_test::MovieTest {
protected:
    // Installs the build tree into prefix. CMake's install script writes its list of installed
    // files into the build tree; it runs here from a copy that writes the list into this test's
    // folder instead, so the test writes nothing outside that folder.
    void Install(const fs::path& prefix) {
        std::ifstream in(kBuildDir + "/cmake_install.cmake");
        ASSERT_TRUE(in) << "no install script in " << kBuildDir;
        std::stringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        const std::string manifest = "file(WRITE \"" + kBuildDir + "/${CMAKE_INSTALL_MANIFEST}\"";
        const size_t at = script.find(manifest);
        ASSERT_NE(at, std::string::npos) << "the install script writes its manifest elsewhere";
        const fs::path tree = mDir / "install-script";
        fs::create_directories(tree);
        script.replace(at, manifest.size(), "file(WRITE \"" + tree.string() + "/${CMAKE_INSTALL_MANIFEST}\"");
        std::ofstream(tree / "cmake_install.cmake") << script;

        const auto r = scrivel_test::RunCommand(std::string(WRENFIELD_CMAKE) + " --install " +
                                                Quote(tree.string()) + " --prefix " + Quote(prefix.string()));
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

// Every file installed, relative to the prefix.
std::set<std::string> InstalledFiles(const fs::path& prefix) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), prefix).string());
    return files;
}

// The RUNPATH (or RPATH) an ELF file carries, as readelf shows it.
std::string RunPath(const fs::path& file) {
    const auto r = scrivel_test::RunCommand("readelf -d " + Quote(file.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* tag : {"(RUNPATH)", "(RPATH)"}) {
        const size_t at = r.out.find(tag);
        if (at == std::string::npos) continue;
        const size_t open = r.out.find('[', at), close = r.out.find(']', at);
        if (open != std::string::npos && close != std::string::npos) return r.out.substr(open + 1, close - open - 1);
    }
    return "";
}

// The command in bin, the plug-in and the maker's libraries in lib/wrenfield, and nothing else:
// no tests, no benchmarks, no build-tree paths in what the loader searches.
TEST_F(InstallTest, InstallsTheCommandThePlugInAndItsLibrariesOnly) {
    const fs::path prefix = mDir / "prefix";
    ASSERT_NO_FATAL_FAILURE(Install(prefix));
    const auto files = InstalledFiles(prefix);
    EXPECT_TRUE(files.count("bin/wrenexport")) << ::testing::PrintToString(files);
    EXPECT_TRUE(files.count("lib/wrenfield/Wrenfield.kmx")) << ::testing::PrintToString(files);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const fs::path path = prefix / file;
        if (file == "bin/wrenexport") {
            EXPECT_EQ(RunPath(path), "$ORIGIN/../lib/wrenfield");
        } else {
            const std::string name = path.filename().string();
            EXPECT_EQ(path.parent_path(), prefix / "lib" / "wrenfield");
            EXPECT_TRUE(name == "Wrenfield.kmx" || (name.rfind("lib", 0) == 0 && path.extension() == ".so"));
            EXPECT_EQ(RunPath(path), "$ORIGIN");
        }
    }
}

// The installed command finds the installed plug-in with no setting, also once the whole prefix
// has moved, and writes a movie that ffprobe reads.
TEST_F(InstallTest, ExportsFromTheInstalledTreeWhereverItLies) {
    const fs::path prefix = mDir / "prefix";
    ASSERT_NO_FATAL_FAILURE(Install(prefix));
    const fs::path moved = mDir / "moved";
    fs::rename(prefix, moved);
    const std::string movie = PathOf("x.mov");
    const auto r = scrivel_test::RunCommand("cd " + Quote(mDir.string()) + " && env -u LD_LIBRARY_PATH " +
                                            Quote((moved / "bin" / "wrenexport").string()) +
                                            " -q -s 64x64 -d 0.2 -o " + Quote(movie));
    ASSERT_EQ(r.status, 0) << r.out;
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(movie);
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "apch");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "width"), "64");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "height"), "64");
    EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "nb_frames"), "5");
}

}  // namespace
