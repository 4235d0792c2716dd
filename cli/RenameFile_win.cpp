/*
 * Renames files and creates folders through the wide Windows API, turning failures into an outcome
 * or a false result with a readable message.
 */
#include "cli/RenameFile.h"
#include "cli/WidenPath_win.h"

#include <windows.h>

namespace zavrik::cli {
namespace {

std::string SystemMessage(DWORD error) {
    char text[256];
    // Inserts are ignored because no arguments are passed for them. A message too long for the
    // buffer gives length 0 and so falls back to the error number.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        --length;
    if (length == 0)
        return "system error " + std::to_string(error);
    return std::string(text, length);
}

} // namespace

RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW(WidenPath(from).c_str(), WidenPath(to).c_str(), 0))
        return RenameOutcome::Renamed;
    const DWORD cause = GetLastError();
    // A taken name is an expected outcome, so error is left untouched.
    if (cause == ERROR_ALREADY_EXISTS || cause == ERROR_FILE_EXISTS)
        return RenameOutcome::NameTaken;
    error = SystemMessage(cause);
    return RenameOutcome::Failed;
}

bool CreateFolder(const std::string& path, std::string& error) {
    const std::wstring wide = WidenPath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr))
        return true;
    // Saved first, because GetFileAttributesW can replace the last error.
    const DWORD cause = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A plain file of that name gives the same error code, so only the directory attribute turns
    // it into success.
    if (cause == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    error = SystemMessage(cause);
    return false;
}

} // namespace zavrik::cli
