// The system calls a rename without replacing is made of, as a table, so a
// test can stand in for a file system that lacks one of them.
#pragma once

#include "cli/platform/RenameFile.h"

#include <string>

namespace zavrik::cli {

// Each returns 0 or -1 with errno set, as the system call does.
struct RenameCalls {
    int (*renameNoReplace)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*link)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*unlink)(int folder, const char* name);
};

const RenameCalls& SystemRenameCalls();

// Renames from (in fromFolder) to to (in toFolder), folders as open
// descriptors or AT_FDCWD: an atomic no-replace rename, else a hard link and
// the removal of the old name; where the file system has neither, refuses.
RenameOutcome RenameAtWithoutReplacing(const RenameCalls& calls, int fromFolder,
                                       const std::string& from, int toFolder, const std::string& to,
                                       std::string& error);

} // namespace zavrik::cli
