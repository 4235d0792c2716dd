// The make: gather the files (folders walked in sorted order), checksum them
// on the pool, and write the SFV file in the window's format through a
// temporary file.
#pragma once

#include "cli/run/CliRun.h"
#include "cli/platform/Platform.h"

#include <string>
#include <vector>

namespace zavrik::cli {

struct MakeItem {
    std::string path; // absolute
    std::string name; // as written: relative to the output's folder
    FileStatus status;
};

// The files to list, in the order they are written; false with a message
// naming the path when one cannot be listed (outside the output's folder,
// missing, not a file or folder).
bool GatherMakeItems(const std::vector<std::string>& paths, const std::string& outputPath,
                     char separator, std::vector<MakeItem>& items, std::string& message,
                     std::vector<std::string>& notes);

} // namespace zavrik::cli
