// The SFV text format: the reader that turns bytes into entries, and the
// texts of the lines the maker writes. Works on bytes; no files, no windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace zavrik {

inline constexpr std::size_t kSfvMaxNameBytes = 255;
inline constexpr std::size_t kSfvCrcTextBytes = 8;

// The project's web address, written on the second header line of every SFV
// file made and shown in the About box.
inline constexpr std::string_view kWebAddress = "https://zavrik.example.org/";

struct SfvEntry {
    std::string_view name;    // 1..255 bytes, no space, legal first byte
    std::string_view crcText; // exactly 8 bytes, unchanged
};

enum class SfvVerdict { Accepted, Refused };

// Receives each entry the moment its CRC text has been taken. The views point
// into the text being parsed and live as long as it does.
using SfvEntrySink = void (*)(void* context, const SfvEntry& entry);

// One forward pass over the text; never reads past its last byte.
SfvVerdict ParseSfvText(std::span<const std::uint8_t> text, SfvEntrySink sink, void* context);

template <class Receiver>
SfvVerdict ParseSfvText(std::span<const std::uint8_t> text, Receiver&& receiver) {
    return ParseSfvText(
        text,
        [](void* context, const SfvEntry& entry) {
            (*static_cast<std::remove_reference_t<Receiver>*>(context))(entry);
        },
        const_cast<void*>(static_cast<const void*>(&receiver)));
}

// The line writers format into a caller's buffer and always terminate it. Each
// returns the length written without the terminator, or 0 when the text does
// not fit in capacity (the buffer then holds an empty string).

// The three header lines, each ended by CR LF.
std::size_t FormatSfvHeader(char* out, std::size_t capacity, std::string_view dateText,
                            std::string_view timeText);

// ";%13lu  %10s %9s %s\r\n" with a 64-bit size, so sizes of 4 GiB and more show in full.
std::size_t FormatSummaryLine(char* out, std::size_t capacity, std::uint64_t size,
                              std::string_view timeText, std::string_view dateText,
                              std::string_view name);

// "%s %08lX\r\n".
std::size_t FormatEntryLine(char* out, std::size_t capacity, std::string_view name,
                            std::uint32_t crc);

// Eight upper-case hexadecimal digits ("%08lX") into out[0..8], terminated.
void FormatCrcText(char (&out)[9], std::uint32_t crc);

} // namespace zavrik
