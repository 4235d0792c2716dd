// The make: gather the files (folders walked in sorted order), checksum them
// on the pool, and write the SFV file in the window's format through a
// temporary file.
#pragma once

#include "cli/run/CliRun.h"
#include "cli/platform/Platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli {

struct MakeItem {
    std::string path; // absolute
    std::string name; // relative to the output's folder, in the list's bytes
    FileStatus status;
    // The name as an entry line spells it (quoted where it must be); empty when
    // no line reads back as this file, so the file cannot be listed.
    std::string listedAs;
};

// How an entry line spells name so that the list's reader gives exactly name
// back: as it is, or in double quotes, which keep blanks at its ends, a
// leading ';' and quotes of its own; empty when neither does (a line end).
std::string EntryNameText(std::string_view name);

// The files to list, in the order they are written; false with a message
// naming the path when one cannot be listed (outside the output's folder,
// missing, not a file or folder).
bool GatherMakeItems(const std::vector<std::string>& paths, const std::string& outputPath,
                     char separator, std::vector<MakeItem>& items, std::string& message,
                     std::vector<std::string>& notes);
// The same, leaving out ownTemp: the temporary file this run writes the list to.
bool GatherMakeItems(const std::vector<std::string>& paths, const std::string& outputPath,
                     const std::string& ownTemp, char separator, std::vector<MakeItem>& items,
                     std::string& message, std::vector<std::string>& notes);

// Says on stderr which items cannot be listed and drops them; true when any was.
bool LeaveOutUnlistable(Console& console, std::vector<MakeItem>& items);

} // namespace zavrik::cli
