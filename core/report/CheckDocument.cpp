/*
 * Turns check results into two texts, a JSON document and a CSV table. Each JSON piece leaves its
 * brackets open for the next, so the pieces form valid JSON only when joined in begin, entry, end
 * order; FormatCheckDocument joins them that way for records held in memory. No state is kept
 * between calls: the caller passes how many lists or entries came before, and that count decides
 * the commas and line breaks.
 */
#include "core/report/CheckDocument.h"

#include "core/text/TextBytes.h"

namespace zavrik::report {

namespace {

// Gives bare fields without braces, so DocumentEndText can add "complete" after them. "extra"
// appears only when it is above zero; readers must take its absence as 0.
std::string JsonTallyFields(const Tally& tally) {
    return "\"good\": " + std::to_string(tally.good) + ", \"bad\": " + std::to_string(tally.bad) +
           ", \"lost\": " + std::to_string(tally.lost) +
           ", \"malformed\": " + std::to_string(tally.malformed) +
           (tally.extra > 0 ? ", \"extra\": " + std::to_string(tally.extra) : std::string());
}

// "key": "text", and "key_hex" with the exact bytes when they are not UTF-8.
std::string JsonNameFields(const char* key, std::string_view bytes) {
    std::string fields = std::string("\"") + key + "\": " + cli::JsonString(bytes);
    // JSON text cannot carry bytes that are not UTF-8, so the hex field is what lets a reader
    // recover the exact name.
    if (!cli::IsValidUtf8(bytes)) {
        fields += std::string(", \"") + key + "_hex\": \"" + cli::HexBytes(bytes) + "\"";
    }
    return fields;
}

std::string JsonOptional(std::string_view text) {
    return text.empty() ? std::string("null") : cli::JsonString(text);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void AppendCsvField(std::string& out, std::string_view field) {
    // The empty test comes first because front() and back() need at least one character. A field
    // such as a "b" is written as "a ""b""".
    const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!field.empty() && (IsBlank(field.front()) || IsBlank(field.back())));
    if (!quoted) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

} // namespace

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

// Not the inverse of StatusWord: the list's word is "bad!", so plain "bad" gives nothing here, as
// do "malformed" and "extra".
std::optional<EntryStatus> StatusOfListWord(std::string_view word) {
    if (word == "good") {
        return EntryStatus::Good;
    }
    if (word == "bad!") {
        return EntryStatus::Bad;
    }
    if (word == "lost") {
        return EntryStatus::Lost;
    }
    return std::nullopt;
}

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

std::string_view ShownEntryName(std::string_view name, cli::LineProblem problem) {
    if (problem == cli::LineProblem::None) {
        return name;
    }
    // The cut counts bytes and may split a UTF-8 character; JsonNameFields then adds the hex of
    // the cut text. The result is a view into name, valid only as long as those bytes are.
    return name.substr(0, kShownLineBytes);
}

std::string DocumentBeginText() {
    return "{\"lists\": [";
}

std::string ListBeginText(std::string_view path, std::string_view error, std::size_t listsBefore) {
    // A comma goes before every list but the first, so the writer never needs to know whether
    // another follows.
    std::string text = listsBefore > 0 ? ",\n  {" : "\n  {";
    text += JsonNameFields("path", path);
    if (!error.empty()) {
        text += ", \"error\": " + cli::JsonString(error);
    }
    text += ", \"entries\": [";
    return text;
}

std::string EntryText(const EntryRecord& entry, std::size_t entriesBefore) {
    std::string text = entriesBefore > 0 ? ",\n    {" : "\n    {";
    text += JsonNameFields("name", ShownEntryName(entry.name, entry.problem));
    text += ", \"listed\": " + JsonOptional(entry.listed);
    text += ", \"actual\": " + JsonOptional(entry.actual);
    text += std::string(", \"status\": \"") + StatusWord(entry.status) + "\"";
    // Line numbers start at 1, so 0 is free to mean no line and becomes null.
    text += ", \"line\": " + (entry.line > 0 ? std::to_string(entry.line) : "null");
    if (!entry.foundAs.empty()) {
        text += ", " + JsonNameFields("found_as", entry.foundAs);
    }
    if (!entry.error.empty()) {
        text += ", \"error\": " + cli::JsonString(entry.error);
    }
    if (entry.problem != cli::LineProblem::None) {
        text += ", \"problem\": " + cli::JsonString(cli::LineProblemText(entry.problem));
    }
    return text + "}";
}

std::string ListEndText(const Tally& tally, std::size_t entriesWritten) {
    // Uses the entries written, not the tally, which may count more: with none written the array
    // closes at once as [].
    return std::string(entriesWritten > 0 ? "\n  ], " : "], ") + JsonTallyFields(tally) + "}";
}

std::string DocumentEndText(const Tally& total, std::size_t listsWritten, bool complete) {
    return std::string(listsWritten > 0 ? "\n], " : "], ") + JsonTallyFields(total) +
           ", \"complete\": " + (complete ? "true" : "false") + "}\n";
}

std::string FormatCheckDocument(const std::vector<ListRecord>& lists, bool complete) {
    std::string document = DocumentBeginText();
    Tally total;
    // The indexes l and e double as the counts of lists and entries already written.
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const ListRecord& list = lists[l];
        document += ListBeginText(list.path, list.error, l);
        Tally tally;
        for (std::size_t e = 0; e < list.entries.size(); ++e) {
            document += EntryText(list.entries[e], e);
            tally.Add(list.entries[e].status);
        }
        document += ListEndText(tally, list.entries.size());
        total.Add(tally);
    }
    return document + DocumentEndText(total, lists.size(), complete);
}

std::string FormatResultsCsv(const std::vector<ListRecord>& lists) {
    // The byte order mark's last hex escape ends at the "l" of "list" because that is no hex
    // digit; a heading starting with a to f would be swallowed by it.
    std::string table = "\xEF\xBB\xBFlist,name,listed,actual,status\r\n";
    for (const ListRecord& list : lists) {
        for (const EntryRecord& entry : list.entries) {
            AppendCsvField(table, list.path);
            table += ',';
            AppendCsvField(table, ShownEntryName(entry.name, entry.problem));
            table += ',';
            AppendCsvField(table, entry.listed);
            table += ',';
            AppendCsvField(table, entry.actual);
            table += ',';
            // The status words hold no comma, quote or blank, so they need no quoting.
            table += StatusWord(entry.status);
            table += "\r\n";
        }
    }
    return table;
}

} // namespace zavrik::report
