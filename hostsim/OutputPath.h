// What stands at a movie's output path, as the command sees it before the export.
#pragma once

#include <filesystem>
#include <string>

namespace hostsim {

// Why the movie may not be written at `output`: something there that is not a regular file (a
// link counts as what it leads to); empty when there is nothing or a regular file.
std::string OutputKindProblem(const std::filesystem::path& output);

// The file the movie takes the place of: the output, or the file its chain of symbolic links
// leads to (which need not exist yet). The plug-in writes its unfinished file beside that one.
std::filesystem::path MovieTargetOf(const std::filesystem::path& output);

}  // namespace hostsim
