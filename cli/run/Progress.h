// The progress line on stderr: bytes done of the total, the speed and the time
// left, redrawn in place. The pool's tick calls it at most ten times a second.
#pragma once

#include "cli/run/CliRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace zavrik::cli {

// "1.07 GB of 4.29 GB, 2345 MB/s, 0:01 left"; the total and the time left are
// left out while the total is unknown (0).
std::string ProgressText(std::uint64_t done, std::uint64_t total, double seconds);

bool ProgressWanted(ProgressMode mode, Console& console);

class ProgressLine {
  public:
    ProgressLine(Console& console, bool shown, std::uint64_t total)
        : console_(console), shown_(shown), total_(total),
          start_(std::chrono::steady_clock::now()) {}

    std::atomic<std::uint64_t>& BytesDone() { return done_; }
    void Draw();
    void Clear(); // before other lines go to stderr, and at the end

  private:
    Console& console_;
    bool shown_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<std::uint64_t> done_{0};
    std::size_t drawnWidth_ = 0;
};

} // namespace zavrik::cli
