#include "MovieFile.h"

#include "qelcore/String.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace Wrenfield {

namespace {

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

bool MayReplaceOutput(const std::u16string& output) {
    const std::string path = qelcore::string::UTF16ToStd8String(output);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // nothing there yet
    if (S_ISDIR(st.st_mode)) return false;
    return ::access(path.c_str(), W_OK) == 0;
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
