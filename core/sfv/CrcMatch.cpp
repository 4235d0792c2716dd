/*
 * Compares checksum texts digit by digit without converting them to numbers.
 */
#include "core/sfv/CrcMatch.h"

namespace zavrik {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool CrcTextMatches(std::string_view listed, std::string_view actual) {
    if (listed.size() != 8 || actual.size() != 8) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        // Only listed is folded to upper case: "9f00ab12" matches "9F00AB12", but a lower-case
        // actual would fail.
        if (!IsHexDigit(listed[i]) || ToUpper(listed[i]) != actual[i]) {
            return false;
        }
    }
    return true;
}

} // namespace zavrik
