/*
 * Builds a message in the caller's buffer in two passes over the reasons, one to sum the counts
 * for the headline and one to append a line for each nonzero count.
 */
#include "window/rules/CountedText.h"

#include <cstdio>

namespace zavrik {

std::size_t FormatCountedText(char* out, std::size_t capacity, const char* headline,
                              std::initializer_list<CountedReason> reasons) {
    if (capacity == 0) {
        return 0;
    }
    out[0] = '\0';
    unsigned long total = 0;
    for (const CountedReason& reason : reasons) {
        total += reason.count;
    }
    if (total == 0) {
        return 0;
    }
    int n = std::snprintf(out, capacity, "%lu%s\n", total, headline);
    // snprintf returns the length the full text needs, so a cut piece, like a failed call, brings
    // length to capacity and stops further appends.
    std::size_t length = n > 0 ? static_cast<std::size_t>(n) : capacity;
    for (const CountedReason& reason : reasons) {
        if (reason.count == 0 || length >= capacity) {
            continue;
        }
        n = std::snprintf(out + length, capacity - length, "\n  %lu %s",
                          static_cast<unsigned long>(reason.count), reason.text);
        length += n > 0 ? static_cast<std::size_t>(n) : capacity;
    }
    if (length >= capacity) {
        out[0] = '\0';
        return 0;
    }
    return length;
}

} // namespace zavrik
