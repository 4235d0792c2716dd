// CRC-32/ISO-HDLC arithmetic: the look-up table, the block update, preset and
// final XOR, and the progress percentage. Pure integer code, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zavrik {

inline constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u; // reflected
inline constexpr std::uint32_t kCrcPreset = 0xFFFFFFFFu;
inline constexpr std::uint32_t kCrcFinalXor = 0xFFFFFFFFu;
inline constexpr std::size_t kCrcTableSize = 256;

// Fills table[0..255]: entry n is eight reflected shift/XOR rounds applied to n.
void FillCrcTable(std::uint32_t* table);

// Folds bytes into a running register with one table look-up per byte.
// The register is the raw one: start from kCrcPreset, finish with CrcFinish.
std::uint32_t CrcUpdateTable(const std::uint32_t* table, std::uint32_t reg,
                             std::span<const std::uint8_t> bytes);

inline constexpr std::uint32_t CrcFinish(std::uint32_t reg) {
    return reg ^ kCrcFinalXor;
}

// The kernel shape every implementation shares: crc = update(crc, bytes), where
// crc is a finished CRC-32 (0 for no bytes yet), so calls chain across blocks.
std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// One-shot CRC-32 of a buffer.
inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    return Crc32Update(0, bytes);
}

// done / whole * scale, rounded half to even, as a signed 32-bit percentage.
// Operands are 64-bit so files of 2 GiB and more give true figures; for values
// that fit 32 bits the result equals the 32-bit computation. A divisor of 0
// gives 0; results beyond the 32-bit range are clamped to it.
std::int32_t PercentOf(std::int64_t done, std::int64_t whole, std::int32_t scale = 100);

} // namespace zavrik
