// CRC-32/ISO-HDLC with one table look-up per byte, and the progress percentage.
#include "core/crc/Crc32.h"

#include <array>
#include <cmath>
#include <limits>

namespace zavrik {

namespace {

constexpr std::uint32_t ReflectedRound(std::uint32_t reg) {
    return (reg & 1u) != 0 ? (reg >> 1) ^ kCrcPolynomial : reg >> 1;
}

constexpr std::uint32_t TableEntry(std::uint32_t n) {
    std::uint32_t reg = n;
    for (int round = 0; round < 8; ++round) {
        reg = ReflectedRound(reg);
    }
    return reg;
}

constexpr std::array<std::uint32_t, kCrcTableSize> MakeTable() {
    std::array<std::uint32_t, kCrcTableSize> table{};
    for (std::uint32_t n = 0; n < kCrcTableSize; ++n) {
        table[n] = TableEntry(n);
    }
    return table;
}

// Built at compile time so Crc32Update needs no set-up call.
constexpr std::array<std::uint32_t, kCrcTableSize> kTable = MakeTable();

std::int32_t ClampToInt32(double value) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (value <= kLowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= kHighest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

void FillCrcTable(std::uint32_t* table) {
    for (std::uint32_t n = 0; n < kCrcTableSize; ++n) {
        table[n] = TableEntry(n);
    }
}

std::uint32_t CrcUpdateTable(const std::uint32_t* table, std::uint32_t reg,
                             std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        reg = (reg >> 8) ^ table[(reg ^ byte) & 0xFFu];
    }
    return reg;
}

std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // A finished CRC turns back into the raw register by the same XOR that finished it.
    return CrcFinish(CrcUpdateTable(kTable.data(), crc ^ kCrcFinalXor, bytes));
}

std::int32_t PercentOf(std::int64_t done, std::int64_t whole, std::int32_t scale) {
    if (whole == 0) {
        return 0;
    }
    // Volatile stores round each step to double, also on x87 where the registers
    // hold more precision; the result at halves depends on that rounding.
    volatile double quotient = static_cast<double>(done) / static_cast<double>(whole);
    volatile double scaled = quotient * static_cast<double>(scale);
    return ClampToInt32(std::nearbyint(scaled));
}

} // namespace zavrik
