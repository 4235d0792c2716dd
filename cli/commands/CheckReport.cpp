#include "cli/commands/CheckReport.h"

#include "core/text/TextBytes.h"

namespace zavrik::cli {

namespace {

// A problem line is shown by its start only: it may be a 100 MB line of garbage.
constexpr std::size_t kShownLineBytes = 255;

std::string_view ShownName(const ListEntry& entry) {
    if (entry.problem == LineProblem::None) {
        return entry.name;
    }
    return entry.name.substr(0, kShownLineBytes);
}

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

    void ListEnd(const CheckedList& list, const Tally& tally) override {
        if (!quiet_ && list.error.empty()) {
            console_.Out(ShownText(list.path) + ": " + TallyText(tally) + "\n");
        }
    }

    void End(const Tally& total, std::size_t lists, bool) override {
        if (!quiet_ && lists > 1) {
            console_.Out("total: " + TallyText(total) + " in " + std::to_string(lists) +
                         " lists\n");
        }
    }

  private:
    Console& console_;
    bool quiet_;
};

std::string JsonTallyFields(const Tally& tally) {
    return "\"good\": " + std::to_string(tally.good) + ", \"bad\": " + std::to_string(tally.bad) +
           ", \"lost\": " + std::to_string(tally.lost) +
           ", \"malformed\": " + std::to_string(tally.malformed) +
           (tally.extra > 0 ? ", \"extra\": " + std::to_string(tally.extra) : std::string());
}

// "key": "text", and "key_hex" with the exact bytes when they are not UTF-8.
std::string JsonNameFields(const char* key, std::string_view bytes) {
    std::string fields = std::string("\"") + key + "\": " + JsonString(bytes);
    if (!IsValidUtf8(bytes)) {
        fields += std::string(", \"") + key + "_hex\": \"" + HexBytes(bytes) + "\"";
    }
    return fields;
}

std::string JsonOptional(std::string_view text) {
    return text.empty() ? std::string("null") : JsonString(text);
}

class JsonReport final : public CheckReport {
  public:
    JsonReport(Console& console, bool quiet) : console_(console), quiet_(quiet) {
        console_.Out("{\"lists\": [");
    }

    void ListBegin(const CheckedList& list) override {
        std::string text = lists_++ > 0 ? ",\n  {" : "\n  {";
        text += JsonNameFields("path", list.path);
        if (!list.error.empty()) {
            text += ", \"error\": " + JsonString(list.error);
        }
        text += ", \"entries\": [";
        console_.Out(text);
        entries_ = 0;
    }

    void Entry(const ListEntry& entry, const EntryResult& result) override {
        if (quiet_ && result.status == EntryStatus::Good) {
            return; // still counted in the list's figures
        }
        std::string text = entries_++ > 0 ? ",\n    {" : "\n    {";
        text += JsonNameFields("name", ShownName(entry));
        text += ", \"listed\": " + JsonOptional(entry.listed);
        text += ", \"actual\": " + JsonOptional(result.actual);
        text += std::string(", \"status\": \"") + StatusWord(result.status) + "\"";
        text += ", \"line\": " + (entry.line > 0 ? std::to_string(entry.line) : "null");
        if (!result.foundAs.empty()) {
            text += ", " + JsonNameFields("found_as", result.foundAs);
        }
        if (!result.error.empty()) {
            text += ", \"error\": " + JsonString(result.error);
        }
        if (entry.problem != LineProblem::None) {
            text += ", \"problem\": " + JsonString(LineProblemText(entry.problem));
        }
        console_.Out(text + "}");
    }

    void ListEnd(const CheckedList&, const Tally& tally) override {
        console_.Out(std::string(entries_ > 0 ? "\n  ], " : "], ") + JsonTallyFields(tally) + "}");
    }

    void End(const Tally& total, std::size_t, bool complete) override {
        console_.Out(std::string(lists_ > 0 ? "\n], " : "], ") + JsonTallyFields(total) +
                     ", \"complete\": " + (complete ? "true" : "false") + "}\n");
    }

  private:
    Console& console_;
    bool quiet_;
    std::size_t lists_ = 0;
    std::size_t entries_ = 0;
};

} // namespace

void Tally::Add(EntryStatus status) {
    switch (status) {
    case EntryStatus::Good: ++good; break;
    case EntryStatus::Bad: ++bad; break;
    case EntryStatus::Lost: ++lost; break;
    case EntryStatus::Malformed: ++malformed; break;
    case EntryStatus::Extra: ++extra; break;
    }
}

void Tally::Add(const Tally& other) {
    good += other.good;
    bad += other.bad;
    lost += other.lost;
    malformed += other.malformed;
    extra += other.extra;
}

const char* StatusWord(EntryStatus status) {
    switch (status) {
    case EntryStatus::Good: return "good";
    case EntryStatus::Bad: return "bad";
    case EntryStatus::Lost: return "lost";
    case EntryStatus::Malformed: return "malformed";
    case EntryStatus::Extra: return "extra";
    }
    return "";
}

std::unique_ptr<CheckReport> MakeTextReport(Console& console, bool quiet) {
    return std::make_unique<TextReport>(console, quiet);
}

std::unique_ptr<CheckReport> MakeJsonReport(Console& console, bool quiet) {
    return std::make_unique<JsonReport>(console, quiet);
}

} // namespace zavrik::cli
