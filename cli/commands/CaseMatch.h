// Finding a listed file whose name differs only in letter case, for lists
// written on Windows and checked on a case-sensitive file system.
#pragma once

#include <string>

namespace zavrik::cli {

// For each folder name and the file name of path below folder (path as
// ResolveListedName made it): the exact name when it exists, else the one
// name in that folder equal to it ignoring ASCII case. Returns the path found,
// or an empty string when a part is missing or matches several names.
std::string FindIgnoringCase(const std::string& folder, const std::string& path);

} // namespace zavrik::cli
