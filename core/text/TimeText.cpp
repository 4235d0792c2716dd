/*
 * Turns Unix seconds into calendar fields by integer arithmetic alone, then formats those fields
 * as en-US text. No locale or time zone is consulted.
 */
#include "core/text/TimeText.h"

#include <cstdio>

namespace zavrik::cli {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division rounds toward zero, so a negative quotient with a remainder is lowered by one.
    // Second -1 thus falls on day -1 at 23:59:59, not on day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

CivilTime CivilFromUnixSeconds(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    // Days to year/month/day in 400-year eras starting on 1 March 0000.
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = FloorDiv(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460 of an era, a 29 February, gives
    // 1459 / 365 = 3 and stays in year 3.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 is March
    CivilTime t{};
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // Years here begin in March, so January and February belong to the next calendar year.
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

std::string EnUsTimeText(const CivilTime& time) {
    // Hours 0 and 12 both show as 12.
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour12, time.minute, time.second,
                  time.hour < 12 ? "AM" : "PM");
    return text;
}

std::string EnUsDateText(const CivilTime& time) {
    char text[40];
    std::snprintf(text, sizeof text, "%d/%d/%d", time.month, time.day, time.year);
    return text;
}

} // namespace zavrik::cli
