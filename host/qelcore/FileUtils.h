// File-name helpers.
#pragma once

#include <string>

namespace qelcore::utility::FileUtils {

// Ends the text with a separator: '\' for a drive ("C:") or a text that already uses '\',
// otherwise '/'. A text that ends in a separator is returned as it is.
std::u16string AddTrailingSlash(const std::u16string& path);

}  // namespace qelcore::utility::FileUtils
