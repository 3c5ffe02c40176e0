/*
 * Judges what already stands at a movie's output path and follows symbolic links to the file a
 * movie would replace, reading the file system without changing it.
 */
#include "OutputPath.h"

#include <sys/stat.h>

#include <cerrno>

namespace hostsim {

namespace fs = std::filesystem;

std::string OutputKindProblem(const fs::path& output) {
    struct stat st {};
    // stat follows links, so a link to a folder is judged as a folder; a failure other than a link
    // loop, such as a missing file, gives an empty answer.
    if (::stat(output.c_str(), &st) != 0)
        return errno == ELOOP ? "is a loop of symbolic links, not a movie file" : std::string();
    const auto kind = [&]() -> const char* {
        switch (st.st_mode & S_IFMT) {
        case S_IFREG: return nullptr;
        case S_IFDIR: return "a folder";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFIFO: return "a FIFO";
        case S_IFSOCK: return "a socket";
        default: return "not a file";
        }
    }();
    if (!kind) return {};
    return std::string("is ") + kind + ", not a regular file (a movie is written only to a file, which it replaces)";
}

fs::path MovieTargetOf(const fs::path& output) {
    fs::path path = output;
    std::error_code error;
    // The hop limit makes a loop of links end.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        // A relative link counts from its own folder: /a/link holding b/m gives /a/b/m.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace hostsim
