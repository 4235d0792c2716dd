// The status bar's clock and percentage texts, and the clock's tick.
#include "window/rules/ClockText.h"

#include <cinttypes>
#include <cstdio>

namespace zavrik {

namespace {

// Adds one with unsigned arithmetic, so the 32-bit limit wraps instead of overflowing.
std::int32_t Incremented(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

} // namespace

void AdvanceClock(std::int32_t& tenths, std::int32_t& seconds, std::int32_t& minutes) {
    tenths = Incremented(tenths);
    if (tenths < 10) {
        return;
    }
    tenths = 0;
    seconds = Incremented(seconds);
    if (seconds < 60) {
        return;
    }
    seconds = 0;
    minutes = Incremented(minutes);
}

void FormatClockText(char* out, std::size_t capacity, std::int32_t minutes, std::int32_t seconds,
                     std::int32_t tenths) {
    // snprintf cuts the text to capacity - 1 bytes and terminates it.
    std::snprintf(out, capacity, "%2" PRId32 ":%02" PRId32 ".%" PRId32, minutes, seconds, tenths);
}

void FormatPercentText(char* out, std::size_t capacity, std::int32_t percent) {
    std::snprintf(out, capacity, "%3" PRIu32 "%%", static_cast<std::uint32_t>(percent));
}

} // namespace zavrik
