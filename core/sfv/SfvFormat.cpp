// The SFV reader (one forward pass, views into the text) and the line writers
// (bounded appends into the caller's buffer).
#include "core/sfv/SfvFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zavrik {

namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kLineFeed = 0x0A;

bool IsSkippedBlank(std::uint8_t byte) {
    return byte == 0x09 || byte == kLineFeed || byte == 0x0D || byte == kSpace;
}

std::string_view ViewOf(std::span<const std::uint8_t> text, std::size_t begin, std::size_t size) {
    return {reinterpret_cast<const char*>(text.data()) + begin, size};
}

// Index just past the next LF at or after pos, or the end of the text.
std::size_t SkipThroughLineFeed(std::span<const std::uint8_t> text, std::size_t pos) {
    const void* found = std::memchr(text.data() + pos, kLineFeed, text.size() - pos);
    if (found == nullptr) {
        return text.size();
    }
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text.data()) + 1;
}

// Length of the name that starts at pos, or 0 when no space follows it within
// the longest allowed name (the name would reach the end or 256 bytes).
std::size_t NameLengthAt(std::span<const std::uint8_t> text, std::size_t pos) {
    const std::size_t window = std::min(kSfvMaxNameBytes + 1, text.size() - pos);
    const void* space = std::memchr(text.data() + pos, kSpace, window);
    if (space == nullptr) {
        return 0;
    }
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(space) - text.data()) - pos;
}

// Appends into a fixed buffer; once something does not fit, the whole text is dropped.
class BoundedText {
  public:
    BoundedText(char* out, std::size_t capacity)
        : out_(out), capacity_(capacity), overflowed_(capacity == 0) {}

    void Append(std::string_view text) {
        if (overflowed_ || text.size() >= capacity_ - length_) {
            overflowed_ = true;
            return;
        }
        std::memcpy(out_ + length_, text.data(), text.size());
        length_ += text.size();
    }

    // Right-aligned in width columns, padded with spaces; a longer text is never cut.
    void AppendRightAligned(std::string_view text, std::size_t width) {
        for (std::size_t pad = text.size(); pad < width; ++pad) {
            Append(" ");
        }
        Append(text);
    }

    std::size_t Finish() {
        if (capacity_ == 0) {
            return 0;
        }
        if (overflowed_) {
            length_ = 0;
        }
        out_[length_] = '\0';
        return length_;
    }

  private:
    char* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool overflowed_;
};

} // namespace

SfvVerdict ParseSfvText(std::span<const std::uint8_t> text, SfvEntrySink sink, void* context) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::uint8_t byte = text[pos];
        if (byte == ';') {
            pos = SkipThroughLineFeed(text, pos);
            continue;
        }
        if (IsSkippedBlank(byte)) {
            ++pos;
            continue;
        }
        const std::size_t nameLength = NameLengthAt(text, pos);
        if (nameLength == 0) {
            return SfvVerdict::Refused;
        }
        const std::size_t crcPos = pos + nameLength + 1;
        if (text.size() - crcPos < kSfvCrcTextBytes) {
            return SfvVerdict::Refused; // also when the space is the last byte
        }
        sink(context,
             SfvEntry{ViewOf(text, pos, nameLength), ViewOf(text, crcPos, kSfvCrcTextBytes)});
        pos = SkipThroughLineFeed(text, crcPos + kSfvCrcTextBytes);
    }
    return SfvVerdict::Accepted;
}

std::size_t FormatSfvHeader(char* out, std::size_t capacity, std::string_view dateText,
                            std::string_view timeText) {
    BoundedText line(out, capacity);
    line.Append(";32-bit CRC calculated by Zavrik v1.0 on ");
    line.Append(dateText);
    line.Append(" at ");
    line.Append(timeText);
    line.Append("\r\n;Get Zavrik at ");
    line.Append(kWebAddress);
    line.Append("\r\n;\r\n");
    return line.Finish();
}

std::size_t FormatSummaryLine(char* out, std::size_t capacity, std::uint64_t size,
                              std::string_view timeText, std::string_view dateText,
                              std::string_view name) {
    char digits[20]; // 18446744073709551615 has 20 digits
    const auto converted = std::to_chars(digits, digits + sizeof digits, size);
    BoundedText line(out, capacity);
    line.Append(";");
    line.AppendRightAligned({digits, static_cast<std::size_t>(converted.ptr - digits)}, 13);
    line.Append("  ");
    line.AppendRightAligned(timeText, 10);
    line.Append(" ");
    line.AppendRightAligned(dateText, 9);
    line.Append(" ");
    line.Append(name);
    line.Append("\r\n");
    return line.Finish();
}

std::size_t FormatEntryLine(char* out, std::size_t capacity, std::string_view name,
                            std::uint32_t crc) {
    char crcText[9];
    FormatCrcText(crcText, crc);
    BoundedText line(out, capacity);
    line.Append(name);
    line.Append(" ");
    line.Append({crcText, kSfvCrcTextBytes});
    line.Append("\r\n");
    return line.Finish();
}

void FormatCrcText(char (&out)[9], std::uint32_t crc) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (int digit = 7; digit >= 0; --digit) {
        out[digit] = kHexDigits[crc & 0xFu];
        crc >>= 4;
    }
    out[8] = '\0';
}

} // namespace zavrik
