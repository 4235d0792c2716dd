/*
 * Turns the entry table into one record per list for a results file, and settles the path that
 * file is saved under. Whether a status counts as a check result is decided by one lookup, used
 * both for building the records and for the completeness test, so the two agree. Entries and
 * malformed lines come from separate places, so they are gathered per list with their line numbers
 * and then sorted together.
 */
#include "window/rules/SavedResults.h"

#include <algorithm>

namespace zavrik {

namespace {

// Only path is folded to lower case, and only A to Z, so extension must be passed in lower case:
// "A.CSV" matches ".csv".
bool EndsWithExtension(std::wstring_view path, std::wstring_view extension) {
    const std::size_t nameAt = path.find_last_of(L"\\/");
    const std::wstring_view name =
        nameAt == std::wstring_view::npos ? path : path.substr(nameAt + 1);
    if (name.size() <= extension.size()) {
        return false; // ".csv" alone is a name without an extension
    }
    const std::wstring_view end = name.substr(name.size() - extension.size());
    return std::equal(end.begin(), end.end(), extension.begin(), [](wchar_t a, wchar_t b) {
        return (a >= L'A' && a <= L'Z' ? a - L'A' + L'a' : a) == b;
    });
}

// Empty when the report has no status for this one's word; callers take that as no result.
std::optional<report::EntryStatus> CheckStatusOf(EntryStatus status) {
    return report::StatusOfListWord(StatusWord(status));
}

struct Placed {
    std::size_t line;
    report::EntryRecord record;
};

} // namespace

// Only the part after the last slash decides: "out.txt" with Csv chosen becomes "out.txt.csv", and
// a folder named "old.json" settles nothing.
ResultsFormat SettleResultsPath(std::wstring& path, ResultsFormat chosen, bool& added) {
    added = false;
    if (EndsWithExtension(path, L".csv")) {
        return ResultsFormat::Csv;
    }
    if (EndsWithExtension(path, L".json")) {
        return ResultsFormat::Json;
    }
    path += chosen == ResultsFormat::Csv ? L".csv" : L".json";
    added = true;
    return chosen;
}

std::vector<report::ListRecord> CheckRecords(const EntryTable& entries, ErrorTextOf errorText) {
    std::vector<std::vector<Placed>> placed(static_cast<std::size_t>(entries.ListCount()));
    for (int i = 0; i < entries.Count(); ++i) {
        const std::uint16_t list = entries.List(i);
        const std::optional<report::EntryStatus> status = CheckStatusOf(entries.Status(i));
        // The bound test also keeps the index into placed valid for an entry that belongs to no
        // list.
        if (list >= placed.size() || !status) {
            continue;
        }
        report::EntryRecord record;
        record.status = *status;
        record.name = entries.ListedName(i);
        record.listed = entries.Listed(i);
        record.line = entries.Line(i);
        if (*status == report::EntryStatus::Lost) {
            // Error 0 gives an empty text without calling errorText.
            record.error = entries.Error(i) != 0 ? errorText(entries.Error(i)) : std::string();
        } else {
            record.actual = entries.Actual(i);
        }
        // Braces evaluate left to right, so the line is read before the record is moved from.
        placed[list].push_back({record.line, std::move(record)});
    }
    std::vector<report::ListRecord> lists;
    for (std::size_t list = 0; list < placed.size(); ++list) {
        const ListSource& source = entries.Source(static_cast<std::uint16_t>(list));
        for (const MalformedLine& line : source.malformed) {
            report::EntryRecord record;
            record.status = report::EntryStatus::Malformed;
            record.name = line.text;
            record.line = line.line;
            record.problem = line.problem;
            placed[list].push_back({line.line, std::move(record)});
        }
        // Stable, so on an equal line number table entries stay in table order, ahead of the
        // malformed lines added after them.
        std::stable_sort(placed[list].begin(), placed[list].end(),
                         [](const Placed& a, const Placed& b) { return a.line < b.line; });
        report::ListRecord record;
        record.path = source.path;
        for (Placed& entry : placed[list]) {
            record.entries.push_back(std::move(entry.record));
        }
        // A list without any rows still gets its record.
        lists.push_back(std::move(record));
    }
    return lists;
}

// Entries with no list are skipped, so a table holding none from a list gives true.
bool EveryListedEntryChecked(const EntryTable& entries) {
    for (int i = 0; i < entries.Count(); ++i) {
        if (entries.List(i) != kNoList && !CheckStatusOf(entries.Status(i))) {
            return false;
        }
    }
    return true;
}

} // namespace zavrik
