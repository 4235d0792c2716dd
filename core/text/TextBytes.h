// Byte strings as text: UTF-8 validity, JSON string literals, hexadecimal,
// and names made safe to show on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavrik::cli {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// A JSON string literal, quotes included. Each byte that is not part of valid
// UTF-8 becomes U+FFFD; control characters are escaped.
std::string JsonString(std::string_view bytes);

// A name as a line of text output shows it: control characters (C0, DEL, and
// C1 in UTF-8, which a terminal may take for the start of an escape sequence)
// as \t, \n, \r, \xHH or \u00HH, so a name cannot move the cursor or repaint
// the line; a name longer than maxBytes is cut there, on a character's
// boundary, and ends in a mark that gives its whole length.
inline constexpr std::size_t kShownNameBytes = 4096; // longer than any path a system opens
std::string ShownText(std::string_view bytes, std::size_t maxBytes = kShownNameBytes);

// Two lower-case hexadecimal digits per byte.
std::string HexBytes(std::string_view bytes);

} // namespace zavrik::cli
