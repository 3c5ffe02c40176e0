// Path utilities. Paths are UTF-16; both '/' and '\' separate parts, and a leading
// "X:" is a drive.
#pragma once

#include <string>

namespace BRX::PathUtils {

// Collapses repeated separators and "." parts; ".." is kept, since it may pass a link.
std::u16string ToNormalizedPath(const std::u16string& path);
// "X:" for a path on a drive, else empty.
std::u16string GetDrivePart(const std::u16string& path);
// Everything up to and including the last separator; empty when there is none.
std::u16string GetFullDirectoryPart(const std::u16string& path);

}  // namespace BRX::PathUtils
