// What the CRC kernel tests share: random data, kernel names in failure
// messages, and a fixture that skips a kernel this processor lacks.
#pragma once

#include "core/crc/CrcKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace zavrik {

inline void PrintTo(const CrcKernel& kernel, std::ostream* out) {
    *out << kernel.name;
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

class KernelTest : public testing::TestWithParam<CrcKernel> {
  protected:
    void SetUp() override {
        if (!GetParam().available()) {
            GTEST_SKIP() << GetParam().name << " skipped: this processor or system lacks "
                         << GetParam().needs;
        }
    }
};

} // namespace zavrik
