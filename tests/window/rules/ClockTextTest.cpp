/*
 * Checks the clock and percent texts against tables of literal results. The clock tests step a
 * zeroed clock and format where it lands, step one set at its limits, or hand the formatter
 * extreme fields directly, so counting and cutting fail separately. The tables of extreme and
 * percent values write into a heap buffer of just the capacity under test.
 */
#include "window/rules/ClockText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace zavrik {
namespace {

constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Advances one tick at a time from zero, so each carry on the way is exercised: 60000 ticks are
// 6000 seconds, which must come out as 100 minutes.
std::string ClockAfterTicks(int ticks) {
    std::int32_t tenths = 0, seconds = 0, minutes = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        AdvanceClock(tenths, seconds, minutes);
    }
    char text[kClockTextSize];
    FormatClockText(text, sizeof text, minutes, seconds, tenths);
    return text;
}

TEST(ClockTextTest, ShowsElapsedTicks) {
    struct Case {
        int ticks;
        const char* text;
    };
    constexpr Case kCases[] = {
        {1, " 0:00.1"},   {9, " 0:00.9"},   {10, " 0:01.0"},     {599, " 0:59.9"},
        {600, " 1:00.0"}, {601, " 1:00.1"}, {60000, "100:00.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("ticks " + std::to_string(c.ticks));
        EXPECT_EQ(c.text, ClockAfterTicks(c.ticks));
    }
}

TEST(ClockTextTest, MinutesWrapAtThe32BitLimit) {
    // Each field holds its last value before a carry, so a single tick has to ripple through all
    // three.
    std::int32_t tenths = 9, seconds = 59, minutes = kInt32Max;
    AdvanceClock(tenths, seconds, minutes);
    EXPECT_EQ(0, tenths);
    EXPECT_EQ(0, seconds);
    EXPECT_EQ(kInt32Min, minutes);
}

TEST(ClockTextTest, CutsAbsurdValuesToTheBuffer) {
    struct Case {
        std::int32_t value;
        std::size_t capacity;
        const char* text;
    };
    // The cut text is always capacity minus one characters long: capacity 4 leaves "-21" and the
    // terminator, capacity 1 the terminator alone.
    constexpr Case kCases[] = {
        {kInt32Min, kClockTextSize, "-2147483648:-214748"},
        {kInt32Max, kClockTextSize, "2147483647:21474836"},
        {kInt32Min, 4, "-21"},
        {kInt32Min, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + ", capacity " +
                     std::to_string(c.capacity));
        // Exactly-sized heap buffer, so a write past capacity shows under ASan.
        std::unique_ptr<char[]> text(new char[c.capacity]);
        FormatClockText(text.get(), c.capacity, c.value, c.value, c.value);
        EXPECT_STREQ(c.text, text.get());
    }
}

TEST(PercentTextTest, ShowsTheUnsignedValueInFull) {
    struct Case {
        std::int32_t percent;
        const char* text;
    };
    // Blanks pad the number to three places, and longer numbers widen the text. A negative value
    // is read as unsigned, so -1 shows as 2^32 - 1.
    constexpr Case kCases[] = {
        {0, "  0%"},
        {12, " 12%"},
        {100, "100%"},
        {1000, "1000%"},
        {1234567890, "1234567890%"},
        {-1, "4294967295%"},
        {kInt32Min, "2147483648%"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("percent " + std::to_string(c.percent));
        std::unique_ptr<char[]> text(new char[kPercentTextSize]);
        FormatPercentText(text.get(), kPercentTextSize, c.percent);
        EXPECT_STREQ(c.text, text.get());
    }
}

} // namespace
} // namespace zavrik
