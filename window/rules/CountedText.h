// The box texts that count what was left out or refused: a headline with the
// total, then a line for each reason that counted any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zavrik {

struct CountedReason {
    std::uint32_t count;
    const char* text; // what follows the count: "with a name longer than ..."
};

// "N<headline>\n", then "\n  N <text>" for each reason with a count; N in the
// headline is the sum. Returns the length, 0 (and an empty text) when nothing
// was counted or the text does not fit.
std::size_t FormatCountedText(char* out, std::size_t capacity, const char* headline,
                              std::initializer_list<CountedReason> reasons);

} // namespace zavrik
