// CRC-32 by carry-less multiplication (SSE4.1 and PCLMULQDQ): four 128-bit
// accumulators fold 64 bytes per step, then fold into one, whose 16 bytes and
// the last few go through the tables. Built with -msse4.1 -mpclmul.
#include "crc/Crc32.h"
#include "crc/CrcKernels.h"

#include <immintrin.h>

#include <cstring>

#if defined(__i386__)
// Win32 threads start with the stack aligned to 4 bytes only.
#define ZAVRIK_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ZAVRIK_SIMD_ENTRY
#endif

namespace zavrik {

namespace {

// Folding distance D takes the pair x^(D+32), x^(D-32) mod P, bit-reflected and
// shifted left by one; the low half multiplies the accumulator's low 64 bits.
// Built from 32-bit halves: i686 has no 64-bit move into an XMM register.
inline __m128i FoldConstants(std::uint64_t low, std::uint64_t high) {
    return _mm_set_epi32(static_cast<int>(high >> 32), static_cast<int>(high & 0xFFFFFFFFu),
                         static_cast<int>(low >> 32), static_cast<int>(low & 0xFFFFFFFFu));
}

inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// acc moved forward by the constants' distance, then the data found there added.
inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

constexpr std::size_t kStep = 64;

} // namespace

ZAVRIK_SIMD_ENTRY std::uint32_t Crc32Pclmul(std::uint32_t crc,
                                            std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kStep) {
        return Crc32Slice16(crc, bytes);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    // The raw register goes into the first four bytes of the message.
    const auto reg = static_cast<int>(crc ^ kCrcFinalXor);
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(reg));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += kStep;
    n -= kStep;
    const __m128i by512 = FoldConstants(0x154442BD4u, 0x1C6E41596u);
    for (; n >= kStep; p += kStep, n -= kStep) {
        x1 = Fold(x1, by512, Load(p));
        x2 = Fold(x2, by512, Load(p + 16));
        x3 = Fold(x3, by512, Load(p + 32));
        x4 = Fold(x4, by512, Load(p + 48));
    }
    const __m128i by128 = FoldConstants(0x1751997D0u, 0x0CCAA009Eu);
    __m128i x = Fold(Fold(Fold(x1, by128, x2), by128, x3), by128, x4);
    for (; n >= 16; p += 16, n -= 16) {
        x = Fold(x, by128, Load(p));
    }
    // The 128 bits left equal the message so far modulo the polynomial, so
    // their CRC from a zero register is the register for everything folded.
    std::uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
    const std::uint32_t soFar = Crc32Slice16(CrcFinish(0), folded);
    return Crc32Slice16(soFar, {p, n});
}

} // namespace zavrik
