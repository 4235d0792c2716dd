/*
 * Checks and rewrites byte strings that may or may not be UTF-8. Utf8SequenceLength decides where
 * a character ends, and ShownText, IsValidUtf8 and JsonString step through their input by its
 * answer. They differ in what they do with a 0: ShownText treats the byte as a character of its
 * own, IsValidUtf8 stops, and JsonString puts U+FFFD in its place. HexBytes works on plain bytes
 * and needs no such step.
 */
#include "core/text/TextBytes.h"

#include <algorithm>

namespace zavrik::cli {

namespace {

// Length of the valid UTF-8 sequence starting at pos, or 0 when its first
// byte does not begin one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        // Covers continuation bytes 80..BF standing alone, C0 and C1, which could begin nothing
        // but overlong forms, and F5..FF.
        return 0;
    }
    // The length test comes first, since it keeps the reads at pos + 1 and beyond inside the
    // string.
    if (s.size() - pos < length || byte(pos + 1) < low || byte(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

void AppendEscaped(std::string& out, char c) {
    constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        return;
    }
    out += c;
}

void AppendShown(std::string& out, std::string_view character) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto first = static_cast<std::uint8_t>(character[0]);
    if (character.size() == 2 && first == 0xC2 && static_cast<std::uint8_t>(character[1]) < 0xA0) {
        const auto code = static_cast<std::uint8_t>(character[1]); // U+0080..U+009F
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
        return;
    }
    if (character.size() > 1 || (first >= 0x20 && first != 0x7F)) {
        out.append(character);
        return;
    }
    switch (first) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    out += "\\x";
    out += kHex[first >> 4];
    out += kHex[first & 0xF];
}

} // namespace

std::string ShownText(std::string_view bytes, std::size_t maxBytes) {
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A byte that begins no character counts as length 1, so the loop still moves forward.
        const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(bytes, pos));
        // The limit counts input bytes, not the longer escaped output, and a character that would
        // cross it is left out whole. With maxBytes 4, "abc" and a two-byte character give "abc"
        // and the mark with 5 bytes in all.
        if (pos + length > maxBytes) {
            out += "... (cut: " + std::to_string(bytes.size()) + " bytes in all)";
            break;
        }
        AppendShown(out, bytes.substr(pos, length));
        pos += length;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string JsonString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        if (length == 0) {
            // Skips one byte, so those after it get their own try: E2 82 41 gives two U+FFFD and
            // then "A".
            out += "\xEF\xBF\xBD"; // U+FFFD for the one byte that begins no character
            ++pos;
        } else if (length == 1) {
            AppendEscaped(out, bytes[pos++]);
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    out += '"';
    return out;
}

std::string HexBytes(std::string_view bytes) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

} // namespace zavrik::cli
