/*
 * Splits and tidies paths purely as text, without asking the file system, and takes both slash
 * kinds as separators.
 */
#include "BRXFoundation/PathUtils.h"

namespace BRX::PathUtils {

namespace {
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
}  // namespace

std::u16string ToNormalizedPath(const std::u16string& path) {
    // A "\\?\" or "//" prefix is kept as it stands.
    size_t start = 0;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // Copying stops before the separator that follows the prefix name, so "\\server\\share"
        // keeps "\\server" and the loop below handles the rest.
        start = 2;
        while (start < path.size() && !IsSeparator(path[start])) ++start;
    }
    std::u16string out = path.substr(0, start);
    size_t i = start;
    while (i < path.size()) {
        if (IsSeparator(path[i])) {
            // The first separator of a run stands for the whole run: "a\/.//b" becomes "a\b". A
            // ".." part stays, as its first dot is not followed by a separator.
            const char16_t sep = path[i];
            while (i < path.size() && IsSeparator(path[i])) ++i;
            // A "." part between separators goes.
            while (i < path.size() && path[i] == u'.' && (i + 1 == path.size() || IsSeparator(path[i + 1]))) {
                ++i;
                while (i < path.size() && IsSeparator(path[i])) ++i;
            }
            out.push_back(sep);
            continue;
        }
        out.push_back(path[i++]);
    }
    return out;
}

std::u16string GetDrivePart(const std::u16string& path) {
    if (path.size() >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
        return path.substr(0, 2);
    return {};
}

std::u16string GetFullDirectoryPart(const std::u16string& path) {
    const size_t last = path.find_last_of(u"/\\");
    // The trailing separator is kept, so a file name can be appended directly.
    return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

}  // namespace BRX::PathUtils
