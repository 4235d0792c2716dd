/*
 * Works on path texts alone and never asks the file system. RootLength decides how much of a path
 * is root, and FolderOf and NormalPath keep that part whole. Apart from ResolveListedName, which
 * turns '\' into '/' itself, the functions expect '/' as the separator.
 */
#include "core/sfv/PathText.h"

#include <vector>

namespace zavrik::cli {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Length of the root part: "/", "C:/", "//server/share/", or 0 for a relative path.
std::size_t RootLength(std::string_view path) {
    if (HasDrive(path)) {
        // "C:/x" has a root of 3, "C:x" only 2.
        return path.size() > 2 && path[2] == '/' ? 3 : 2;
    }
    if (path.substr(0, 2) == "//") {
        std::size_t end = path.find('/', 2);
        // The root runs through the slash after the share: in "//srv/share/x" the slashes found
        // are at 5 and 11, giving 12. Without that slash the whole path is root.
        end = end == std::string_view::npos ? path.size() : path.find('/', end + 1);
        return end == std::string_view::npos ? path.size() : end + 1;
    }
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

// Whether a listed name stands on its own rather than below its list's folder.
// Drive letters mean drives on Windows only: elsewhere "A:Side.flac" is an
// ordinary file name.
bool IsAbsoluteListedName(std::string_view path) {
#ifdef _WIN32
    return RootLength(path) > 0;
#else
    return !path.empty() && path[0] == '/';
#endif
}

} // namespace

std::string FolderOf(const std::string& absolutePath) {
    const std::size_t root = RootLength(absolutePath);
    const std::size_t slash = absolutePath.rfind('/');
    // The slash belongs to the root here and must stay: "/a.sfv" gives "/" and "C:/a.sfv" gives
    // "C:/", while "C:/x/a.sfv" gives "C:/x".
    if (slash == std::string::npos || slash < root) {
        return absolutePath.substr(0, root);
    }
    return absolutePath.substr(0, slash);
}

std::string ResolveListedName(const std::string& folder, std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Tested after the slashes are turned, so "\\server\x" counts as absolute too. "." and ".."
    // are left in the result.
    if (IsAbsoluteListedName(path) || folder.empty()) {
        return path;
    }
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool RelativeName(const std::string& folder, const std::string& path, bool caseInsensitive,
                  char separator, std::string& name) {
    // The closing '/' keeps folder "/a" from matching "/ab/c". A root folder already ends in one.
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    if (path.size() <= prefix.size()) {
        return false; // the folder itself, or shorter: no file inside it
    }
    const std::string_view head(path.data(), prefix.size());
    if (caseInsensitive ? !EqualIgnoringCase(head, prefix) : head != prefix) {
        return false;
    }
    // name is written only on success. With '\' as separator, "/a/b/c" under "/a" gives "b\c".
    name = path.substr(prefix.size());
    for (char& c : name) {
        if (c == '/') {
            c = separator;
        }
    }
    return true;
}

std::string NormalPath(std::string_view absolutePath) {
    const std::size_t root = RootLength(absolutePath);
    std::vector<std::string_view> parts;
    std::size_t pos = root;
    // A position equal to the size is still valid for find and substr and yields an empty part;
    // the next step goes past the end and stops the loop.
    while (pos <= absolutePath.size()) {
        std::size_t end = absolutePath.find('/', pos);
        if (end == std::string_view::npos) {
            end = absolutePath.size();
        }
        const std::string_view part = absolutePath.substr(pos, end - pos);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the path cannot climb above its
            // root: "/../a/./b/../c" becomes "/a/c".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out(absolutePath.substr(0, root));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out.append(parts[i]);
    }
    return out;
}

} // namespace zavrik::cli
