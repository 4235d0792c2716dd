// Feeds arbitrary bytes to the reader for SFV files as written in the wild and
// checks every entry and malformed line it hands over.
#include "core/sfv/WildSfv.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool LiesInside(std::string_view view, const char* begin, const char* end) {
    return view.empty() || (view.data() >= begin && view.data() + view.size() <= end);
}

struct EntryChecker {
    const char* begin;
    const char* end;
    std::size_t previousLine = 0;
    const char* previousEnd;

    void operator()(const zavrik::cli::WildEntry& entry) {
        FUZZ_CHECK(LiesInside(entry.name, begin, end));
        FUZZ_CHECK(LiesInside(entry.crcText, begin, end));
        FUZZ_CHECK(entry.line > previousLine); // one entry per line at most, in order
        previousLine = entry.line;
        FUZZ_CHECK(!entry.name.empty());
        FUZZ_CHECK(entry.name.data() >= previousEnd);
        FUZZ_CHECK(entry.name.find_first_of("\r\n") == std::string_view::npos);
        if (entry.problem != zavrik::cli::LineProblem::None) {
            FUZZ_CHECK(entry.crcText.empty());
            previousEnd = entry.name.data() + entry.name.size();
            return;
        }
        FUZZ_CHECK(entry.crcText.size() == 8);
        for (char c : entry.crcText) {
            FUZZ_CHECK(IsHexDigit(c));
        }
        FUZZ_CHECK(entry.name.find('\0') == std::string_view::npos);
        FUZZ_CHECK(entry.crcText.data() > entry.name.data() + entry.name.size() - 1);
        previousEnd = entry.crcText.data() + entry.crcText.size();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    EntryChecker checker{text, text + size, 0, text};
    zavrik::cli::ReadWildSfv({data, size}, checker);
    return 0;
}
