/*
 * Builds the new text of a list when entries are added, keeping the existing lines byte for byte
 * and following their line ending. New lines go after the old text, all summary lines before all
 * entry lines, and zero bytes at the end of the old text stay at the end.
 */
#include "cli/commands/ListUpdate.h"
#include "core/sfv/SummaryLines.h"
#include "core/sfv/SfvFormat.h"

#include <vector>

namespace zavrik::cli {
namespace {

// The formatters end each line with CR LF; a list with other line ends gets
// its own.
void AppendLine(std::string& out, std::string_view crlfLine, std::string_view lineEnd) {
    if (crlfLine.ends_with("\r\n"))
        crlfLine.remove_suffix(2);
    out += crlfLine;
    out += lineEnd;
}

std::vector<char> LineBuffer(const NewListEntry& entry) {
    // Room for the name, the fixed columns and time and date texts of any length.
    return std::vector<char>(entry.name.size() + entry.entryName.size() + entry.timeText.size() +
                             entry.dateText.size() + 64);
}

} // namespace

// The first line break decides for the whole list. A text without one gets CR LF, and so does one
// whose first break is CR CR LF; a CR followed by anything else counts as a line end by itself.
std::string_view ListLineEnd(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return "\r\n";
    if (text[end] == '\n')
        return "\n";
    if (end + 1 < text.size() && text[end + 1] == '\n')
        return "\r\n";
    if (text.substr(end).starts_with("\r\r\n"))
        return "\r\n";
    return "\r";
}

bool ListWantsSummary(std::string_view text, std::size_t entryCount) {
    return entryCount == 0 || !FindSummaryLines(text).empty();
}

// The zero bytes are split off first, or the new lines would land behind them. An unfinished last
// line is closed before anything is added, so that the first new line does not run into it.
std::string ComposeUpdatedList(std::string_view existing, std::span<const NewListEntry> added,
                               bool withSummary) {
    std::string_view body = existing;
    while (!body.empty() && body.back() == '\0')
        body.remove_suffix(1);
    const std::string_view padding = existing.substr(body.size());
    const std::string_view lineEnd = ListLineEnd(body);

    std::string out(body);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r')
        out += lineEnd;
    if (withSummary)
        for (const NewListEntry& entry : added) {
            std::vector<char> line = LineBuffer(entry);
            const std::size_t length = FormatSummaryLine(
                line.data(), line.size(), entry.size, entry.timeText, entry.dateText, entry.name);
            AppendLine(out, std::string_view(line.data(), length), lineEnd);
        }
    for (const NewListEntry& entry : added) {
        std::vector<char> line = LineBuffer(entry);
        // The entry line may carry a different name from the summary line, which uses name in any
        // case.
        const std::string_view name = entry.entryName.empty() ? entry.name : entry.entryName;
        const std::size_t length = FormatEntryLine(line.data(), line.size(), name, entry.crc);
        AppendLine(out, std::string_view(line.data(), length), lineEnd);
    }
    out += padding;
    return out;
}

} // namespace zavrik::cli
