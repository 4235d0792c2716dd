// Byte strings as text: UTF-8 validity, JSON string literals, hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zavrik::cli {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// A JSON string literal, quotes included. Each byte that is not part of valid
// UTF-8 becomes U+FFFD; control characters are escaped.
std::string JsonString(std::string_view bytes);

// Two lower-case hexadecimal digits per byte.
std::string HexBytes(std::string_view bytes);

} // namespace zavrik::cli
