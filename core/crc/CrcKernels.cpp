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

constexpr std::uint32_t kLeaf1EcxSse41 = 1u << 19;
constexpr std::uint32_t kLeaf1EcxPclmul = 1u << 1;
constexpr std::uint32_t kLeaf1EcxOsxsave = 1u << 27;
constexpr std::uint32_t kLeaf1EcxAvx = 1u << 28;
constexpr std::uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr std::uint32_t kLeaf7EcxVpclmul = 1u << 10;
// The SSE (XMM) and AVX (upper YMM) states: both, or a thread switch loses
// the upper halves of the wide kernel's registers.
constexpr std::uint32_t kXcr0SseAndYmm = 0x6u;

bool HasAll(std::uint32_t word, std::uint32_t bits) {
    return (word & bits) == bits;
}

bool HasWideKernelBits(const CpuidFeatures& cpu) {
    return HasAll(cpu.leaf1Ecx, kLeaf1EcxOsxsave | kLeaf1EcxAvx) && cpu.maxLeaf >= 7 &&
           HasAll(cpu.leaf7Ebx, kLeaf7EbxAvx2) && HasAll(cpu.leaf7Ecx, kLeaf7EcxVpclmul);
}

#if ZAVRIK_CRC_X86

std::uint32_t CpuidWord(unsigned leaf, unsigned& ebx, unsigned& ecx) {
    unsigned eax = 0, edx = 0;
    if (__get_cpuid_count(leaf, 0, &eax, &ebx, &ecx, &edx) == 0) {
        ebx = ecx = 0;
        return 0;
    }
    return eax;
}

CpuidFeatures ReadCpuidFeatures() {
    CpuidFeatures cpu;
    unsigned ebx = 0, ecx = 0;
    cpu.maxLeaf = CpuidWord(0, ebx, ecx);
    CpuidWord(1, ebx, ecx);
    cpu.leaf1Ecx = ecx;
    if (cpu.maxLeaf >= 7) {
        CpuidWord(7, ebx, ecx);
        cpu.leaf7Ebx = ebx;
        cpu.leaf7Ecx = ecx;
    }
    return cpu;
}

// XCR0 says which register states the system saves on a thread switch. The
// instruction is spelled in bytes so this file needs no -mxsave.
std::uint32_t ReadXcr0() {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

CrcKernelLevel ThisCpusLevel() {
    return ChooseCrcKernel(ReadCpuidFeatures(), ReadXcr0);
}

#endif

} // namespace

CrcKernelLevel ChooseCrcKernel(const CpuidFeatures& cpu,
                               const std::function<std::uint32_t()>& readXcr0) {
    if (!HasAll(cpu.leaf1Ecx, kLeaf1EcxSse41 | kLeaf1EcxPclmul)) {
        return CrcKernelLevel::Slice16;
    }
    if (HasWideKernelBits(cpu) && HasAll(readXcr0(), kXcr0SseAndYmm)) {
        return CrcKernelLevel::Vpclmul256;
    }
    return CrcKernelLevel::Pclmul;
}

bool CpuRunsPclmul() {
#if ZAVRIK_CRC_X86
    return ThisCpusLevel() != CrcKernelLevel::Slice16;
#else
    return false;
#endif
}

bool CpuRunsVpclmul256() {
#if ZAVRIK_CRC_X86
    return ThisCpusLevel() == CrcKernelLevel::Vpclmul256;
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
