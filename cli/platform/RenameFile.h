// Renaming a found file back to its listed name without ever replacing a file
// that holds that name: the check and the rename are one system call where
// the file system allows it.
#pragma once

#include <string>

namespace zavrik::cli {

enum class RenameOutcome { Renamed, NameTaken, Failed };

// error receives the system's message for Failed.
RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error);

// Creates one folder; true also when it exists already as a folder.
bool CreateFolder(const std::string& path, std::string& error);

} // namespace zavrik::cli
