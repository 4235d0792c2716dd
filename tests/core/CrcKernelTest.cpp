// The kernel pick, and the folding kernels at every length across their step
// sizes, where a wrong hand-over between the wide and the narrow paths shows.
#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"
#include "tests/core/KernelTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zavrik {

namespace {

TEST(CrcKernelPick, PicksTheFastestAvailableKernel) {
    const std::span<const CrcKernel> kernels = CrcKernels();
    const CrcKernel* fastest = nullptr;
    for (const CrcKernel& kernel : kernels) {
        if (kernel.available()) {
            fastest = &kernel;
        }
    }
    ASSERT_NE(nullptr, fastest);
    EXPECT_STREQ(fastest->name, PickCrcKernel().name);
    EXPECT_STRNE("ByteTable", PickCrcKernel().name);
    std::printf("[ picked   ] %s\n", PickCrcKernel().name);
}

TEST(CrcKernelPick, ListsTheCarrylessKernelsOnX86) {
#if defined(__i386__) || defined(__x86_64__)
    std::vector<std::string> names;
    for (const CrcKernel& kernel : CrcKernels()) {
        names.emplace_back(kernel.name);
    }
    EXPECT_EQ((std::vector<std::string>{"ByteTable", "Slice16", "Pclmul", "Vpclmul256"}), names);
#else
    GTEST_SKIP() << "the carry-less kernels are built for x86 only";
#endif
}

using CrcKernelLengths = KernelTest;

// The byte table is the reference; every length up to past four wide steps,
// each from a register that is not the preset, so the register's entry counts.
TEST_P(CrcKernelLengths, AgreesWithTheByteTableAtEveryLength) {
    const std::vector<std::uint8_t> data = RandomBytes(1200, 5);
    const std::span<const std::uint8_t> all(data);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        const std::uint32_t start = 0x9E3779B9u * static_cast<std::uint32_t>(length + 1);
        const std::uint32_t expected = Crc32Update(start, all.first(length));
        const std::uint32_t actual = GetParam().update(start, all.first(length));
        if (expected != actual) {
            ADD_FAILURE() << "length " << length << ": expected " << std::hex << expected
                          << ", actual " << actual;
            return; // one length is enough to show it
        }
    }
}

// A buffer as large as the read blocks several times over, in one call.
TEST_P(CrcKernelLengths, AgreesOnAMegabyteInOneCall) {
    const std::vector<std::uint8_t> data = RandomBytes(1 << 20, 6);
    EXPECT_EQ(Crc32Update(0, data), GetParam().update(0, data));
}

std::vector<CrcKernel> KernelsButTheReference() {
    const std::span<const CrcKernel> kernels = CrcKernels();
    return {kernels.begin() + 1, kernels.end()};
}

INSTANTIATE_TEST_SUITE_P(FasterKernels, CrcKernelLengths,
                         testing::ValuesIn(KernelsButTheReference()),
                         [](const testing::TestParamInfo<CrcKernel>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zavrik
