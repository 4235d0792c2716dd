// A strict JSON reader for the tests of --json output: it takes only what the
// JSON grammar allows (no raw control character in a string, no bad escape,
// no lone surrogate, only valid UTF-8, nothing after the document), so a
// document another program would refuse fails here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrik::cli {

// The kind tells which field is filled: items for an array, members for an object, text for the
// rest. An empty array or object leaves its vector empty.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text; // a string's decoded bytes (UTF-8), a number's or a literal's spelling
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member named key, or nullptr.
    const JsonValue* Member(std::string_view key) const {
        // Members keep the order of the document and repeated names are all kept; the first one
        // wins here. A member whose value is null still gives a pointer, so it differs from an
        // absent one.
        for (const auto& [name, value] : members) {
            if (name == key) {
                return &value;
            }
        }
        return nullptr;
    }
};

// Reads by recursive descent: Value looks at one character and hands over to the method for that
// kind, and Object and Array call Value again for what they hold. All share pos_, the next unread
// byte, and each method leaves it just past what it took. A false return goes straight up to Read,
// and the value may then be partly filled.
class StrictJsonReader {
  public:
    // The document, or false with where and why it is not JSON in error.
    static bool Read(std::string_view text, JsonValue& value, std::string& error) {
        StrictJsonReader reader(text);
        // Value stops right after the first value, so "1 2" gets here with pos_ at the 2. No
        // method has failed then, which is why error_ is still empty and the message is set below.
        if (!reader.Value(value, 0) || (reader.SkipBlanks(), reader.pos_ != text.size())) {
            if (reader.error_.empty()) {
                reader.Fail("text after the document");
            }
            error = reader.error_;
            return false;
        }
        return true;
    }

  private:
    explicit StrictJsonReader(std::string_view text) : text_(text) {}

