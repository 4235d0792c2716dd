// What a check found, and the two ways it is printed: lines or one JSON document.
#pragma once

#include "cli/run/CliRun.h"
#include "core/report/CheckDocument.h"
#include "core/sfv/ListReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zavrik::cli {

// The status and its words, and the figures, are the core's: the window saves
// its results in the same document.
using report::EntryStatus;
using report::StatusWord;
using report::Tally;

struct EntryResult {
    EntryStatus status = EntryStatus::Lost;
    std::string actual;  // eight upper-case digits; empty where no file was read
    std::string foundAs; // the name found ignoring letter case, when the exact one was missing
    std::string error;   // why a lost file could not be read
};

// One list given to check, with its text and entries once read.
struct CheckedList {
    std::string path;   // as given
    std::string folder; // where its names resolve
    std::vector<std::uint8_t> text;
    std::vector<ListEntry> entries;
    std::string error; // why it cannot be checked; empty when it can
};

class CheckReport {
  public:
    virtual ~CheckReport() = default;
    virtual void ListBegin(const CheckedList& list) = 0;
    virtual void Entry(const ListEntry& entry, const EntryResult& result) = 0;
    virtual void ListEnd(const CheckedList& list, const Tally& tally) = 0;
    // complete: every entry was checked (false after an interrupt).
    virtual void End(const Tally& total, std::size_t lists, bool complete) = 0;
};

std::unique_ptr<CheckReport> MakeTextReport(Console& console, bool quiet);
// quiet: only the entries that are not good (the figures still count all).
std::unique_ptr<CheckReport> MakeJsonReport(Console& console, bool quiet);

} // namespace zavrik::cli
