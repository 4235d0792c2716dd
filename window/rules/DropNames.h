// The rules for files dropped on the window, on paths as bytes: the folder
// that holds every dropped item, which names a list entry cannot hold, the
// text that says how many were left out, and the order of a folder's entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zavrik {

// The length of the folder that holds every one of these full paths, its
// last backslash included ("C:\a\" for C:\a\x.txt and C:\a\b\y.txt; "C:\"
// for items at a drive's root), compared without regard to ASCII case. 0 when
// they share no folder: other drives or network shares, or no paths.
std::size_t CommonFolderLength(std::span<const std::string_view> paths);

// The folder names are made relative to: the one that holds every item on
// the first item's drive or share. Items elsewhere are left out (OtherDrive).
std::size_t DropFolderLength(std::span<const std::string_view> paths);

// The longest full path the program's file calls take (MAX_PATH less its terminator).
inline constexpr std::size_t kMaxFullPathBytes = 259;

// Link: a folder link or junction, which a walk never enters (one back up
// the tree would list the same files over and over).
enum class LeftOutReason { None, TooLong, NotInCodePage, OtherDrive, Link };

// Whether path lies inside folder (its backslash included), without regard to ASCII case.
bool IsInFolder(std::string_view path, std::string_view folder);

// Why a file cannot be listed by its name relative to the drop's folder: a
// name longer than a list entry's 255 bytes, or a full path longer than the
// file calls take; or a name the code page cannot write, which reaches the
// list with '?' where the characters were (no file name holds one).
LeftOutReason WhyLeftOut(std::string_view relativeName, std::size_t fullPathLength);

struct LeftOutCounts {
    std::uint32_t tooLong = 0;
    std::uint32_t notInCodePage = 0;
    std::uint32_t otherDrive = 0;
    std::uint32_t links = 0;
    std::uint32_t Total() const { return tooLong + notInCodePage + otherDrive + links; }
    void Count(LeftOutReason reason);
};

// The box text that says how many were left out and why, one line per
// reason; returns its length, 0 when nothing was left out or it does not fit.
// what names them in the headline.
std::size_t FormatLeftOutText(char* out, std::size_t capacity, LeftOutCounts counts,
                              const char* what = "dropped file(s) or folder(s)");

// The order in which a folder's entries are listed: without regard to ASCII
// case, then by bytes, so the list reads the same on every file system.
bool ListedBefore(std::string_view a, std::string_view b);

} // namespace zavrik
