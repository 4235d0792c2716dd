// What a check found, written out for other programs: the JSON document that
// `zavrik-cli check --json` prints, formed a piece at a time as the command
// line streams it or whole at once, and a CSV table of the same entries for
// spreadsheets. Both forms come from the same plain records, so the window's
// saved results and the command line's output read alike. Works on bytes.
#pragma once

#include "core/sfv/WildSfv.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik::report {

// An entry's status. Its word in the JSON document and in the CSV table:
//   Good "good", Bad "bad", Lost "lost", Malformed "malformed", Extra "extra".
// Extra: a file under the list's folder that no entry names.
enum class EntryStatus { Good, Bad, Lost, Malformed, Extra };

const char* StatusWord(EntryStatus status);

// The status behind a word the window's list shows in its status column:
//   "good" Good, "bad!" Bad, "lost" Lost.
// Any other word, the empty one of an entry not checked included, gives
// nothing: such a row has no result to save. The window has no word for a
// malformed line; it gives that entry as Malformed with the line's text as
// its name, its line number and its problem.
std::optional<EntryStatus> StatusOfListWord(std::string_view word);

struct Tally {
    std::size_t good = 0, bad = 0, lost = 0, malformed = 0, extra = 0;
    void Add(EntryStatus status);
    void Add(const Tally& other);
    bool AllGood() const { return bad == 0 && lost == 0 && malformed == 0; }
};

struct EntryRecord {
    EntryStatus status = EntryStatus::Lost;
    std::string name;     // bytes as listed (UTF-8 expected); for a malformed line, the line
    std::string listed;   // the listed checksum text; empty where none (malformed, extra)
    std::string actual;   // eight upper-case digits; empty where no file was read
    std::size_t line = 0; // 1-based line in the list; 0 where none (extra)
    cli::LineProblem problem = cli::LineProblem::None; // set for a malformed line
    std::string foundAs; // the name found ignoring letter case, when the exact one was missing
    std::string error;   // why a lost file could not be read
};

struct ListRecord {
    std::string path;  // the list's path as given (bytes)
    std::string error; // why the list could not be checked; empty when it was
    std::vector<EntryRecord> entries;
};

// A malformed line is written by its first bytes only: it may be a 100 MB line
// of garbage. Every other name is given whole.
inline constexpr std::size_t kShownLineBytes = 255;
std::string_view ShownEntryName(std::string_view name, cli::LineProblem problem);

// The JSON document in the pieces a streaming writer prints, in this order:
//   DocumentBeginText()
//   for each list: ListBeginText(path, error, lists written before it),
//                  EntryText(entry, entries of the list written before it) for each,
//                  ListEndText(the list's tally, entries of the list written)
//   DocumentEndText(the sum of the lists' tallies, lists written, complete)
// A tally counts every entry checked, also any the writer chose to leave out.
// complete: every entry was checked (false after an interrupt).
std::string DocumentBeginText();
std::string ListBeginText(std::string_view path, std::string_view error, std::size_t listsBefore);
std::string EntryText(const EntryRecord& entry, std::size_t entriesBefore);
std::string ListEndText(const Tally& tally, std::size_t entriesWritten);
std::string DocumentEndText(const Tally& total, std::size_t listsWritten, bool complete);

// The whole JSON document for lists, each list's tally counted from its
// entries: the same bytes the pieces above give for them.
std::string FormatCheckDocument(const std::vector<ListRecord>& lists, bool complete);

// A CSV table (RFC 4180) of every entry of lists, in order: UTF-8 with a byte
// order mark first, the header row "list,name,listed,actual,status", then one
// row per entry with the list's path, the entry's name (bytes unchanged but
// for a malformed line's cut), the listed and actual checksums and the
// status word. Every line ends CR LF. A field holding a comma, a double quote,
// CR or LF, or starting or ending with a blank, is enclosed in double quotes,
// with each double quote in it doubled. A list not checked adds no row.
std::string FormatResultsCsv(const std::vector<ListRecord>& lists);

} // namespace zavrik::report
