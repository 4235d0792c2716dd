// CRC-32 by carry-less multiplication on 256-bit registers (AVX2 and
// VPCLMULQDQ): four accumulators of two lanes each fold 128 bytes per step.
// What is left after them goes to the 128-bit kernel. Built with -mavx2
// -mvpclmulqdq -mpclmul.
#include "crc/Crc32.h"
#include "crc/CrcKernels.h"

#include <immintrin.h>

#if defined(__i386__)
// Win32 threads start with the stack aligned to 4 bytes only.
#define ZAVRIK_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ZAVRIK_SIMD_ENTRY
#endif

namespace zavrik {

namespace {

// The same pair of constants in both lanes; see Crc32Pclmul_x86.cpp for their
// meaning. Built from 32-bit halves for i686.
inline __m256i FoldConstants(std::uint64_t low, std::uint64_t high) {
    const auto lo32 = [](std::uint64_t v) { return static_cast<int>(v & 0xFFFFFFFFu); };
    const auto hi32 = [](std::uint64_t v) { return static_cast<int>(v >> 32); };
    return _mm256_setr_epi32(lo32(low), hi32(low), lo32(high), hi32(high), lo32(low), hi32(low),
                             lo32(high), hi32(high));
}

inline __m128i FoldConstants128(std::uint64_t low, std::uint64_t high) {
    return _mm256_castsi256_si128(FoldConstants(low, high));
}

inline __m256i Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i Fold(__m256i acc, __m256i k, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(acc, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(acc, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

inline __m128i Fold128(__m128i acc, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

constexpr std::size_t kStep = 128;

} // namespace

ZAVRIK_SIMD_ENTRY std::uint32_t Crc32Vpclmul256(std::uint32_t crc,
                                                std::span<const std::uint8_t> bytes) {
    // Below two steps the set-up would cost more than the wide folding gains.
    if (bytes.size() < 2 * kStep) {
        return Crc32Pclmul(crc, bytes);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    const auto reg = static_cast<int>(crc ^ kCrcFinalXor);
    __m256i y1 = _mm256_xor_si256(Load(p), _mm256_setr_epi32(reg, 0, 0, 0, 0, 0, 0, 0));
    __m256i y2 = Load(p + 32);
    __m256i y3 = Load(p + 64);
    __m256i y4 = Load(p + 96);
    p += kStep;
    n -= kStep;
    const __m256i by1024 = FoldConstants(0x1E88EF372u, 0x14A7FE880u);
    for (; n >= kStep; p += kStep, n -= kStep) {
        y1 = Fold(y1, by1024, Load(p));
        y2 = Fold(y2, by1024, Load(p + 32));
        y3 = Fold(y3, by1024, Load(p + 64));
        y4 = Fold(y4, by1024, Load(p + 96));
    }
    const __m256i by256 = FoldConstants(0x0F1DA05AAu, 0x15A546366u);
    const __m256i y = Fold(Fold(Fold(y1, by256, y2), by256, y3), by256, y4);
    // The low lane holds the earlier bytes: fold it onto the high lane.
    const __m128i by128 = FoldConstants128(0x1751997D0u, 0x0CCAA009Eu);
    const __m128i x = Fold128(_mm256_castsi256_si128(y), by128, _mm256_extracti128_si256(y, 1));
    std::uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
    const std::uint32_t soFar = Crc32Slice16(CrcFinish(0), folded);
    return Crc32Pclmul(soFar, {p, n});
}

} // namespace zavrik
