// Where the movie is written while it is made. It takes the output's name only once it is
// complete, so a failed or interrupted export never leaves a broken movie at the output path
// and never costs the file that was there before.
#pragma once

#include <string>

namespace Wrenfield {

// "<output>.<process id>.unfinished", in the output's folder; empty when the output path is
// empty or not well-formed UTF-16 (it could not name one file exactly).
std::u16string UnfinishedMoviePath(const std::u16string& output);

// The file a movie written to `output` stands in: the output itself or, when it is a symbolic
// link, the file the link leads to (which need not exist yet), so that the link is kept.
std::u16string MovieTargetPath(const std::u16string& output);

// False when the output path holds something the movie may not replace: anything but a regular
// file (a folder, a device, a FIFO, a socket, a link that leads nowhere but to links), or a
// file this process cannot write.
bool MayReplaceOutput(const std::u16string& output);

// Removes the unfinished files of earlier exports to `output` whose processes no longer run.
void RemoveStaleMovieFiles(const std::u16string& output);

// Removes the file at the path, if any (a link is removed itself, never what it points to).
void RemoveMovieFile(const std::u16string& path);

// Moves the finished movie over the output path in one step. False when it cannot, and the
// finished movie is then removed; the output path is left as it was.
bool MoveFinishedMovie(const std::u16string& movie, const std::u16string& output);

}  // namespace Wrenfield
