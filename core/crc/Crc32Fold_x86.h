// The carry-less-multiply folding kernel, written once for any register width.
// Each kernel's translation unit includes it with the vector type and target
// flags of its width: four accumulators fold four registers per step, then
// fold into one, which takes the whole registers left; that one is brought
// down to 128 bits, whose 16 bytes and the last few go through the tables.
#pragma once

#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__i386__)
// Win32 threads start with the stack aligned to 4 bytes only.
#define ZAVRIK_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ZAVRIK_SIMD_ENTRY
#endif

namespace zavrik {

// Internal to each including file: the same code built with other target flags
// must never be merged across them, or a 256-bit build could stand in for the
// 128-bit one on a processor without AVX.
namespace {

// Folding distance D takes the pair x^(D+32), x^(D-32) mod P, bit-reflected and
// shifted left by one; the low one multiplies each lane's low 64 bits. The
// pairs for 128 bits fold within one 128-bit lane.
inline constexpr std::uint64_t kFold128Low = 0x1751997D0u, kFold128High = 0x0CCAA009Eu;

// Lanes gives: Vector and kBytes (its width); kMinBytes and Narrower, the
// kernel for inputs too short to pay for the set-up here; Load, Xor,
// ClmulLow (lane-wise low x low 64 bits) and ClmulHigh (high x high);
// Constants(low, high), the pair in every 128-bit lane; WithRegister, which
// puts the raw register into the first four bytes of a vector; the pairs
// kFoldFourLow/High (distance four vectors) and kFoldOneLow/High (one
// vector); and To128, which folds a vector's lanes into one 128-bit value.
template <class Lanes>
inline std::uint32_t FoldCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    using Vector = typename Lanes::Vector;
    constexpr std::size_t kWidth = Lanes::kBytes;
    constexpr std::size_t kStep = 4 * kWidth;
    if (bytes.size() < Lanes::kMinBytes) {
        return Lanes::Narrower(crc, bytes);
    }
    const auto fold = [](Vector acc, Vector k, Vector next) {
        return Lanes::Xor(Lanes::Xor(Lanes::ClmulLow(acc, k), Lanes::ClmulHigh(acc, k)), next);
    };
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    const auto reg = static_cast<int>(crc ^ kCrcFinalXor);
    Vector x1 = Lanes::Xor(Lanes::Load(p), Lanes::WithRegister(reg));
    Vector x2 = Lanes::Load(p + kWidth);
    Vector x3 = Lanes::Load(p + 2 * kWidth);
    Vector x4 = Lanes::Load(p + 3 * kWidth);
    p += kStep;
    n -= kStep;
    const Vector byFour = Lanes::Constants(Lanes::kFoldFourLow, Lanes::kFoldFourHigh);
    for (; n >= kStep; p += kStep, n -= kStep) {
        x1 = fold(x1, byFour, Lanes::Load(p));
        x2 = fold(x2, byFour, Lanes::Load(p + kWidth));
        x3 = fold(x3, byFour, Lanes::Load(p + 2 * kWidth));
        x4 = fold(x4, byFour, Lanes::Load(p + 3 * kWidth));
    }
    const Vector byOne = Lanes::Constants(Lanes::kFoldOneLow, Lanes::kFoldOneHigh);
    Vector x = fold(fold(fold(x1, byOne, x2), byOne, x3), byOne, x4);
    for (; n >= kWidth; p += kWidth, n -= kWidth) {
        x = fold(x, byOne, Lanes::Load(p));
    }
    // The 128 bits left equal the message so far modulo the polynomial, so
    // their CRC from a zero register is the register for everything folded.
    std::uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), Lanes::To128(x));
    const std::uint32_t soFar = Crc32Slice16(CrcFinish(0), folded);
    return Crc32Slice16(soFar, {p, n});
}

// The 128-bit pair in both 32-bit halves of each 64-bit lane, built from
// 32-bit parts: i686 has no 64-bit move into an XMM register.
inline __m128i FoldPair128(std::uint64_t low, std::uint64_t high) {
    return _mm_set_epi32(static_cast<int>(high >> 32), static_cast<int>(high & 0xFFFFFFFFu),
                         static_cast<int>(low >> 32), static_cast<int>(low & 0xFFFFFFFFu));
}

} // namespace

} // namespace zavrik
