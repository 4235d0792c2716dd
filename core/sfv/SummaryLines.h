// The summary comment lines an SFV maker writes before the entries, one per
// file: ";", the size, the time and date, and the name, as in
// ";        10240  4:05:09 PM 6/14/2003 sub/file.bin". They give the sizes the
// search for renamed files compares, and tell an update whether to add them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zavrik::cli {

struct SummaryLine {
    std::string_view name;
    std::uint64_t size = 0;
};

// One line without its line end; nothing when it is not a summary line (the
// header's comments, free text). Time and date may take any common form:
// "4:05:09 PM", "16:05:09", "16:05.09"; "6/14/2003", "2003-06-14", "14.06.2003".
std::optional<SummaryLine> ParseSummaryLine(std::string_view line);

// Every summary line of a list's text, in file order.
std::vector<SummaryLine> FindSummaryLines(std::string_view text);

} // namespace zavrik::cli
