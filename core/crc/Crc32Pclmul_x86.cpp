// CRC-32 by carry-less multiplication on 128-bit registers (SSE4.1 and
// PCLMULQDQ): the folding kernel of Crc32Fold_x86.h at 16 bytes, 64 bytes a
// step. Built with -msse4.1 -mpclmul.
#include "core/crc/Crc32Fold_x86.h"

namespace zavrik {

namespace {

// The 128-bit parts for FoldCrc32. An input of 100 bytes loads 64, folds two single registers of
// 16, and leaves 4 for the tables.
struct Lanes128 {
    using Vector = __m128i;
    static constexpr std::size_t kBytes = 16;
    // FoldCrc32 loads four registers before checking the length again, so a smaller minimum would
    // read past the input.
    static constexpr std::size_t kMinBytes = 4 * kBytes;
    static std::uint32_t Narrower(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
        return Crc32Slice16(crc, bytes);
    }
    static constexpr std::uint64_t kFoldFourLow = 0x154442BD4u, kFoldFourHigh = 0x1C6E41596u;
    // One vector is one 128-bit lane here, so the within-lane pair serves.
    static constexpr std::uint64_t kFoldOneLow = kFold128Low, kFoldOneHigh = kFold128High;

    static Vector Load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    // 0x00 selects the low 64 bits of both operands, 0x11 below the high ones.
    static Vector ClmulLow(Vector a, Vector b) { return _mm_clmulepi64_si128(a, b, 0x00); }
    static Vector ClmulHigh(Vector a, Vector b) { return _mm_clmulepi64_si128(a, b, 0x11); }
    static Vector Constants(std::uint64_t low, std::uint64_t high) {
        return FoldPair128(low, high);
    }
    // The upper 96 bits become zero, so the XOR changes only the first four message bytes.
    static Vector WithRegister(int reg) { return _mm_cvtsi32_si128(reg); }
    static __m128i To128(Vector x) { return x; }
};

} // namespace

ZAVRIK_SIMD_ENTRY std::uint32_t Crc32Pclmul(std::uint32_t crc,
                                            std::span<const std::uint8_t> bytes) {
    return FoldCrc32<Lanes128>(crc, bytes);
}

} // namespace zavrik
