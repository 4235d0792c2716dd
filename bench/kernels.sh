#!/usr/bin/env bash
# The CRC kernels in memory with zlib's crc32 on the same buffers, in the same
# run: natively with Google Benchmark, then the 32-bit Windows build under Wine
# (a plain timing loop there: Debian has no Google Benchmark for mingw).
#   bench/kernels.sh [BUILD_DIR_PREFIX]      (default: build/bench)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(realpath -m "${1:-$root/build/bench}")"

# The build, Wine, Google Benchmark and zlib for both builds: what is missing.
bash "$root/scripts/bootstrap.sh" bench

cmake -S "$root" -B "$prefix-native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVRIK_BENCH=ON >/dev/null
cmake --build "$prefix-native" --target crc_kernel_bench >/dev/null
echo "== native, Google Benchmark"
"$prefix-native/bench/crc_kernel_bench"

cmake -S "$root" -B "$prefix" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZAVRIK_BENCH=ON >/dev/null
cmake --build "$prefix" --target crc_kernel_speed >/dev/null
echo
echo "== i686 Windows build under Wine"
mkdir -p "$prefix/bench-out"
# Into a file, not a pipe: Wine's background processes could hold a pipe open.
"$root/scripts/wine-session.sh" --prefix "$prefix/wineprefix" \
    "$prefix/wine-run" "$prefix/bench/crc_kernel_speed.exe" >"$prefix/bench-out/kernels.txt" 2>&1
tr -d '\r' <"$prefix/bench-out/kernels.txt"
