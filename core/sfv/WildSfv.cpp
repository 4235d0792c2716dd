// One forward pass: split into lines, trim blanks, take the last field as the
// checksum when it is 8 hexadecimal digits, and the rest as the name.
#include "core/sfv/WildSfv.h"

namespace zavrik::cli {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length alone is not enough: "file.bin" is also 8 bytes long and fails on its 'i'.
bool IsChecksumField(std::string_view field) {
    if (field.size() != 8) {
        return false;
    }
    for (char c : field) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string_view TrimBlanks(std::string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && IsBlank(line[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(line[end - 1])) {
        --end;
    }
    return line.substr(begin, end - begin);
}

// NUL bytes that only pad the end of the file are not part of it.
std::string_view WithoutNulPadding(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\0') {
        --end;
    }
    return text.substr(0, end);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    // substr stops at the end of the text, so a text shorter than the mark compares unequal and
    // comes back whole.
    return text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
}

std::string_view Unquoted(std::string_view name) {
    // The size test keeps a lone quote, which is both front and back, from being taken as a pair.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

// Expects a trimmed line that is not empty, as ReadWildSfv passes it. A blank at the end would
// leave an empty last field and turn a good entry into NoChecksum.
WildEntry ReadLine(std::string_view line, std::size_t number) {
    const std::size_t fieldStart = line.find_last_of(" \t") + 1; // npos + 1 == 0
    const std::string_view field = line.substr(fieldStart);
    if (!IsChecksumField(field)) {
        return {line, {}, number, LineProblem::NoChecksum};
    }
    // Blanks go first, then quotes: in "my file.bin"  89abcdef the two blanks before the checksum
    // would otherwise hide the closing quote. Blanks inside the quotes stay part of the name.
    const std::string_view name = Unquoted(TrimBlanks(line.substr(0, fieldStart)));
    if (name.empty()) {
        return {line, {}, number, LineProblem::NoName};
    }
    if (name.find('\0') != std::string_view::npos) {
        return {name, {}, number, LineProblem::NulInName};
    }
    return {name, field, number, LineProblem::None};
}

// Length of the line end at pos: LF, CR LF, CR CR LF, or a lone CR.
std::size_t LineEndLength(std::string_view text, std::size_t pos) {
    if (text[pos] == '\n') {
        return 1;
    }
    // The longer line ends are tried before the lone CR. Taken as a single CR, a CR LF would count
    // as two lines and shift the numbers of those that follow.
    if (text.substr(pos, 2) == "\r\n") {
        return 2;
    }
    if (text.substr(pos, 3) == "\r\r\n") {
        return 3;
    }
    return 1;
}

} // namespace

void ReadWildSfv(std::span<const std::uint8_t> bytes, WildEntrySink sink, void* context) {
    const std::string_view text = WithoutByteOrderMark(
        WithoutNulPadding({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Counts blank lines and comments too, so the number given to the sink is the line's place
        // in the file.
        ++number;
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
        // Moves on before the skip below; otherwise a blank line or comment would be read again
        // without end.
        pos = end < text.size() ? end + LineEndLength(text, end) : end;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        sink(context, ReadLine(line, number));
    }
}

const char* LineProblemText(LineProblem problem) {
    switch (problem) {
    case LineProblem::None: return "";
    case LineProblem::NoChecksum: return "no 8-digit checksum at the end of the line";
    case LineProblem::NoName: return "no file name before the checksum";
    case LineProblem::NulInName: return "the file name holds a NUL byte";
    }
    // Reached when the value is none of the enumerators.
    return "";
}

} // namespace zavrik::cli
