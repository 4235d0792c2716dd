// The entries the window holds: what loads, Add Files and drops list, what
// runs read when they begin and write their results to, and what the file
// list shows. It lives on the interface thread; a run works on a copy of the
// names and listed checksums taken as it begins.
//
// Rows are held compactly: every name in one block of text, and a small fixed
// record per entry, so a list of a hundred thousand entries costs a few
// megabytes rather than a list control's own rows.
#pragma once

#include "core/sfv/WildSfv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik {

// The words the Status column shows.
enum class EntryStatus : std::uint8_t { None, Good, Bad, Lost, Done, Output };

// The Status column's text of a status: "" for None.
const char* StatusWord(EntryStatus status);

// The four columns, in the order the list shows them.
enum class EntryColumn : int { File = 0, ListedCrc = 1, ActualCrc = 2, Status = 3 };

// An entry's checksum columns hold at most eight characters.
inline constexpr std::size_t kCrcColumnChars = 8;

// No list: the entry was added as a file, not read from an SFV file.
inline constexpr std::uint16_t kNoList = 0xFFFF;

// A line of an SFV file that gave no entry, kept for what is saved of a check.
struct MalformedLine {
    std::size_t line; // 1-based
    std::string text;
    cli::LineProblem problem;
};

// An SFV file the entries came from.
struct ListSource {
    std::string path; // its full path
    std::string
        shownPrefix; // what the list shows before its names (its folder, when several are held)
    std::vector<MalformedLine> malformed;
};

class EntryTable {
  public:
    // No entries and no lists.
    void Clear();
    // A list the entries appended after it may name as theirs; returns its number.
    std::uint16_t AddList(std::string path, std::string shownPrefix = {});
    int ListCount() const { return static_cast<int>(lists_.size()); }
    const ListSource& Source(std::uint16_t list) const { return lists_[list]; }
    ListSource& Source(std::uint16_t list) { return lists_[list]; }
    // Appends an entry; listed may be empty (an added file). line: its 1-based
    // line in its list, 0 where not known. Returns its index.
    int Append(std::string_view name, std::string_view listed, std::uint64_t size,
               std::uint16_t list = kNoList, std::uint32_t line = 0);

    int Count() const { return static_cast<int>(rows_.size()); }
    bool Has(int index) const { return index >= 0 && index < Count(); }

    std::string_view Name(int index) const;
    // The name as its list wrote it: Name without the list's shown prefix (a
    // name that names its file by itself is shown without one).
    std::string_view ListedName(int index) const;
    std::string_view Listed(int index) const;
    std::string_view Actual(int index) const;
    EntryStatus Status(int index) const { return rows_[Slot(index)].status; }
    std::uint64_t Size(int index) const { return rows_[Slot(index)].size; }
    std::uint16_t List(int index) const { return rows_[Slot(index)].list; }
    std::uint32_t Line(int index) const { return rows_[Slot(index)].line; }
    // Why a lost entry's file could not be opened: the system's error code, 0 where none.
    std::uint32_t Error(int index) const { return rows_[Slot(index)].error; }
    // The text a column shows, as a view that lives until the entry changes.
    std::string_view ColumnText(int index, EntryColumn column) const;

    // A run's result: the Actual CRC and Status columns, and the system's
    // error code of a file that could not be opened.
    void SetResult(int index, std::string_view actual, EntryStatus status, std::uint32_t error = 0);
    // Whether any entry holds a check's result: good, bad! or lost.
    bool HoldsCheckResults() const;
    void SetListed(int index, std::string_view listed);

    // Reorders the rows by the text a column shows, its name case-insensitively
    // with letter case breaking ties, and Status by its word; rows alike keep
    // the order they were appended in. Returns, for each row's new index, the
    // index it had before.
    std::vector<int> SortBy(EntryColumn column, bool descending);
    // Puts the rows back in the order they were appended; returns as SortBy.
    std::vector<int> SortInAppendOrder();
    // The column the rows were last sorted by, or none when they stand in
    // the order appended; and whether that sort was descending.
    std::optional<EntryColumn> SortedBy() const { return sortedBy_; }
    bool SortedDescending() const { return descending_; }
    // Where the row stood in the order appended.
    int AppendedAt(int index) const { return static_cast<int>(rows_[Slot(index)].appendedAt); }

  private:
    struct Row {
        std::uint32_t nameAt;
        std::uint32_t appendedAt;
        std::uint16_t nameLength;
        std::uint16_t list;
        std::uint64_t size;
        char listed[kCrcColumnChars];
        char actual[kCrcColumnChars];
        std::uint8_t listedLength;
        std::uint8_t actualLength;
        EntryStatus status;
        std::uint32_t line;
        std::uint32_t error;
    };
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }
    static void CopyCrcText(char (&field)[kCrcColumnChars], std::uint8_t& length,
                            std::string_view text);
    // Puts the rows in this order of their present indexes; returns it.
    std::vector<int> Reorder(std::vector<int> order);

    std::vector<Row> rows_;
    std::string names_; // every name, one after another, without terminators
    std::vector<ListSource> lists_;
    std::optional<EntryColumn> sortedBy_;
    bool descending_ = false;
};

} // namespace zavrik
