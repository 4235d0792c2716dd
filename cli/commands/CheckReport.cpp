/*
 * Prints the check's results through one interface, either as text lines or as a JSON document.
 * Both reports expect ListBegin, then Entry for each result, then ListEnd for every list, and End
 * once after the last. They write each piece to the console as it arrives and keep no entries, so
 * the order of the calls is the order of the output. Figures come from the caller's tallies, which
 * is why quiet can drop lines without changing them.
 */
#include "cli/commands/CheckReport.h"

#include "core/text/TextBytes.h"

namespace zavrik::cli {

namespace {

std::string_view ShownName(const ListEntry& entry) {
    return report::ShownEntryName(entry.name, entry.problem);
}

// The extra count appears only when it is above zero, as in "3 good, 1 bad, 0 lost, 0 malformed".
std::string TallyText(const Tally& tally) {
    return std::to_string(tally.good) + " good, " + std::to_string(tally.bad) + " bad, " +
           std::to_string(tally.lost) + " lost, " + std::to_string(tally.malformed) + " malformed" +
           (tally.extra > 0 ? ", " + std::to_string(tally.extra) + " extra" : std::string());
}

class TextReport final : public CheckReport {
  public:
    TextReport(Console& console, bool quiet) : console_(console), quiet_(quiet) {}

    void ListBegin(const CheckedList&) override {}

    void Entry(const ListEntry& entry, const EntryResult& result) override {
        if (quiet_ && result.status == EntryStatus::Good) {
            return;
        }
        std::string line = StatusWord(result.status);
        // Pads the status word to a fixed column so that the names line up; a four-letter word
        // gets seven spaces.
        line.resize(11, ' ');
        if (result.status == EntryStatus::Malformed) {
            line += "line " + std::to_string(entry.line) + " (" + LineProblemText(entry.problem) +
                    "): ";
        }
        line += ShownText(ShownName(entry));
        if (!result.foundAs.empty()) {
            line += " (found as " + ShownText(result.foundAs) + ")";
        }
        if (result.status == EntryStatus::Bad) {
            line += "  listed " + std::string(entry.listed) + ", actual " + result.actual;
        }
        if (result.status == EntryStatus::Lost && !result.error.empty()) {
            line += "  (" + result.error + ")";
        }
        line += '\n';
        console_.Out(line);
    }

    // A list that could not be checked gets no figures, since its zeros would read like a result.
    void ListEnd(const CheckedList& list, const Tally& tally) override {
        if (!quiet_ && list.error.empty()) {
            console_.Out(ShownText(list.path) + ": " + TallyText(tally) + "\n");
        }
    }

    void End(const Tally& total, std::size_t lists, bool) override {
        // With a single list the total would only repeat that list's own line.
        if (!quiet_ && lists > 1) {
            console_.Out("total: " + TallyText(total) + " in " + std::to_string(lists) +
                         " lists\n");
        }
    }

  private:
    Console& console_;
    bool quiet_;
};

// The entry as the document's writer takes it; a problem line is copied only
// as far as it is shown.
report::EntryRecord Record(const ListEntry& entry, const EntryResult& result) {
    report::EntryRecord record;
    record.status = result.status;
    record.name = ShownName(entry);
    record.listed = entry.listed;
    record.actual = result.actual;
    record.line = entry.line;
    record.problem = entry.problem;
    record.foundAs = result.foundAs;
    record.error = result.error;
    return record;
}

// The document is opened in the constructor and closed by End, so a report that is made but never
// ended leaves incomplete JSON. lists_ and entries_ are the positions handed to the text builders,
// both counted from zero.
class JsonReport final : public CheckReport {
  public:
    JsonReport(Console& console, bool quiet) : console_(console), quiet_(quiet) {
        console_.Out(report::DocumentBeginText());
    }

    void ListBegin(const CheckedList& list) override {
        console_.Out(report::ListBeginText(list.path, list.error, lists_++));
        entries_ = 0;
    }

    void Entry(const ListEntry& entry, const EntryResult& result) override {
        if (quiet_ && result.status == EntryStatus::Good) {
            return; // still counted in the list's figures
        }
        // entries_ counts only what is printed. Under quiet, a good entry followed by a bad one
        // gives the bad one position 0, and ListEnd learns that one entry was written.
        console_.Out(report::EntryText(Record(entry, result), entries_++));
    }

    void ListEnd(const CheckedList&, const Tally& tally) override {
        console_.Out(report::ListEndText(tally, entries_));
    }

    void End(const Tally& total, std::size_t, bool complete) override {
        console_.Out(report::DocumentEndText(total, lists_, complete));
    }

  private:
    Console& console_;
    bool quiet_;
    std::size_t lists_ = 0;
    std::size_t entries_ = 0;
};

} // namespace

std::unique_ptr<CheckReport> MakeTextReport(Console& console, bool quiet) {
    return std::make_unique<TextReport>(console, quiet);
}

// Making the report already writes the document's opening, so nothing else may go to the same
// output before End.
std::unique_ptr<CheckReport> MakeJsonReport(Console& console, bool quiet) {
    return std::make_unique<JsonReport>(console, quiet);
}

} // namespace zavrik::cli
