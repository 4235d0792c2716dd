// Feeds arbitrary bytes to the reader for SFV files as written in the wild and
// checks every entry and malformed line it hands over; then takes the input's
// lines as file names, writes the list a make writes for them, and reads it
// back: every name and checksum must come back as written.
#include "core/sfv/SfvFormat.h"
#include "core/sfv/WildSfv.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool LiesInside(std::string_view view, const char* begin, const char* end) {
    return view.empty() || (view.data() >= begin && view.data() + view.size() <= end);
}

struct EntryChecker {
    const char* begin;
    const char* end;
    std::size_t previousLine = 0;
    const char* previousEnd;

    void operator()(const zavrik::cli::WildEntry& entry) {
        FUZZ_CHECK(LiesInside(entry.name, begin, end));
        FUZZ_CHECK(LiesInside(entry.crcText, begin, end));
        FUZZ_CHECK(entry.line > previousLine); // one entry per line at most, in order
        previousLine = entry.line;
        FUZZ_CHECK(!entry.name.empty());
        FUZZ_CHECK(entry.name.data() >= previousEnd);
        FUZZ_CHECK(entry.name.find_first_of("\r\n") == std::string_view::npos);
        if (entry.problem != zavrik::cli::LineProblem::None) {
            FUZZ_CHECK(entry.crcText.empty());
            previousEnd = entry.name.data() + entry.name.size();
            return;
        }
        FUZZ_CHECK(entry.crcText.size() == 8);
        for (char c : entry.crcText) {
            FUZZ_CHECK(IsHexDigit(c));
        }
        FUZZ_CHECK(entry.name.find('\0') == std::string_view::npos);
        FUZZ_CHECK(entry.crcText.data() > entry.name.data() + entry.name.size() - 1);
        previousEnd = entry.crcText.data() + entry.crcText.size();
    }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether a line "name CRC" gives this name back to any reader: a name with
// blanks around it, one in double quotes or one that starts as a comment or
// with a byte order mark reads as something else, and a line end or a NUL
// cannot stand in a name.
bool MadeListCanHold(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("\r\n\0", 3)) == name.npos &&
           !IsBlank(name.front()) && !IsBlank(name.back()) && name.front() != ';' &&
           !(name.size() >= 2 && name.front() == '"' && name.back() == '"') &&
           !name.starts_with("\xEF\xBB\xBF");
}

struct MadeEntry {
    std::string_view name;
    std::uint32_t crc;
};

// The input's lines that a made list can hold, each with a checksum of its own.
std::vector<MadeEntry> NamesFrom(std::string_view text) {
    std::vector<MadeEntry> names;
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view name = text.substr(pos, end - pos);
        if (MadeListCanHold(name)) {
            names.push_back({name, 0x9E3779B9u * static_cast<std::uint32_t>(names.size() + 1)});
        }
        pos = end + 1;
    }
    return names;
}

void ReadsBackTheMadeList(std::string_view text) {
    const std::vector<MadeEntry> made = NamesFrom(text);
    std::string list;
    for (const MadeEntry& entry : made) {
        std::vector<char> line(entry.name.size() + 16);
        const std::size_t length =
            zavrik::FormatEntryLine(line.data(), line.size(), entry.name, entry.crc);
        FUZZ_CHECK(length == entry.name.size() + 11);
        list.append(line.data(), length);
    }
    std::size_t next = 0;
    zavrik::cli::ReadWildSfv({reinterpret_cast<const std::uint8_t*>(list.data()), list.size()},
                             [&](const zavrik::cli::WildEntry& entry) {
                                 FUZZ_CHECK(next < made.size());
                                 char crcText[9];
                                 zavrik::FormatCrcText(crcText, made[next].crc);
                                 FUZZ_CHECK(entry.problem == zavrik::cli::LineProblem::None);
                                 FUZZ_CHECK(entry.line == next + 1);
                                 FUZZ_CHECK(entry.name == made[next].name);
                                 FUZZ_CHECK(entry.crcText == crcText);
                                 ++next;
                             });
    FUZZ_CHECK(next == made.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    EntryChecker checker{text, text + size, 0, text};
    zavrik::cli::ReadWildSfv({data, size}, checker);
    ReadsBackTheMadeList({text, size});
    return 0;
}
