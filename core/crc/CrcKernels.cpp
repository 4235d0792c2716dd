// The kernel table and the pick from CPUID. The x86 kernels are listed only in
// builds that compile them (ZAVRIK_CRC_X86, set by the build for x86 targets).
#include "core/crc/CrcKernels.h"

#include "core/crc/Crc32.h"

#if ZAVRIK_CRC_X86
#include <cpuid.h>
#endif

namespace zavrik {

namespace {

bool Always() {
    return true;
}

#if ZAVRIK_CRC_X86

struct CpuidWords {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidWords Cpuid(unsigned leaf) {
    CpuidWords w;
    if (__get_cpuid_count(leaf, 0, &w.eax, &w.ebx, &w.ecx, &w.edx) == 0) {
        return CpuidWords{};
    }
    return w;
}

// XCR0 says which register states the system saves on a thread switch. The
// instruction is spelled in bytes so this file needs no -mxsave.
std::uint32_t ReadXcr0() {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

constexpr unsigned kLeaf1EcxSse41 = 1u << 19;
constexpr unsigned kLeaf1EcxPclmul = 1u << 1;
constexpr unsigned kLeaf1EcxOsxsave = 1u << 27;
constexpr unsigned kLeaf1EcxAvx = 1u << 28;
constexpr unsigned kLeaf7EbxAvx2 = 1u << 5;
constexpr unsigned kLeaf7EcxVpclmul = 1u << 10;
constexpr std::uint32_t kXcr0SseAndYmm = 0x6u;

bool HasAll(unsigned word, unsigned bits) {
    return (word & bits) == bits;
}

#endif

} // namespace

bool CpuRunsPclmul() {
#if ZAVRIK_CRC_X86
    return HasAll(Cpuid(1).ecx, kLeaf1EcxSse41 | kLeaf1EcxPclmul);
#else
    return false;
#endif
}

bool CpuRunsVpclmul256() {
#if ZAVRIK_CRC_X86
    const CpuidWords leaf1 = Cpuid(1);
    if (!HasAll(leaf1.ecx, kLeaf1EcxSse41 | kLeaf1EcxPclmul | kLeaf1EcxOsxsave | kLeaf1EcxAvx)) {
        return false;
    }
    if (!HasAll(ReadXcr0(), kXcr0SseAndYmm)) {
        return false;
    }
    if (Cpuid(0).eax < 7) {
        return false;
    }
    const CpuidWords leaf7 = Cpuid(7);
    return HasAll(leaf7.ebx, kLeaf7EbxAvx2) && HasAll(leaf7.ecx, kLeaf7EcxVpclmul);
#else
    return false;
#endif
}

namespace {

constexpr CrcKernel kKernelTable[] = {
    {"ByteTable", "nothing", Always, Crc32Update},
    {"Slice16", "nothing", Always, Crc32Slice16},
#if ZAVRIK_CRC_X86
    {"Pclmul", "SSE4.1 and PCLMULQDQ", CpuRunsPclmul, Crc32Pclmul},
    {"Vpclmul256", "AVX2 and VPCLMULQDQ with YMM state saved by the system", CpuRunsVpclmul256,
     Crc32Vpclmul256},
#endif
};

} // namespace

std::span<const CrcKernel> CrcKernels() {
    return kKernelTable;
}

const CrcKernel& PickCrcKernel() {
    const std::span<const CrcKernel> kernels = CrcKernels();
    for (std::size_t k = kernels.size(); k-- > 1;) {
        if (kernels[k].available()) {
            return kernels[k];
        }
    }
    return kernels[0];
}

} // namespace zavrik
