// Files under an SFV file's folder that no entry names ("extra" files), and
// lost entries found again among them under another name: by size where the
// list's summary lines give one, then by CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli {

struct FoundFile {
    std::string name; // relative to the scanned folder, '/' between folders
    std::uint64_t size = 0;
    bool listedElsewhere = false; // another SFV file beside the list names it
};

// A listed name in the form the scan gives: '/' for '\', no empty or "."
// parts ("./a//b\c" -> "a/b/c"). ".." parts stay, so they never match a file
// under the folder.
std::string NormalizeListedName(std::string_view name);

// "name.sfv" in any letter case.
bool IsSfvFileName(std::string_view name);

// Upper-cases ASCII letters: for comparing names on a file system that ignores
// case only in ASCII (the Windows side folds the rest itself).
std::string FoldAsciiCase(std::string_view name);

// The files no entry claims, in the scan's order. claimed holds the names
// (relative to the folder) of the files the entries were checked against;
// fold, when given, maps names to the form in which the file system compares
// them. SFV files are never extra.
std::vector<FoundFile> FindExtraFiles(std::span<const FoundFile> found,
                                      std::span<const std::string> claimed,
                                      std::string (*fold)(std::string_view) = nullptr);

struct LostEntry {
    std::uint32_t crc = 0;
    std::optional<std::uint64_t> size; // from the list's summary lines, when they name it
};

// Which extra files can be one of the lost entries by their size, and so need
// a CRC-32: those whose size equals an entry's listed size, and all of them
// when some lost entry has no listed size. An empty file, or one that another
// list names, is never a lost entry's: it cannot tell one from another, or it
// is that list's own.
std::vector<bool> ExtrasWorthChecksumming(std::span<const LostEntry> lost,
                                          std::span<const FoundFile> extras);

struct RenameMatch {
    std::vector<std::size_t> extras; // the extra files with this entry's size and CRC
    bool renamable = false;          // exactly one, and it matches no other lost entry
};

// One match per lost entry; crcs holds each extra file's CRC-32 where it was
// computed (the others cannot match).
std::vector<RenameMatch> MatchLostEntries(std::span<const LostEntry> lost,
                                          std::span<const FoundFile> extras,
                                          std::span<const std::optional<std::uint32_t>> crcs);

} // namespace zavrik::cli
