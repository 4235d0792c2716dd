/*
 * Works on full paths as plain bytes, without touching the file system, to pick the folder that
 * dropped items are named relative to, to sort out names a list cannot hold, and to order entries.
 * Folders are found by shrinking a shared prefix back to its last separator and accepting it only
 * if it still contains a drive or share root. Reasons for leaving items out are tallied one at a
 * time, and the tally is then turned into a message through FormatCountedText.
 */
#include "window/rules/DropNames.h"

#include "core/sfv/SfvFormat.h"
#include "window/rules/CountedText.h"

#include <algorithm>
#include <cstdio>

namespace zavrik {

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The part of a path up to and including its last separator.
std::string_view FolderOf(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) {
        --end;
    }
    return path.substr(0, end);
}

// The shortest folder a name can be relative to: "C:\" or "\\server\share\".
std::size_t RootLength(std::string_view folder) {
    if (folder.size() >= 3 && folder[1] == ':' && IsSeparator(folder[2])) {
        return 3;
    }
    // For "\\server\share\x\" the second separator after the leading pair is at index 14, so the
    // root is 15 bytes long; "\\server\" has only one and gives no root.
    if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
        int separators = 0;
        for (std::size_t i = 2; i < folder.size(); ++i) {
            if (IsSeparator(folder[i]) && ++separators == 2) {
                return i + 1;
            }
        }
    }
    return std::string_view::npos; // no root this program can make current
}

// Bytes are compared as unsigned, so those above 127 sort after ASCII whether or not char is
// signed; when one text is a prefix of the other, the shorter comes first.
int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(FoldCase(a[i]));
        const auto y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::size_t CommonFolderLength(std::span<const std::string_view> paths) {
    if (paths.empty()) {
        return 0;
    }
    std::string_view common = FolderOf(paths[0]);
    for (std::string_view path : paths.subspan(1)) {
        const std::string_view folder = FolderOf(path);
        std::size_t same = 0;
        while (same < common.size() && same < folder.size() &&
               FoldCase(common[same]) == FoldCase(folder[same])) {
            ++same;
        }
        // Matching bytes may stop inside a folder name: "C:\ab\" and "C:\ac\" agree on "C:\a",
        // which is cut back to "C:\".
        common = FolderOf(common.substr(0, same));
    }
    const std::size_t root = RootLength(common);
    return root != std::string_view::npos && common.size() >= root ? common.size() : 0;
}

std::size_t DropFolderLength(std::span<const std::string_view> paths) {
    if (paths.empty()) {
        return 0;
    }
    const std::size_t all = CommonFolderLength(paths);
    if (all != 0) {
        return all;
    }
    // Other drives or shares among them: the folder of those on the first one's.
    const std::string_view first = FolderOf(paths[0]);
    const std::size_t root = RootLength(first);
    if (root == std::string_view::npos) {
        return 0;
    }
    std::size_t length = first.size();
    for (std::string_view path : paths.subspan(1)) {
        const std::string_view both[2] = {paths[0], path};
        const std::size_t common = CommonFolderLength(both);
        // A path on another drive or share gives 0 and is passed over. Each accepted length is a
        // prefix of the first item's folder, so the smallest one holds all accepted items: for
        // C:\a\b\x, D:\y and C:\a\z the length goes from 7 to 5, "C:\a\".
        if (common >= root && common < length) {
            length = common;
        }
    }
    return length;
}

// The folder's trailing separator keeps the prefix match on a name boundary, so "C:\ab" is not
// inside "C:\a\". The folder's own path is not inside it either, since path must be longer.
bool IsInFolder(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.size() > folder.size() &&
           CompareFolded(path.substr(0, folder.size()), folder) == 0;
}

LeftOutReason WhyLeftOut(std::string_view relativeName, std::size_t fullPathLength) {
    // Tested before the lengths, so a name that is both unwritable and too long is counted once,
    // under the code page.
    if (relativeName.find('?') != std::string_view::npos) {
        return LeftOutReason::NotInCodePage;
    }
    if (relativeName.size() > kSfvMaxNameBytes || fullPathLength > kMaxFullPathBytes) {
        return LeftOutReason::TooLong;
    }
    return LeftOutReason::None;
}

void LeftOutCounts::Count(LeftOutReason reason) {
    if (reason == LeftOutReason::TooLong) {
        ++tooLong;
    } else if (reason == LeftOutReason::NotInCodePage) {
        ++notInCodePage;
    } else if (reason == LeftOutReason::OtherDrive) {
        ++otherDrive;
    } else if (reason == LeftOutReason::Link) {
        ++links;
    }
}

std::size_t FormatLeftOutText(char* out, std::size_t capacity, LeftOutCounts counts,
                              const char* what) {
    char headline[100];
    // The fixed words take 28 of the 99 usable bytes, so a what of more than 71 bytes loses the
    // end of the headline.
    std::snprintf(headline, sizeof headline, " %s were left out of the list:", what);
    return FormatCountedText(
        out, capacity, headline,
        {{counts.tooLong, "with a name longer than the 255 bytes a list entry holds"},
         {counts.notInCodePage, "with a name that this system's code page cannot write"},
         {counts.otherDrive, "with a path on another drive or share than the first"},
         {counts.links, "with a folder link or junction, which is not followed"}});
}

bool ListedBefore(std::string_view a, std::string_view b) {
    const int folded = CompareFolded(a, b);
    if (folded != 0) {
        return folded < 0;
    }
    // Names that differ only in case still get a fixed order, "README" before "readme", and
    // identical names compare false both ways, as a sort's comparison must.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace zavrik
