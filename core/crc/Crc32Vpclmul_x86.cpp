// CRC-32 by carry-less multiplication on 256-bit registers (AVX2 and
// VPCLMULQDQ): the folding kernel of Crc32Fold_x86.h at 32 bytes, two 128-bit
// lanes each, 128 bytes a step. Built with -mavx2 -mvpclmulqdq -mpclmul.
#include "core/crc/Crc32Fold_x86.h"

namespace zavrik {

namespace {

struct Lanes256 {
    using Vector = __m256i;
    static constexpr std::size_t kBytes = 32;
    // Below two steps the set-up would cost more than the wide folding gains.
    static constexpr std::size_t kMinBytes = 8 * kBytes;
    static std::uint32_t Narrower(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
        return Crc32Pclmul(crc, bytes);
    }
    static constexpr std::uint64_t kFoldFourLow = 0x1E88EF372u, kFoldFourHigh = 0x14A7FE880u;
    static constexpr std::uint64_t kFoldOneLow = 0x0F1DA05AAu, kFoldOneHigh = 0x15A546366u;

    static Vector Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector ClmulLow(Vector a, Vector b) { return _mm256_clmulepi64_epi128(a, b, 0x00); }
    static Vector ClmulHigh(Vector a, Vector b) { return _mm256_clmulepi64_epi128(a, b, 0x11); }
    static Vector Constants(std::uint64_t low, std::uint64_t high) {
        return _mm256_broadcastsi128_si256(FoldPair128(low, high));
    }
    static Vector WithRegister(int reg) { return _mm256_zextsi128_si256(_mm_cvtsi32_si128(reg)); }
    // The low lane holds the earlier bytes: fold it onto the high lane.
    static __m128i To128(Vector x) {
        const __m128i k = FoldPair128(kFold128Low, kFold128High);
        const __m128i low = _mm256_castsi256_si128(x);
        return _mm_xor_si128(
            _mm_xor_si128(_mm_clmulepi64_si128(low, k, 0x00), _mm_clmulepi64_si128(low, k, 0x11)),
            _mm256_extracti128_si256(x, 1));
    }
};

} // namespace

ZAVRIK_SIMD_ENTRY std::uint32_t Crc32Vpclmul256(std::uint32_t crc,
                                                std::span<const std::uint8_t> bytes) {
    return FoldCrc32<Lanes256>(crc, bytes);
}

} // namespace zavrik
