/*
 * Holds the CRC-32 kernels to known answers and to a slow reference, BitwiseCrc32, then checks the
 * byte table and the rounding of PercentOf. AllKernels feeds the parameterised suite, so each
 * TEST_P runs once per kernel and calls it through GetParam().update. A kernel takes and returns
 * finished CRC values, with 0 for no bytes, which is what lets the result of one block be passed
 * to the next.
 */
#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"
#include "tests/core/KernelTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Only a view: the text must outlive the result.
Bytes AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bit-at-a-time CRC-32/ISO-HDLC: slow, but independent of any table.
std::uint32_t BitwiseCrc32(Bytes bytes) {
    std::uint32_t reg = kCrcPreset;
    for (std::uint8_t byte : bytes) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The lowest bit leaves first, and the polynomial is mixed in when that bit was 1. So
            // a register of 2 becomes 1, and a register of 1 becomes the polynomial itself.
            reg = (reg >> 1) ^ ((reg & 1u) != 0 ? kCrcPolynomial : 0u);
        }
    }
    // With no bytes the preset meets the final XOR and gives 0, the CRC of empty input.
    return reg ^ kCrcFinalXor;
}

// The table is filled on the first call and then kept, so the pointer stays valid until the
// program ends.
const std::uint32_t* FilledTable() {
    static const std::array<std::uint32_t, kCrcTableSize> table = [] {
        std::array<std::uint32_t, kCrcTableSize> filled{};
        FillCrcTable(filled.data());
        return filled;
    }();
    return table.data();
}

std::uint32_t ByteTableKernel(std::uint32_t crc, Bytes bytes) {
    // The XOR turns a finished CRC back into the running register, and CrcFinish closes it again.
    // Without this step a second block could not carry on from the first.
    return CrcFinish(CrcUpdateTable(FilledTable(), crc ^ kCrcFinalXor, bytes));
}

// Every kernel runs the same cases: the program's own table filled at run
// time, and every kernel in the kernel table, those this processor lacks too.
std::vector<CrcKernel> AllKernels() {
    std::vector<CrcKernel> kernels = {
        {"FilledByteTable", "nothing", [] { return true; }, ByteTableKernel}};
    for (const CrcKernel& kernel : CrcKernels()) {
        kernels.push_back(kernel);
    }
    return kernels;
}

using CrcKernelTest = KernelTest;

TEST_P(CrcKernelTest, GivesKnownAnswers) {
    struct KnownAnswer {
        std::string_view text;
        std::uint32_t crc;
    };
    constexpr KnownAnswer kAnswers[] = {
        {"123456789", 0xCBF43926u},
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const KnownAnswer& answer : kAnswers) {
        SCOPED_TRACE(std::string("text \"") + std::string(answer.text) + "\"");
        EXPECT_EQ(answer.crc, GetParam().update(0, AsBytes(answer.text)));
    }
}

TEST_P(CrcKernelTest, MatchesBitwiseReferenceOverEveryByteValue) {
    const std::vector<std::uint8_t> data = RandomBytes(4096, 1);
    EXPECT_EQ(BitwiseCrc32(data), GetParam().update(0, data));
}

TEST_P(CrcKernelTest, ChainedBlocksEqualOneShot) {
    const std::vector<std::uint8_t> data = RandomBytes(20000, 2);
    const std::uint32_t oneShot = BitwiseCrc32(data);
    std::mt19937 generator(3);
    // Fifty different ways to cut the same data; each must end at the CRC of the whole.
    for (int split = 0; split < 50; ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        std::uint32_t crc = 0;
        // The loop advances only by the block just drawn. A block of 0 leaves pos where it is and
        // the next draw carries on, and the minimum keeps the last block inside the data.
        for (std::size_t pos = 0; pos < data.size();) {
            // Block sizes from 0 (an empty update must change nothing) to past 10,240.
            const std::size_t block = std::min<std::size_t>(data.size() - pos, generator() % 12000);
            crc = GetParam().update(crc, Bytes(data).subspan(pos, block));
            pos += block;
        }
        EXPECT_EQ(oneShot, crc);
    }
}

