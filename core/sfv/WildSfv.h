// The reader for SFV files as they are written in the wild: names with spaces,
// several blanks or tabs before the checksum, quoted names, lower-case
// checksums, any line end, NUL padding at the end. Works on bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace zavrik::cli {

enum class LineProblem {
    None,
    NoChecksum, // the line does not end in a field of exactly 8 hexadecimal digits
    NoName,     // the checksum stands alone
    NulInName,  // the name holds a NUL byte
};

struct WildEntry {
    std::string_view name;    // without the quotes that enclosed it; for a problem line, the line
    std::string_view crcText; // 8 hexadecimal digits as listed; empty for a problem line
    std::size_t line;         // 1-based line number
    LineProblem problem;
};

using WildEntrySink = void (*)(void* context, const WildEntry& entry);

// Hands over every entry and every malformed line in file order. Comments
// (first non-blank byte ';') and blank lines are skipped. Never reads past the
// last byte; the views point into text.
void ReadWildSfv(std::span<const std::uint8_t> text, WildEntrySink sink, void* context);

template <class Receiver>
void ReadWildSfv(std::span<const std::uint8_t> text, Receiver&& receiver) {
    ReadWildSfv(
        text,
        [](void* context, const WildEntry& entry) {
            (*static_cast<std::remove_reference_t<Receiver>*>(context))(entry);
        },
        const_cast<void*>(static_cast<const void*>(&receiver)));
}

const char* LineProblemText(LineProblem problem);

} // namespace zavrik::cli
