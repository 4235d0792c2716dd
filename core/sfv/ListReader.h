// The entries of one SFV list, read with the wild reader or, for --classic,
// with the window's own reader; both give the same entry records.
#pragma once

#include "core/sfv/WildSfv.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zavrik::cli {

struct ListEntry {
    std::string_view name;   // as listed (for a problem line, the line's text)
    std::string_view listed; // the listed checksum text; empty for a problem line
    std::size_t line = 0;
    LineProblem problem = LineProblem::None;
};

enum class ListVerdict { Read, Refused, Binary };

// Refused: the window's reader refused the text (--classic only).
// Binary: the text holds NUL bytes inside it and not one well-formed entry, so
// it is some other kind of file given by mistake.
ListVerdict ReadListEntries(std::span<const std::uint8_t> text, bool classic,
                            std::vector<ListEntry>& entries);

} // namespace zavrik::cli
