#include "cli/platform/RenameFile.h"
#include "cli/platform/Platform_win.h"

#include <windows.h>

namespace zavrik::cli {

RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0))
        return RenameOutcome::Renamed;
    const DWORD cause = GetLastError();
    if (cause == ERROR_ALREADY_EXISTS || cause == ERROR_FILE_EXISTS)
        return RenameOutcome::NameTaken;
    error = SystemErrorText(cause);
    return RenameOutcome::Failed;
}

bool CreateFolder(const std::string& path, std::string& error) {
    const std::wstring wide = WidePath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr))
        return true;
    const DWORD cause = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (cause == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    error = SystemErrorText(cause);
    return false;
}

} // namespace zavrik::cli
