// The texts of the progress display: the elapsed-time clock and the current
// file's percentage, and the clock's tick arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zavrik {

inline constexpr std::size_t kClockTextSize = 20;
inline constexpr std::size_t kPercentTextSize = 12;

// One tick of 100 ms: tenths roll into seconds at 10, seconds into minutes at
// 60. Minutes have no upper bound (they wrap at the 32-bit limit, defined).
void AdvanceClock(std::int32_t& tenths, std::int32_t& seconds, std::int32_t& minutes);

// "%2li:%02i.%i" (" 0:00.1", "100:00.0"); never writes more than capacity bytes.
void FormatClockText(char* out, std::size_t capacity, std::int32_t minutes, std::int32_t seconds,
                     std::int32_t tenths);

// "%3u%%" of the value taken as unsigned ("  0%", " 12%", "4294967295%").
void FormatPercentText(char* out, std::size_t capacity, std::int32_t percent);

} // namespace zavrik
