// The en-US time and date texts the window writes ("4:05:09 PM", "6/14/2003"),
// for systems without its locale calls.
#pragma once

#include <cstdint>
#include <string>

namespace zavrik::cli {

struct CivilTime {
    int year, month, day; // month 1..12, day 1..31
    int hour, minute, second;
};

// Seconds since 1970-01-01 00:00 UTC as a UTC calendar time (proleptic Gregorian).
CivilTime CivilFromUnixSeconds(std::int64_t seconds);

std::string EnUsTimeText(const CivilTime& time); // h:mm:ss AM/PM
std::string EnUsDateText(const CivilTime& time); // M/d/yyyy

} // namespace zavrik::cli
