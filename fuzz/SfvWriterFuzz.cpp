// Drives the line writers with arbitrary fields and capacities: a line is
// written whole exactly when it fits, never past capacity, and an entry line
// with a readable name reads back as that one entry.
#include "core/sfv/SfvFormat.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Takes fields off the front of the input; short input gives zeros and empty texts.
class FieldReader {
  public:
    FieldReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint64_t Number(std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes && size_ > 0; ++i, ++data_, --size_) {
            value = (value << 8) | *data_;
        }
        return value;
    }

    // A text whose length is given by the next byte.
    std::string_view Text() {
        const std::size_t length = std::min<std::size_t>(Number(1), size_);
        const std::string_view text(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= length;
        return text;
    }

    std::string_view Rest() {
        const std::string_view rest(reinterpret_cast<const char*>(data_), size_);
        size_ = 0;
        return rest;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The header's bytes apart from the date, the time and the web address.
constexpr std::string_view kHeaderFixedText =
    ";32-bit CRC calculated by Zavrik v1.0 on  at \r\n;Get Zavrik at \r\n;\r\n";

bool IsReadableName(std::string_view name) {
    if (name.empty() || name.size() > zavrik::kSfvMaxNameBytes) {
        return false;
    }
    const char first = name.front();
    return first != ';' && first != '\t' && first != '\n' && first != '\r' &&
           name.find(' ') == std::string_view::npos;
}

// The writer's result in a buffer of exactly capacity bytes, checked against
// the length the line must have.
void CheckBoundedWrite(const char* line, std::size_t written, std::size_t capacity,
                       std::size_t expectedLength) {
    if (capacity == 0) {
        FUZZ_CHECK(written == 0);
        return;
    }
    if (expectedLength < capacity) {
        FUZZ_CHECK(written == expectedLength);
        FUZZ_CHECK(line[written] == '\0');
    } else {
        FUZZ_CHECK(written == 0);
        FUZZ_CHECK(line[0] == '\0');
    }
}

void CheckEntryReadsBack(std::string_view name, std::uint32_t crc, std::string_view line) {
    char crcText[9];
    zavrik::FormatCrcText(crcText, crc);
    int entries = 0;
    auto receive = [&](const zavrik::SfvEntry& entry) {
        FUZZ_CHECK(entry.name == name);
        FUZZ_CHECK(entry.crcText == std::string_view(crcText, 8));
        ++entries;
    };
    const auto verdict = zavrik::ParseSfvText(
        {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}, receive);
    FUZZ_CHECK(verdict == zavrik::SfvVerdict::Accepted);
    FUZZ_CHECK(entries == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FieldReader fields(data, size);
    const std::size_t capacity = fields.Number(2);
    const std::uint64_t fileSize = fields.Number(8);
    const auto crc = static_cast<std::uint32_t>(fields.Number(4));
    const std::string_view timeText = fields.Text();
    const std::string_view dateText = fields.Text();
    const std::string_view name = fields.Rest();

    std::unique_ptr<char[]> line(new char[capacity]);

    const std::size_t header = zavrik::FormatSfvHeader(line.get(), capacity, dateText, timeText);
    CheckBoundedWrite(line.get(), header, capacity,
                      kHeaderFixedText.size() + dateText.size() + timeText.size() +
                          zavrik::kWebAddress.size());

    char digits[24];
    const int sizeDigits =
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(fileSize));
    const std::size_t summary =
        zavrik::FormatSummaryLine(line.get(), capacity, fileSize, timeText, dateText, name);
    CheckBoundedWrite(line.get(), summary, capacity,
                      1 + std::max<std::size_t>(13, sizeDigits) + 2 +
                          std::max<std::size_t>(10, timeText.size()) + 1 +
                          std::max<std::size_t>(9, dateText.size()) + 1 + name.size() + 2);

    const std::size_t entry = zavrik::FormatEntryLine(line.get(), capacity, name, crc);
    CheckBoundedWrite(line.get(), entry, capacity, name.size() + 1 + 8 + 2);
    if (entry != 0 && IsReadableName(name)) {
        CheckEntryReadsBack(name, crc, {line.get(), entry});
    }
    return 0;
}
