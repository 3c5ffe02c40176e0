/*
 * Works out where a movie is written, clears leftovers and puts the finished file in place,
 * turning UTF-16 paths into UTF-8 for the POSIX calls. The working name is the output path plus a
 * suffix, so both lie in one folder and a rename can replace the output in one step. Renaming over
 * a symbolic link would replace the link itself, so links have to be resolved before the working
 * name is made. The cleanup parses that same name pattern, so the two must change together.
 */
#include "Export/MovieFile.h"

#include "qelcore/String.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

namespace Wrenfield {

namespace {

// A high surrogate must be followed at once by a low one, and a low one may not stand alone: D83D
// DE00 passes, D83D by itself fails. Empty text passes, so callers test for it separately.
bool IsWellFormedUTF16(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::u16string UnfinishedMoviePath(const std::u16string& output) {
    if (output.empty() || !IsWellFormedUTF16(output)) return {};
    const std::string pid = std::to_string(getpid());
    return output + u"." + std::u16string(pid.begin(), pid.end()) + u".unfinished";
}

std::u16string MovieTargetPath(const std::u16string& output) {
    if (output.empty() || !IsWellFormedUTF16(output)) return output;
    std::string path = qelcore::string::UTF16ToStd8String(output);
    // As many links as the system itself follows; a longer chain is left as it is (and refused).
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return qelcore::string::Std8ToUTF16String(path);
        // For a link, st_size is the length of its target, with 4096 used when none is reported.
        // The extra byte reveals truncation: a result that fills the buffer may be cut off, and
        // the loop gives up.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size()) break;
        target.resize(size_t(length));
        // A relative link leads from the folder that holds it.
        const size_t slash = path.rfind('/');
        // A link /a/m.mov to ../b/x.mov becomes /a/../b/x.mov; the next lstat resolves the dots.
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return output;
}

bool MayReplaceOutput(const std::u16string& output) {
    const std::string path = qelcore::string::UTF16ToStd8String(output);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;  // nothing there yet
    if (!S_ISREG(st.st_mode)) return false;
    // A rename needs write permission on the folder, not on the file it replaces, so a read-only
    // movie is protected only by this test.
    return ::access(path.c_str(), W_OK) == 0;
}

void RemoveStaleMovieFiles(const std::u16string& output) {
    if (output.empty() || !IsWellFormedUTF16(output)) return;
    const std::string path = qelcore::string::UTF16ToStd8String(output);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    constexpr std::string_view kSuffix = ".unfinished";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The name must be longer than prefix and suffix together, which leaves at least one
        // character for the process id.
        if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) || !name.ends_with(kSuffix))
            continue;
        const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // Only text that std::to_string could have written for a process id counts: all digits,
        // above zero, no leading zero. Zero and negative values would make kill address process
        // groups. Signal 0 below sends nothing and only probes; a failure other than ESRCH, such
        // as EPERM, means that the process exists.
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0 || digits.front() == '0') continue;
        // Only a process that is gone leaves its file for good; a live one is still writing it.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

void RemoveMovieFile(const std::u16string& path) {
    if (path.empty()) return;
    ::unlink(qelcore::string::UTF16ToStd8String(path).c_str());
}

bool MoveFinishedMovie(const std::u16string& movie, const std::u16string& output) {
    if (movie.empty() || output.empty() || !IsWellFormedUTF16(output)) {
        RemoveMovieFile(movie);
        return false;
    }
    const std::string from = qelcore::string::UTF16ToStd8String(movie);
    const std::string to = qelcore::string::UTF16ToStd8String(output);
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    ::unlink(from.c_str());
    return false;
}

}  // namespace Wrenfield
