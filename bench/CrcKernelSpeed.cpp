// Every CRC kernel, zlib's crc32 and the bare read of the same bytes over the
// same buffers in one run, printed as MB/s and as ratios to zlib. A plain timing loop, so it builds
// for Windows too, where no Google Benchmark package exists, and runs under Wine.
#include "core/crc/Crc32.h"
#include "bench/BareRead.h"
#include "core/crc/CrcKernels.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t Zlib(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct Contender {
    const char* name;
    zavrik::CrcKernelFn update;
};

// Best of several rounds of about 0.1 s each, in MB/s (10^6 bytes).
double MegabytesPerSecond(zavrik::CrcKernelFn update, std::span<const std::uint8_t> buffer,
                          std::uint32_t& sink) {
    double best = 0;
    for (int round = 0; round < 7; ++round) {
        std::size_t bytes = 0;
        const Clock::time_point start = Clock::now();
        double seconds = 0;
        do {
            for (int k = 0; k < 16; ++k) {
                sink = update(sink, buffer);
            }
            bytes += 16 * buffer.size();
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < 0.1);
        const double rate = static_cast<double>(bytes) / seconds / 1e6;
        best = rate > best ? rate : best;
    }
    return best;
}

} // namespace

int main() {
    std::vector<Contender> contenders;
    for (const zavrik::CrcKernel& kernel : zavrik::CrcKernels()) {
        if (kernel.available()) {
            contenders.push_back({kernel.name, kernel.update});
        } else {
            std::printf("%-12s not run: needs %s\n", kernel.name, kernel.needs);
        }
    }
    contenders.push_back({"bare read", BareRead});
    contenders.push_back({"zlib", Zlib});
    std::printf("picked kernel: %s\n", zavrik::PickCrcKernel().name);

    std::mt19937 generator(1);
    std::vector<std::uint8_t> data((1u << 20) + 64);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(generator());
    }
    std::uint32_t sink = 0;
    for (std::size_t size : {std::size_t{10240}, std::size_t{1} << 20}) {
        // One byte past an aligned start, as a read buffer need not be aligned.
        const std::span<const std::uint8_t> buffer(data.data() + 1, size);
        std::printf("\nbuffer of %zu bytes\n%-12s %10s %9s\n", size, "kernel", "MB/s", "x zlib");
        std::vector<double> rates;
        for (const Contender& c : contenders) {
            rates.push_back(MegabytesPerSecond(c.update, buffer, sink));
        }
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            std::printf("%-12s %10.0f %9.2f\n", contenders[k].name, rates[k],
                        rates[k] / rates.back());
        }
    }
    std::printf("\n(checksum of all rounds, so none is optimised away: %08X)\n",
                static_cast<unsigned>(sink));
    return 0;
}
