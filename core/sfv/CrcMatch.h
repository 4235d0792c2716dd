// Whether a listed checksum text names the computed checksum.
#pragma once

#include <string_view>

namespace zavrik {

// True when listed is exactly eight hexadecimal digits naming the same value as
// actual (eight upper-case digits); the case of the letters does not matter,
// since other tools write lower case. Anything else, blanks and shorter
// texts included, is no match.
bool CrcTextMatches(std::string_view listed, std::string_view actual);

} // namespace zavrik
