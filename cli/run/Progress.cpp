/*
 * Formats byte counts and times, and keeps one line on stderr up to date by returning to its start
 * and overwriting it. Draw takes the byte count from an atomic, so other threads may add to it
 * meanwhile. The width of the last drawing is plain state shared by Draw and Clear, so both must
 * be called from one thread.
 */
#include "cli/run/Progress.h"

#include <cstdio>

namespace zavrik::cli {

namespace {

// Units are decimal: 1,070,000,000 gives "1.07 GB", while 999,999,999 stays below the limit and
// rounds to "1000.0 MB".
std::string ByteText(std::uint64_t bytes) {
    char text[32];
    const double value = static_cast<double>(bytes);
    if (bytes >= 1000000000u) {
        std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    }
    return text;
}

// Rounds before splitting, so 59.6 becomes "1:00" and not "0:60"; 3725 gives "1:02:05".
std::string DurationText(double seconds) {
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

} // namespace

std::string ProgressText(std::uint64_t done, std::uint64_t total, double seconds) {
    std::string text = ByteText(done);
    if (total > 0) {
        text += " of " + ByteText(total);
    }
    if (seconds <= 0) {
        return text;
    }
    const double rate = static_cast<double>(done) / seconds;
    char speed[32];
    std::snprintf(speed, sizeof speed, ", %.0f MB/s", rate / 1e6);
    text += speed;
    // The subtraction is unsigned and would wrap if done passed total; a zero rate would divide by
    // zero.
    if (total > done && rate > 0) {
        text += ", " + DurationText(static_cast<double>(total - done) / rate) + " left";
    }
    return text;
}

bool ProgressWanted(ProgressMode mode, Console& console) {
    switch (mode) {
    case ProgressMode::Always: return true;
    case ProgressMode::Never: return false;
    case ProgressMode::Auto: break;
    }
    return console.ErrIsTerminal();
}

void ProgressLine::Draw() {
    if (!shown_) {
        return;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    std::string text = ProgressText(done_.load(), total_, elapsed.count());
    const std::size_t width = text.size();
    if (width < drawnWidth_) {
        text.append(drawnWidth_ - width, ' '); // covers the end of a longer line before
    }
    console_.Err("\r" + text);
    // The width without padding, so the next line covers only what is visible.
    drawnWidth_ = width;
}

void ProgressLine::Clear() {
    if (!shown_ || drawnWidth_ == 0) {
        return;
    }
    console_.Err("\r" + std::string(drawnWidth_, ' ') + "\r");
    drawnWidth_ = 0;
}

} // namespace zavrik::cli
