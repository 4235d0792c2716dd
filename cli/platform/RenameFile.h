// Renaming a found file back to its listed name without ever replacing a file
// that holds that name: the check and the rename are one system call where
// the file system allows it.
#pragma once

#include <string>

namespace zavrik::cli {

// Outside: a folder on the way is a symbolic link (or junction), so the rename
// could leave the folder it is made in; error then names that folder.
enum class RenameOutcome { Renamed, NameTaken, Outside, Failed };

// error receives the system's message for Failed.
RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error);

// Renames from to to, both relative to folder with '/' between names. Each
// folder on the way is taken as it is on disk, never through a link, and the
// missing folders of to are made; those are removed again when the rename
// then fails. A ".." part is Outside.
RenameOutcome RenameBelowFolder(const std::string& folder, const std::string& from,
                                const std::string& to, std::string& error);

// What RenameBelowFolder would find on the way to to, making nothing:
// Outside for a link among the folders that exist, Renamed when none is.
RenameOutcome ProbeRenameBelowFolder(const std::string& folder, const std::string& to,
                                     std::string& error);

// Creates one folder; true also when it exists already as a folder.
bool CreateFolder(const std::string& path, std::string& error);

} // namespace zavrik::cli
