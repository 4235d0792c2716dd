// The CRC-32 kernels side by side, from one table look-up per byte to
// carry-less multiplication, and the pick of the fastest the processor and the
// system allow. Every kernel has the shape of Crc32Update and gives its result.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace zavrik {

using CrcKernelFn = std::uint32_t (*)(std::uint32_t crc, std::span<const std::uint8_t> bytes);

struct CrcKernel {
    const char* name;
    const char* needs;   // the processor features it runs on, for messages
    bool (*available)(); // whether this processor and system run it
    CrcKernelFn update;
};

// Every kernel built into this program, slowest first; the ones the processor
// lacks are listed too, so tests can say what they skipped.
std::span<const CrcKernel> CrcKernels();

// The fastest available kernel, found from CPUID; never the byte table, since
// slicing-by-16 runs everywhere.
const CrcKernel& PickCrcKernel();

// Portable: sixteen bytes per step through sixteen tables.
std::uint32_t Crc32Slice16(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// x86 only, each in a translation unit of its own built with its own target
// flags; call them only when the matching test below says yes.
std::uint32_t Crc32Pclmul(std::uint32_t crc, std::span<const std::uint8_t> bytes);
std::uint32_t Crc32Vpclmul256(std::uint32_t crc, std::span<const std::uint8_t> bytes);
bool CpuRunsPclmul();     // SSE4.1 and PCLMULQDQ
bool CpuRunsVpclmul256(); // AVX2 and VPCLMULQDQ, with the system saving YMM state

// The CPUID words the kernel choice reads.
struct CpuidFeatures {
    std::uint32_t maxLeaf = 0;  // leaf 0, EAX: the highest leaf the processor answers
    std::uint32_t leaf1Ecx = 0; // SSE4.1, PCLMULQDQ, OSXSAVE, AVX
    std::uint32_t leaf7Ebx = 0; // leaf 7 subleaf 0: AVX2
    std::uint32_t leaf7Ecx = 0; // leaf 7 subleaf 0: VPCLMULQDQ
};

enum class CrcKernelLevel { Slice16, Pclmul, Vpclmul256 };

// The fastest kernel level these words allow, portable so any build can test
// it. readXcr0 gives the register states the system saves (XGETBV); it is
// called only when OSXSAVE says the system has turned that instruction on,
// since without it the instruction faults.
CrcKernelLevel ChooseCrcKernel(const CpuidFeatures& cpu,
                               const std::function<std::uint32_t()>& readXcr0);

} // namespace zavrik
