/*
 * Stores the list's entries as fixed-size rows that point into one shared block of names, and
 * sorts them. Append adds the name and its row together, and the readers build views from a row's
 * offset and lengths without copying. Both sorts work out an order of indexes first and then let
 * Reorder move the rows, so an index names another entry after a sort.
 */
#include "window/model/EntryTable.h"

#include <algorithm>
#include <cstring>

namespace zavrik {

const char* StatusWord(EntryStatus status) {
    switch (status) {
    case EntryStatus::None: return "";
    case EntryStatus::Good: return "good";
    case EntryStatus::Bad: return "bad!";
    case EntryStatus::Lost: return "lost";
    case EntryStatus::Done: return "done";
    case EntryStatus::Output: return "output";
    }
    return "";
}

void EntryTable::Clear() {
    // The blocks go too: a cleared list of many entries holds no memory.
    std::vector<Row>().swap(rows_);
    std::string().swap(names_);
    lists_.clear();
    sortedBy_.reset();
    descending_ = false;
}

std::uint16_t EntryTable::AddList(std::string path, std::string shownPrefix) {
    lists_.push_back({std::move(path), std::move(shownPrefix), {}});
    return static_cast<std::uint16_t>(lists_.size() - 1);
}

// Keeps at most the first eight characters and adds no terminator, so a field can be read only
// together with its length.
void EntryTable::CopyCrcText(char (&field)[kCrcColumnChars], std::uint8_t& length,
                             std::string_view text) {
    const std::size_t n = std::min(text.size(), kCrcColumnChars);
    std::memcpy(field, text.data(), n);
    length = static_cast<std::uint8_t>(n);
}

int EntryTable::Append(std::string_view name, std::string_view listed, std::uint64_t size,
                       std::uint16_t list, std::uint32_t line) {
    Row row{};
    row.nameAt = static_cast<std::uint32_t>(names_.size());
    row.appendedAt = static_cast<std::uint32_t>(rows_.size()); // beyond every row's before
    // A name is cut to what 16 bits can count: of 70000 bytes the first 65535 are kept. The append
    // below uses this length, not the name's own, so that the row describes exactly what is
    // stored.
    row.nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF));
    row.list = list;
    row.size = size;
    CopyCrcText(row.listed, row.listedLength, listed);
    row.status = EntryStatus::None;
    row.line = line;
    names_.append(name.data(), row.nameLength);
    rows_.push_back(row);
    return Count() - 1;
}

// The view points into names_, which an Append may move, so it must not be kept across one.
std::string_view EntryTable::Name(int index) const {
    const Row& row = rows_[Slot(index)];
    return {names_.data() + row.nameAt, row.nameLength};
}

std::string_view EntryTable::ListedName(int index) const {
    const std::string_view name = Name(index);
    const std::uint16_t list = List(index);
    // An entry without a list has kNoList, 0xFFFF, which the first test catches before lists_ is
    // indexed. With the prefix "sub/" the name "sub/a.bin" gives "a.bin"; an empty prefix leaves
    // the name whole.
    if (list >= lists_.size() || !name.starts_with(lists_[list].shownPrefix)) {
        return name;
    }
    return name.substr(lists_[list].shownPrefix.size());
}

std::string_view EntryTable::Listed(int index) const {
    const Row& row = rows_[Slot(index)];
    return {row.listed, row.listedLength};
}

std::string_view EntryTable::Actual(int index) const {
    const Row& row = rows_[Slot(index)];
    return {row.actual, row.actualLength};
}

std::string_view EntryTable::ColumnText(int index, EntryColumn column) const {
    switch (column) {
    case EntryColumn::File: return Name(index);
    case EntryColumn::ListedCrc: return Listed(index);
    case EntryColumn::ActualCrc: return Actual(index);
    case EntryColumn::Status: return StatusWord(Status(index));
    }
    return {};
}

// Replaces the earlier result whole, so a call without an error code clears the last one. The row
// keeps its place even when the rows are sorted by a column that changes here, so indexes stay
// valid during a run.
void EntryTable::SetResult(int index, std::string_view actual, EntryStatus status,
                           std::uint32_t error) {
    Row& row = rows_[Slot(index)];
    CopyCrcText(row.actual, row.actualLength, actual);
    row.status = status;
    row.error = error;
}

bool EntryTable::HoldsCheckResults() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) {
        return row.status == EntryStatus::Good || row.status == EntryStatus::Bad ||
               row.status == EntryStatus::Lost;
    });
}

void EntryTable::SetListed(int index, std::string_view listed) {
    Row& row = rows_[Slot(index)];
    CopyCrcText(row.listed, row.listedLength, listed);
}

namespace {

char FoldedLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares texts as the list orders them: letters of either case alike
// first, then the bytes as they are, so that names differing in case alone
// still have one order. Bytes beyond ASCII compare by value.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Unsigned, so that bytes above 127 order after ASCII and not as negative numbers.
        const auto x = static_cast<unsigned char>(FoldedLetter(a[i]));
        const auto y = static_cast<unsigned char>(FoldedLetter(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    // Only texts equal but for case get here: "Readme" comes before "readme", as R is 82 and r is
    // 114.
    return a.compare(b);
}

} // namespace

std::vector<int> EntryTable::SortBy(EntryColumn column, bool descending) {
    // Indexes are sorted, not rows, because the comparison reads rows_ by index and needs it
    // unmoved until the order is settled.
    std::vector<int> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    // Ties fall back to the order appended, whichever way the column goes,
    // so the result depends on the rows alone, not on the order they stood in.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        int by = CompareText(ColumnText(a, column), ColumnText(b, column));
        if (descending) {
            by = -by;
        }
        return by != 0 ? by < 0 : rows_[Slot(a)].appendedAt < rows_[Slot(b)].appendedAt;
    });
    sortedBy_ = column;
    descending_ = descending;
    return Reorder(std::move(order));
}

std::vector<int> EntryTable::SortInAppendOrder() {
    std::vector<int> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // appendedAt runs from 0 without gaps, since rows leave only through Clear, so it is the
        // new index itself. Rows holding 2, 0, 1 give the order 1, 2, 0.
        order[rows_[i].appendedAt] = static_cast<int>(i);
    }
    sortedBy_.reset();
    descending_ = false;
    return Reorder(std::move(order));
}

// order must hold each present index once, at the place its row goes to. The text in names_ stays
// put, since each row carries its own offset. The order is handed back so that the caller can move
// the list's selection and focus to match.
std::vector<int> EntryTable::Reorder(std::vector<int> order) {
    std::vector<Row> rows;
    rows.reserve(rows_.size());
    for (const int from : order) {
        rows.push_back(rows_[Slot(from)]);
    }
    rows_.swap(rows);
    return order;
}

} // namespace zavrik
