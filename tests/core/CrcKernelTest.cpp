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

// The choice from CPUID words and XCR0, for processors and systems this one
// is not: a system that turns XSAVE on without saving the YMM state must not
// get the 256-bit kernel, and XCR0 must not be read where XGETBV faults.
TEST(CrcKernelChoice, FollowsTheCpuidWordsAndTheStatesTheSystemSaves) {
    constexpr std::uint32_t kSse41 = 1u << 19, kPclmul = 1u << 1, kOsxsave = 1u << 27,
                            kAvx = 1u << 28, kAvx2 = 1u << 5, kVpclmul = 1u << 10;
    constexpr std::uint32_t kNarrow = kSse41 | kPclmul;
    constexpr std::uint32_t kAllLeaf1 = kNarrow | kOsxsave | kAvx;
    constexpr std::uint32_t kNotRead = 0xFFFFFFFFu; // a row that must not read XCR0
    using Level = CrcKernelLevel;
    const struct {
        const char* what;
        CpuidFeatures cpu;
        std::uint32_t xcr0;
        Level expected;
    } cases[] = {
        {"nothing", {}, kNotRead, Level::Slice16},
        {"SSE4.1 without PCLMULQDQ",
         {7, kSse41 | kOsxsave | kAvx, kAvx2, kVpclmul},
         0x7,
         Level::Slice16},
        {"PCLMULQDQ without SSE4.1",
         {7, kPclmul | kOsxsave | kAvx, kAvx2, kVpclmul},
         0x7,
         Level::Slice16},
        {"SSE4.1 and PCLMULQDQ alone", {7, kNarrow, 0, 0}, kNotRead, Level::Pclmul},
        {"wide bits but OSXSAVE clear",
         {7, kNarrow | kAvx, kAvx2, kVpclmul},
         kNotRead,
         Level::Pclmul},
        {"XSAVE on, YMM state not saved", {7, kAllLeaf1, kAvx2, kVpclmul}, 0x3, Level::Pclmul},
        {"YMM state saved, SSE state not", {7, kAllLeaf1, kAvx2, kVpclmul}, 0x5, Level::Pclmul},
        {"SSE and YMM states saved", {7, kAllLeaf1, kAvx2, kVpclmul}, 0x7, Level::Vpclmul256},
        {"and AVX-512 states too", {13, kAllLeaf1, kAvx2, kVpclmul}, 0xE7, Level::Vpclmul256},
        {"AVX clear", {7, kNarrow | kOsxsave, kAvx2, kVpclmul}, 0x7, Level::Pclmul},
        {"AVX2 clear", {7, kAllLeaf1, 0, kVpclmul}, 0x7, Level::Pclmul},
        {"VPCLMULQDQ clear", {7, kAllLeaf1, kAvx2, 0}, 0x7, Level::Pclmul},
        {"no leaf 7", {6, kAllLeaf1, kAvx2, kVpclmul}, 0x7, Level::Pclmul},
    };
    for (const auto& c : cases) {
        int reads = 0;
        const Level level = ChooseCrcKernel(c.cpu, [&] {
            ++reads;
            return c.xcr0;
        });
        EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(level)) << c.what;
        if (c.xcr0 == kNotRead) {
            EXPECT_EQ(0, reads) << c.what << ": XCR0 read";
        }
        EXPECT_LE(reads, 1) << c.what;
    }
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
