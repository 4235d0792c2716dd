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
}

std::uint16_t EntryTable::AddList(std::string path, std::string shownPrefix) {
    lists_.push_back({std::move(path), std::move(shownPrefix), {}});
    return static_cast<std::uint16_t>(lists_.size() - 1);
}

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

std::string_view EntryTable::Name(int index) const {
    const Row& row = rows_[Slot(index)];
    return {names_.data() + row.nameAt, row.nameLength};
}

std::string_view EntryTable::ListedName(int index) const {
    const std::string_view name = Name(index);
    const std::uint16_t list = List(index);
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

} // namespace zavrik
