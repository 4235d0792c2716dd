/*
 * Picks summary comments out of a list's text by their shape. FindSummaryLines cuts the text at
 * line ends and hands each piece to ParseSummaryLine, which walks it once with a Cursor and gives
 * up at the first token that does not fit. The names handed back are views into the caller's text,
 * so that text must outlive them.
 */
#include "core/sfv/SummaryLines.h"

namespace zavrik::cli {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetterOrDot(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

// Walks a line token by token, blanks between them.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool SkipBlanks() {
        const std::size_t start = at_;
        while (at_ < text_.size() && IsBlank(text_[at_]))
            ++at_;
        return at_ > start;
    }
    std::string_view Token() {
        const std::size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }
    // Reads from a copy, so the position stays put: the token after the time may be a suffix or
    // already the date.
    std::string_view PeekToken() const {
        Cursor copy = *this;
        return copy.Token();
    }
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool TakeOneBlank() {
        if (at_ < text_.size() && IsBlank(text_[at_])) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string_view Rest() const { return text_.substr(at_); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool ParseSize(std::string_view digits, std::uint64_t& size) {
    if (digits.empty() || digits.size() > 20)
        return false;
    size = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the sum cannot wrap. With size at 1844674407370955161 a
        // digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
        if (size > (UINT64_MAX - digit) / 10)
            return false;
        size = size * 10 + digit;
    }
    return true;
}

bool LooksLikeTime(std::string_view token) {
    return !token.empty() && IsDigit(token[0]) && token.find(':') != std::string_view::npos;
}

// One to four letters or dots, so "PM" and "p.m." pass. A date starts with a digit and fails here,
// which leaves it in place for the date test.
bool LooksLikeTimeSuffix(std::string_view token) {
    if (token.empty() || token.size() > 4)
        return false;
    for (char c : token)
        if (!IsLetterOrDot(c))
            return false;
    return true;
}

bool LooksLikeDate(std::string_view token) {
    return !token.empty() && IsDigit(token[0]) &&
           token.find_first_of("/-.") != std::string_view::npos;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<SummaryLine> ParseSummaryLine(std::string_view line) {
    Cursor cursor(line);
    cursor.SkipBlanks();
    if (!cursor.Take(';'))
        return std::nullopt;
    cursor.SkipBlanks();
    SummaryLine summary;
    if (!ParseSize(cursor.Token(), summary.size) || !cursor.SkipBlanks())
        return std::nullopt;
    if (!LooksLikeTime(cursor.Token()) || !cursor.SkipBlanks())
        return std::nullopt;
    if (LooksLikeTimeSuffix(cursor.PeekToken())) {
        cursor.Token();
        if (!cursor.SkipBlanks())
            return std::nullopt;
    }
    // Takes a single blank after the date; further blanks belong to the name, as in a file called
    // " a.bin". Blanks at the end are trimmed below.
    if (!LooksLikeDate(cursor.Token()) || !cursor.TakeOneBlank())
        return std::nullopt;
    summary.name = TrimTrailingBlanks(cursor.Rest());
    if (summary.name.empty())
        return std::nullopt;
    return summary;
}

std::vector<SummaryLine> FindSummaryLines(std::string_view text) {
    std::vector<SummaryLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (auto summary = ParseSummaryLine(text.substr(start, end - start)))
            lines.push_back(*summary);
        // CR LF needs no special case: the empty piece between the two bytes has no ';' and is
        // refused.
        start = end + 1;
    }
    return lines;
}

} // namespace zavrik::cli
