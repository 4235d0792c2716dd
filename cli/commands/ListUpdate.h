// Appending entries to an SFV file that exists: every byte already there is
// kept as it is, and the new files follow as summary lines and entry lines in
// the maker's format, with the list's own line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zavrik::cli {

struct NewListEntry {
    std::string name; // as it goes into the list's summary line
    std::uint64_t size = 0;
    std::string timeText; // of the file's creation (or last-write) time, UTC
    std::string dateText;
    std::uint32_t crc = 0;
    std::string entryName = {}; // as the entry line spells it (quoted); empty: as name
};

// The line end the list uses: that of its first line, CR LF when it has none.
std::string_view ListLineEnd(std::string_view text);

// New files get summary lines unless the list holds entries but no summary
// line (it was made without them).
bool ListWantsSummary(std::string_view text, std::size_t entryCount);

// The list's text with the new entries after it: their summary lines (when
// withSummary), then their entry lines. A last line without a line end gets
// one first; NUL bytes that pad the end of the file stay at its end.
std::string ComposeUpdatedList(std::string_view existing, std::span<const NewListEntry> added,
                               bool withSummary);

} // namespace zavrik::cli
