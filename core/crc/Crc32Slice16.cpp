// Slicing-by-16: table k holds the register effect of a byte followed by k zero
// bytes, so sixteen look-ups fold sixteen bytes at once. Portable C++.
#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"

#include <array>

namespace zavrik {

namespace {

constexpr std::size_t kSlices = 16;
using SliceTables = std::array<std::array<std::uint32_t, kCrcTableSize>, kSlices>;

constexpr std::uint32_t ByteEntry(std::uint32_t n) {
    for (int round = 0; round < 8; ++round) {
        n = (n & 1u) != 0 ? (n >> 1) ^ kCrcPolynomial : n >> 1;
    }
    return n;
}

constexpr SliceTables MakeSliceTables() {
    SliceTables tables{};
    for (std::uint32_t n = 0; n < kCrcTableSize; ++n) {
        tables[0][n] = ByteEntry(n);
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (std::size_t n = 0; n < kCrcTableSize; ++n) {
            const std::uint32_t prev = tables[k - 1][n];
            tables[k][n] = (prev >> 8) ^ tables[0][prev & 0xFFu];
        }
    }
    return tables;
}

constexpr SliceTables kSliceTables = MakeSliceTables();

// Little-endian word from four bytes; compilers make one load of it on x86.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Looks up the four bytes of word w in tables first, first-1, first-2, first-3.
inline std::uint32_t Slice4(std::uint32_t w, std::size_t first) {
    const auto& t = kSliceTables;
    return t[first][w & 0xFFu] ^ t[first - 1][(w >> 8) & 0xFFu] ^ t[first - 2][(w >> 16) & 0xFFu] ^
           t[first - 3][w >> 24];
}

} // namespace

std::uint32_t Crc32Slice16(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    std::uint32_t reg = crc ^ kCrcFinalXor;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= kSlices; p += kSlices, n -= kSlices) {
        reg = Slice4(LoadLe32(p) ^ reg, 15) ^ Slice4(LoadLe32(p + 4), 11) ^
              Slice4(LoadLe32(p + 8), 7) ^ Slice4(LoadLe32(p + 12), 3);
    }
    // The last bytes go one look-up each.
    return CrcFinish(CrcUpdateTable(kSliceTables[0].data(), reg, {p, n}));
}

} // namespace zavrik