TEST_P(CrcKernelTest, GivesSameResultAtEveryAlignment) {
    const std::vector<std::uint8_t> source = RandomBytes(1100, 4);
    // Room for the largest shift: offset 31 and 1100 bytes end at 1131 of 1132. Trying 32 offsets
    // in a row meets each position modulo 32, wherever the vector itself begins.
    std::vector<std::uint8_t> shifted(source.size() + 32);
    for (std::size_t offset = 0; offset < 32; ++offset) {
        std::copy(source.begin(), source.end(), shifted.begin() + offset);
        // Lengths at either side of the 16-, 64-, 128- and 256-byte folding steps.
        for (std::size_t length : {0u,   1u,   3u,   7u,   15u,  16u,  17u,  63u,  64u,  65u,
                                   127u, 128u, 129u, 255u, 256u, 257u, 300u, 383u, 384u, 1100u}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(length));
            const Bytes bytes = Bytes(shifted).subspan(offset, length);
            // The reference reads the unshifted source, so a difference can only come from where
            // the bytes lie in memory.
            EXPECT_EQ(BitwiseCrc32(Bytes(source).first(length)), GetParam().update(0, bytes));
        }
    }
}

// GoogleTest builds the test names from the kernels' names, which must therefore be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllKernels, CrcKernelTest, testing::ValuesIn(AllKernels()),
                         [](const testing::TestParamInfo<CrcKernel>& info) {
                             return std::string(info.param.name);
                         });

// Entry 128 is the polynomial itself: the single set bit of byte 0x80 reaches the low end at the
// eighth shift, and nothing is shifted after that.
TEST(CrcTableTest, HoldsPublishedEntries) {
    const std::uint32_t* table = FilledTable();
    EXPECT_EQ(0x00000000u, table[0]);
    EXPECT_EQ(0x77073096u, table[1]);
    EXPECT_EQ(0xEDB88320u, table[128]);
    EXPECT_EQ(0x2D02EF8Du, table[255]);
}

// The quotient is formed in double, multiplied by 100, rounded with halves going to the even
// neighbour, and clamped to 32 bits; a whole of 0 gives 0. So 10240 / 81920 is 12.5 and gives 12,
// while 30720 / 81920 is 37.5 and gives 38. Changing the order of the steps changes results, as
// the case 115 of 200 shows.
TEST(PercentOfTest, RoundsTheScaledQuotientHalfToEven) {
    // The product is worked out in int, where 2^30 still fits; multiples such as 3 * kGiB are then
    // 64-bit.
    constexpr std::int64_t kGiB = 1024 * 1024 * 1024;
    constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::int64_t done;
        std::int64_t whole;
        std::int32_t percent;
    };
    constexpr Case kCases[] = {
        {"first 10,240-byte block of 81,920 (12.5)", 10240, 81920, 12},
        {"second block of 81,920", 20480, 81920, 25},
        {"third block of 81,920 (37.5)", 30720, 81920, 38},
        {"one block of a 10,241-byte file (99.99)", 10240, 10241, 100},
        {"nothing read yet", 0, 81920, 0},
        {"file grown past its size", 20480, 10240, 200},
        // 115/200 in double is just below 0.575, so 57; scaling first would give 57.5 -> 58.
        {"quotient formed before scaling", 115, 200, 57},
        // 1/40 * 100 rounds to exactly 2.5 in double; held in wider registers it gives 3.
        {"product rounded to double", 1, 40, 2},
        {"divisor 0", 5000, 0, 0},
        {"files of 2 GiB and more", 3 * kGiB, 4 * kGiB, 75},
        {"largest 32-bit result", kInt32Max, 100, kInt32Max},
        {"just above the 32-bit range is clamped", kInt32Max + 1LL, 100, kInt32Max},
        {"above the 32-bit range is clamped", kInt64Max, 1, kInt32Max},
        {"below the 32-bit range is clamped", -kInt64Max, 1,
         std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.percent, PercentOf(c.done, c.whole));
    }
}

} // namespace
} // namespace zavrik
