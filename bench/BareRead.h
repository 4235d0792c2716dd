// The floor under every CRC kernel: each byte of the buffer read once, 64 at a
// time, and combined by XOR, with no checksum arithmetic at all. It has the
// kernels' shape, so it runs in their tables side by side with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

// Win32 threads start with the stack aligned to 4 bytes only.
__attribute__((target("sse2"), force_align_arg_pointer)) inline std::uint32_t
BareRead(std::uint32_t seed, std::span<const std::uint8_t> bytes) {
    const auto* p = reinterpret_cast<const __m128i*>(bytes.data());
    const std::size_t steps = bytes.size() / 64;
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(seed)), b = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128(), d = _mm_setzero_si128();
    for (std::size_t k = 0; k < steps; ++k, p += 4) {
        a = _mm_xor_si128(a, _mm_loadu_si128(p));
        b = _mm_xor_si128(b, _mm_loadu_si128(p + 1));
        c = _mm_xor_si128(c, _mm_loadu_si128(p + 2));
        d = _mm_xor_si128(d, _mm_loadu_si128(p + 3));
    }
    const __m128i all = _mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
    std::uint32_t x = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(all) ^ _mm_cvtsi128_si32(_mm_srli_si128(all, 4)) ^
        _mm_cvtsi128_si32(_mm_srli_si128(all, 8)) ^ _mm_cvtsi128_si32(_mm_srli_si128(all, 12)));
    for (std::size_t i = steps * 64; i < bytes.size(); ++i) {
        x ^= bytes[i];
    }
    return x;
}

#else

inline std::uint32_t BareRead(std::uint32_t seed, std::span<const std::uint8_t> bytes) {
    std::uint32_t x = seed;
    for (std::uint8_t byte : bytes) {
        x ^= byte;
    }
    return x;
}

#endif