    bool Fail(const std::string& why) {
        // The first failure is kept, as it is the nearest to the cause; callers may call Fail
        // again on the way out without hiding it.
        if (error_.empty()) {
            error_ = "byte " + std::to_string(pos_) + ": " + why;
        }
        return false;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no character the grammar looks for, so callers can compare
    // without a bounds check. A real NUL byte looks the same, so String asks AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipBlanks() {
        // JSON allows just these four as blanks; isspace would also let through a vertical tab or
        // form feed.
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++pos_;
        }
    }
    bool Expect(char c) {
        SkipBlanks();
        if (Peek() != c) {
            return Fail(std::string("expected '") + c + "'");
        }
        ++pos_;
        return true;
    }

    bool Value(JsonValue& value, int depth) {
        // Bounds the recursion, so deep input ends in an error and not in a stack overflow. The
        // document is depth 0, so 65 nested arrays pass and a 66th fails.
        if (depth > 64) {
            return Fail("nested too deep");
        }
        SkipBlanks();
        switch (Peek()) {
        case '{': value.kind = JsonValue::Kind::Object; return Object(value, depth);
        case '[': value.kind = JsonValue::Kind::Array; return Array(value, depth);
        case '"': value.kind = JsonValue::Kind::String; return String(value.text);
        case 't': value.kind = JsonValue::Kind::Bool; return Literal("true", value);
        case 'f': value.kind = JsonValue::Kind::Bool; return Literal("false", value);
        case 'n': value.kind = JsonValue::Kind::Null; return Literal("null", value);
        // Whatever starts no other kind lands here, the end of the text included, and Number
        // refuses it as "not a value".
        default: value.kind = JsonValue::Kind::Number; return Number(value.text);
        }
    }

    bool Literal(std::string_view word, JsonValue& value) {
        // What follows the word is not looked at: "truex" is taken as true, and the x is then
        // refused by the caller, which expects a comma, a closing bracket or the end.
        if (text_.substr(pos_, word.size()) != word) {
            return Fail("not a value");
        }
        value.text = word;
        pos_ += word.size();
        return true;
    }

    bool Object(JsonValue& value, int depth) {
        ++pos_;
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipBlanks();
            std::string key;
            // Also refuses a comma before the closing brace, as in {"a":1,}: after a comma the
            // loop comes back here and finds '}'.
            if (Peek() != '"') {
                return Fail("expected a member name");
            }
            JsonValue member;
            if (!String(key) || !Expect(':') || !Value(member, depth + 1)) {
                return false;
            }
            value.members.emplace_back(std::move(key), std::move(member));
            SkipBlanks();
            if (Peek() == '}') {
                ++pos_;
                return true;
            }
            if (!Expect(',')) {
                return false;
            }
        }
    }

    bool Array(JsonValue& value, int depth) {
        ++pos_;
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            JsonValue item;
            // A comma before the closing bracket fails here, since ']' begins no value.
            if (!Value(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            SkipBlanks();
            if (Peek() == ']') {
                ++pos_;
                return true;
            }
            if (!Expect(',')) {
                return false;
            }
        }
    }

    bool Digits() {
        const std::size_t start = pos_;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            ++pos_;
        }
        return pos_ > start;
    }

    bool Number(std::string& spelling) {
        const std::size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        // A leading zero stands alone: "012" is read as 0, and the "12" left over is refused by
        // the caller.
        if (Peek() == '0') {
            ++pos_;
        } else if (!Digits()) {
            return Fail("not a value");
        }
        // The comma operator steps over the point only when there is one, then asks for at least
        // one digit, so "1." fails.
        if (Peek() == '.' && (++pos_, !Digits())) {
            return Fail("no digit after the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!Digits()) {
                return Fail("no digit in the exponent");
            }
        }
        // The spelling is kept and not converted, so nothing is rounded or overflows and 1.50
        // stays apart from 1.5.
        spelling = text_.substr(start, pos_ - start);
        return true;
    }

    bool Hex4(std::uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            // At the end of the text Peek gives '\0', which is no hexadecimal digit, so a cut
            // escape fails without pos_ passing the end.
            const char c = Peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return Fail("a \\u escape needs four hexadecimal digits");
            }
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // Code 0xE9 takes the second branch and becomes C3 A9. Surrogates never get here, because
    // Escape joins or refuses them.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Escape(std::string& out) {
        const char c = Peek();
        ++pos_;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        // Steps back so that the error names the character after the backslash, and pos_ stays
        // inside the text when that was the end.
        default: --pos_; return Fail("not an escape");
        }
        std::uint32_t unit = 0;
        if (!Hex4(unit)) {
            return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return Fail("a low surrogate without a high one");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u" || (pos_ += 2, !Hex4(low)) || low < 0xDC00 ||
                low > 0xDFFF) {
                return Fail("a high surrogate without a low one");
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, unit);
        return true;
    }

    // One valid UTF-8 sequence of two to four bytes, copied.
    bool Utf8Sequence(std::string& out) {
        // Past the end this gives 0, which is never a continuation byte, so a sequence cut off by
        // the end is refused before it is copied.
        const auto byte = [&](std::size_t i) {
            return i < text_.size() ? static_cast<std::uint8_t>(text_[i]) : 0;
        };
        const std::uint8_t lead = byte(pos_);
        std::size_t length = 0;
        // The range of the second byte, narrowed for four lead bytes: after E0 and F0 it shuts out
        // overlong forms, after ED the surrogates, after F4 codes above 10FFFF. C0 and C1 begin
        // only overlong forms, so leads start at C2.
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return Fail("a byte that begins no UTF-8 character");
        }
        if (byte(pos_ + 1) < low || byte(pos_ + 1) > high) {
            return Fail("a broken UTF-8 sequence");
        }
        for (std::size_t i = 2; i < length; ++i) {
            if ((byte(pos_ + i) & 0xC0) != 0x80) {
                return Fail("a broken UTF-8 sequence");
            }
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    bool String(std::string& out) {
        ++pos_; // the opening quote
        for (;;) {
            if (AtEnd()) {
                return Fail("a string without its closing quote");
            }
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and
            // taken for control characters.
            const auto c = static_cast<std::uint8_t>(Peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) {
                return Fail("a raw control character in a string");
            }
            if (c == '\\') {
                ++pos_;
                if (!Escape(out)) {
                    return false;
                }
            } else if (c < 0x80) {
                out += static_cast<char>(c);
                ++pos_;
            } else if (!Utf8Sequence(out)) {
                return false;
            }
        }
    }

    // A view and not a copy: the caller's text has to outlive the reader, which lives only during
    // Read.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

} // namespace zavrik::cli
