// Google Benchmark: every available CRC kernel, zlib's crc32 and the bare read
// of the same bytes over buffers of one read block and of 1 MiB, then each kernel's speed as a
// ratio to zlib's on the same buffer, measured in the same run.
#include "bench/BareRead.h"
#include "core/crc/CrcKernels.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint32_t Zlib(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> data = [] {
        std::mt19937 generator(1);
        std::vector<std::uint8_t> bytes((1u << 20) + 64);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(generator());
        }
        return bytes;
    }();
    return data;
}

void RunKernel(benchmark::State& state, zavrik::CrcKernelFn update) {
    const std::span<const std::uint8_t> buffer(Data().data() + 1,
                                               static_cast<std::size_t>(state.range(0)));
    std::uint32_t crc = 0;
    for (auto _ : state) {
        crc = update(crc, buffer);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Prints as usual and keeps every run's bytes per second for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {} // plain text, also into a file
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) {
                rates[run.benchmark_name()] = rate->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    for (const zavrik::CrcKernel& kernel : zavrik::CrcKernels()) {
        if (kernel.available()) {
            names.emplace_back(kernel.name);
            benchmark::RegisterBenchmark(kernel.name, RunKernel, kernel.update)
                ->Arg(10240)
                ->Arg(1 << 20);
        } else {
            std::printf("%s not run: needs %s\n", kernel.name, kernel.needs);
        }
    }
    names.emplace_back("bare read");
    benchmark::RegisterBenchmark("bare read", RunKernel, BareRead)->Arg(10240)->Arg(1 << 20);
    benchmark::RegisterBenchmark("zlib", RunKernel, Zlib)->Arg(10240)->Arg(1 << 20);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nspeed as a ratio to zlib's crc32 on the same buffer:\n");
    for (const char* size : {"10240", "1048576"}) {
        const double zlib = reporter.rates["zlib/" + std::string(size)];
        for (const std::string& name : names) {
            const auto found = reporter.rates.find(name + "/" + size);
            if (found != reporter.rates.end() && zlib > 0) {
                std::printf("  %-12s %8s bytes  %6.2f x zlib\n", name.c_str(), size,
                            found->second / zlib);
            }
        }
    }
    return 0;
}
