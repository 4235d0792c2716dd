// Feeds arbitrary bytes to the SFV reader and checks every entry it hands over,
// then the entries and the verdict against a reading that takes the format's
// steps one byte at a time. libFuzzer passes each input in an exactly-sized
// heap block, so ASan reports any read past the last byte.
#include "core/sfv/SfvFormat.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <vector>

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

// Where an entry's name and CRC text stand in the input.
struct EntrySpan {
    std::size_t name;
    std::size_t nameLength;
    std::size_t crc;
    bool operator==(const EntrySpan&) const = default;
};

// The reading step by step, byte after byte, with no search: comments and
// blanks skipped, a name up to its space, the space, 8 bytes of CRC text, the
// rest of the line. False where the reading refuses the text.
bool ReadByteByByte(const std::uint8_t* data, std::size_t size, std::vector<EntrySpan>& entries) {
    std::size_t pos = 0;
    for (;;) {
        if (pos == size) {
            return true;
        }
        const std::uint8_t byte = data[pos];
        if (byte == ';') {
            while (pos < size && data[pos] != '\n') {
                ++pos;
            }
            pos += pos < size ? 1 : 0; // the LF itself
            continue;
        }
        if (byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ') {
            ++pos;
            continue;
        }
        const std::size_t name = pos;
        std::size_t length = 0;
        for (;;) {
            ++length; // the byte at name + length - 1 is taken
            if (name + length == size || length == 256) {
                return false; // no space follows, or the name is too long
            }
            if (data[name + length] == ' ') {
                break;
            }
        }
        const std::size_t crc = name + length + 1;
        if (crc == size || size - crc < 8) {
            return false; // the space is the last byte, or the CRC text is cut short
        }
        entries.push_back({name, length, crc});
        pos = crc + 8;
        while (pos < size && data[pos] != '\n') {
            ++pos;
        }
        pos += pos < size ? 1 : 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    EntryChecker checker{text, text + size, text};
    std::vector<EntrySpan> read;
    const zavrik::SfvVerdict verdict =
        zavrik::ParseSfvText({data, size}, [&](const zavrik::SfvEntry& entry) {
            checker(entry);
            read.push_back({static_cast<std::size_t>(entry.name.data() - text), entry.name.size(),
                            static_cast<std::size_t>(entry.crcText.data() - text)});
        });
    std::vector<EntrySpan> expected;
    const bool accepted = ReadByteByByte(data, size, expected);
    FUZZ_CHECK(accepted == (verdict == zavrik::SfvVerdict::Accepted));
    FUZZ_CHECK(read == expected); // those before a refusal too
    return 0;
}
