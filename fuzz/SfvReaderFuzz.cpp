// Feeds arbitrary bytes to the SFV reader and checks every entry it hands over.
// libFuzzer passes each input in an exactly-sized heap block, so ASan reports
// any read past the last byte.
#include "core/sfv/SfvFormat.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>

namespace {

bool IsIllegalFirstByte(char byte) {
    return byte == ';' || byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

bool LiesInside(std::string_view view, const char* begin, const char* end) {
    return view.data() >= begin && view.data() + view.size() <= end;
}

struct EntryChecker {
    const char* begin;
    const char* end;
    const char* previousEnd; // entries come in text order and never overlap

    void operator()(const zavrik::SfvEntry& entry) {
        const std::string_view name = entry.name;
        FUZZ_CHECK(name.size() >= 1 && name.size() <= zavrik::kSfvMaxNameBytes);
        FUZZ_CHECK(name.find(' ') == std::string_view::npos);
        FUZZ_CHECK(!IsIllegalFirstByte(name.front()));
        FUZZ_CHECK(entry.crcText.size() == zavrik::kSfvCrcTextBytes);
        FUZZ_CHECK(LiesInside(name, begin, end));
        FUZZ_CHECK(LiesInside(entry.crcText, begin, end));
        // The CRC text starts right after the one space that ends the name.
        FUZZ_CHECK(entry.crcText.data() == name.data() + name.size() + 1);
        FUZZ_CHECK(name.data()[name.size()] == ' ');
        FUZZ_CHECK(name.data() >= previousEnd);
        previousEnd = entry.crcText.data() + entry.crcText.size();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    EntryChecker checker{text, text + size, text};
    zavrik::ParseSfvText({data, size}, checker);
    return 0;
}
