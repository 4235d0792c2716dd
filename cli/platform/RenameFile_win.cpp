/*
 * Renames a file on Windows without replacing one that holds the new name, and makes or checks the
 * folders leading to it. WalkFolders examines a relative path one folder at a time by its
 * attributes; when both the source and the target pass, the joined paths go to MoveFileExW.
 * Folders made for the target are collected in a list and removed if a later step fails. A probe
 * runs the same walk without that list, so it changes nothing on disk.
 */
#include "cli/platform/Platform_win.h"
#include "cli/platform/RenameFile.h"

#include <windows.h>

#include <vector>

namespace zavrik::cli {
namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// For a taken name error is left untouched; the outcome alone tells the caller.
RenameOutcome Fail(DWORD cause, std::string& error) {
    if (cause == ERROR_ALREADY_EXISTS || cause == ERROR_FILE_EXISTS) {
        return RenameOutcome::NameTaken;
    }
    error = SystemErrorText(cause);
    return RenameOutcome::Failed;
}

// Each folder of path below base as it is on disk: a junction or symbolic
// link on the way refuses the walk, since it may lead anywhere. Makes the
// missing folders when made is given, recording them deepest last; a probe
// stops at the first missing folder, since the rest would be made.
RenameOutcome WalkFolders(const std::string& base, const std::string& path,
                          std::vector<std::wstring>* made, std::string& error, bool probe = false) {
    std::string walked;
    std::size_t at = 0;
    for (std::size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
        const std::string part = path.substr(at, slash - at);
        if (part.empty() || part == ".") {
            continue;
        }
        // Has no trailing slash until the folder has passed, so messages name the folder itself.
        // For "a//b/f.txt" the checks are on "a" and "a/b"; the last name is left to the caller.
        walked += part;
        if (part == "..") {
            error = walked;
            return RenameOutcome::Outside;
        }
        const std::wstring wide = WidePath(JoinPath(base, walked));
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && probe) {
            return RenameOutcome::Renamed;
        }
        if (attributes == INVALID_FILE_ATTRIBUTES && made != nullptr) {
            if (CreateDirectoryW(wide.c_str(), nullptr)) {
                made->push_back(wide);
            } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
                return Fail(GetLastError(), error);
            }
            // Read again so that whatever now holds the name goes through the same link and folder
            // tests as one found at first.
            attributes = GetFileAttributesW(wide.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = walked + ": " + SystemErrorText(GetLastError());
            return RenameOutcome::Failed;
        }
        // Must come before the folder test, since a junction carries the directory attribute as
        // well and would pass it.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            error = walked;
            return RenameOutcome::Outside;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // No call has failed here, so the system's wording is fetched for a fixed error code.
            error = walked + ": " + SystemErrorText(ERROR_DIRECTORY);
            return RenameOutcome::Failed;
        }
        walked += "/";
    }
    // The last name is not followed by a slash and so never enters the loop; ".." is refused here
    // too.
    if (path.substr(at) == "..") {
        error = walked + "..";
        return RenameOutcome::Outside;
    }
    return RenameOutcome::Renamed;
}

} // namespace

// The flags are 0, so a move to another volume fails as well, because copying would have to be
// allowed explicitly.
RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0)) {
        return RenameOutcome::Renamed;
    }
    return Fail(GetLastError(), error);
}

RenameOutcome RenameBelowFolder(const std::string& folder, const std::string& from,
                                const std::string& to, std::string& error) {
    // No list is passed for the source: a missing folder there is an error, found before any
    // target folder is made.
    RenameOutcome outcome = WalkFolders(folder, from, nullptr, error);
    if (outcome != RenameOutcome::Renamed) {
        return outcome;
    }
    std::vector<std::wstring> made;
    outcome = WalkFolders(folder, to, &made, error);
    if (outcome == RenameOutcome::Renamed) {
        outcome = RenameWithoutReplacing(JoinPath(folder, from), JoinPath(folder, to), error);
    }
    if (outcome != RenameOutcome::Renamed) {
        // Deepest first, since RemoveDirectoryW takes only empty folders; one that has gained
        // other contents stays.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            RemoveDirectoryW(it->c_str());
        }
    }
    return outcome;
}

RenameOutcome ProbeRenameBelowFolder(const std::string& folder, const std::string& to,
                                     std::string& error) {
    return WalkFolders(folder, to, nullptr, error, true);
}

bool CreateFolder(const std::string& path, std::string& error) {
    const std::wstring wide = WidePath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return true;
    }
    // Taken before GetFileAttributesW, which may overwrite the last error. If the name belongs to
    // a file, this is the error reported.
    const DWORD cause = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (cause == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return true;
    }
    error = SystemErrorText(cause);
    return false;
}

} // namespace zavrik::cli
