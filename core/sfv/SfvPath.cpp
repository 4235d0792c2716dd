#include "core/sfv/SfvPath.h"

#include <cstring>

namespace zavrik {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// "C:" alone names the drive's current folder, not its root.
bool IsDrive(const char* path, std::size_t length) {
    return length == 2 && path[1] == ':';
}

// "\\server\share" with nothing after the share.
bool IsShareRoot(const char* path, std::size_t length) {
    if (length < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) {
        return false;
    }
    int separators = 0;
    for (std::size_t i = 2; i < length; ++i) {
        separators += IsSeparator(path[i]) ? 1 : 0;
    }
    return separators == 1;
}

} // namespace

bool FolderOfPath(const char* path, char* folder, std::size_t capacity) {
    const std::size_t length = std::strlen(path);
    std::size_t k = length;
    while (k-- > 1 && !IsSeparator(path[k])) {
    }
    if (k == 0 || k >= length) {
        return false;
    }
    // A root keeps its separator: "C:\" and "\\server\share\".
    const std::size_t size = IsDrive(path, k) || IsShareRoot(path, k) ? k + 1 : k;
    if (size + 1 > capacity) {
        return false;
    }
    std::memcpy(folder, path, size);
    folder[size] = '\0';
    return true;
}

} // namespace zavrik
