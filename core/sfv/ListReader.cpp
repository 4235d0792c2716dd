/*
 * Fills one vector of entries from either of two parsers and judges whether the text was a list at
 * all. Entries hold views, not copies; in classic mode they point into text, which must outlive
 * them.
 */
#include "core/sfv/ListReader.h"

#include "core/sfv/SfvFormat.h"

#include <algorithm>

namespace zavrik::cli {

namespace {

// Line numbers for the window's reader, which keeps none: counted from the
// previous entry onwards, so the whole list is counted once.
class LineCounter {
  public:
    explicit LineCounter(std::span<const std::uint8_t> text)
        : at_(reinterpret_cast<const char*>(text.data())) {}

    std::size_t LineOf(const char* position) {
        line_ += static_cast<std::size_t>(std::count(at_, position, '\n'));
        at_ = position;
        return line_;
    }

  private:
    const char* at_;
    std::size_t line_ = 1;
};

ListVerdict ReadClassic(std::span<const std::uint8_t> text, std::vector<ListEntry>& entries) {
    LineCounter counter(text);
    const SfvVerdict verdict = ParseSfvText(text, [&](const SfvEntry& entry) {
        entries.push_back(
            {entry.name, entry.crcText, counter.LineOf(entry.name.data()), LineProblem::None});
    });
    // ParseSfvText hands over entries as it goes, so those before the refusal are dropped here.
    if (verdict == SfvVerdict::Refused) {
        entries.clear();
        return ListVerdict::Refused;
    }
    return ListVerdict::Read;
}

// NULs at the end are padding and do not count: "ab\0\0" gives false, "a\0b" true.
bool HoldsInnerNul(std::span<const std::uint8_t> text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == 0) {
        --end;
    }
    return std::find(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), 0) !=
           text.begin() + static_cast<std::ptrdiff_t>(end);
}

} // namespace

ListVerdict ReadListEntries(std::span<const std::uint8_t> text, bool classic,
                            std::vector<ListEntry>& entries) {
    entries.clear();
    if (classic) {
        return ReadClassic(text, entries);
    }
    bool anyGood = false;
    ReadWildSfv(text, [&](const WildEntry& entry) {
        entries.push_back({entry.name, entry.crcText, entry.line, entry.problem});
        anyGood = anyGood || entry.problem == LineProblem::None;
    });
    // One well-formed entry is enough to keep the text as a list.
    if (!anyGood && HoldsInnerNul(text)) {
        entries.clear();
        return ListVerdict::Binary;
    }
    return ListVerdict::Read;
}

} // namespace zavrik::cli
