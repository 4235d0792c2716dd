// The folder of an SFV file's path, which a check makes current so that the
// listed names resolve against it.
#pragma once

#include <cstddef>

namespace zavrik {

// Writes the folder of path into folder: the text before its last backslash
// or slash. A folder that is a drive ("C:") or a network share
// ("\\server\share") keeps its separator, so it names the root itself and
// not that drive's current folder. False, with folder untouched, when the
// path names no folder: a bare name, a separator only at its first
// character, or a folder that does not fit.
bool FolderOfPath(const char* path, char* folder, std::size_t capacity);

} // namespace zavrik
