#!/usr/bin/env bash
# Times a whole check run side by side with the tools a user would pick instead:
# zavrik's real check run under Wine (through its window, from the Check command
# to the Summary box), 7-Zip's CRC-32, RHash, cksfv, and cat as the read-bandwidth
# reference, over one 1 GiB file and over 10,000 files of 4 KiB, page-cached.
# Prints MB/s for each and the ratios, best of three interleaved rounds.
#   bench/check-run.sh [BUILD_DIR]      (default: build/bench)
# Also times loading an SFV file of 100,000 entries (elapsed time, peak memory)
# and the per-file cost of a check next to a bare open/read/close loop.
#   ZAVRIK_BEFORE=OTHER/zavrik.exe bench/check-run.sh
# adds another build of the program (an earlier commit's, say) to every table
# as "before", timed by the same driver in the same rounds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/bench}")"

if [ "${ZAVRIK_BENCH_INSIDE:-}" != 1 ]; then
    # The build, Wine, zlib for mingw and the tools compared against: what is missing.
    bash "$root/scripts/bootstrap.sh" bench
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DZAVRIK_BENCH=ON >/dev/null
    cmake --build "$build" --target zavrik run_driver crc_kernel_speed >/dev/null

    data="$build/bench-data"
    mkdir -p "$data/small"
    if [ ! -f "$data/big.sfv" ]; then
        echo "making the 1 GiB file and its SFV file"
        head -c $((1 << 30)) /dev/urandom >"$data/big.bin"
        (cd "$data" && cksfv big.bin >big.sfv)
    fi
    if [ ! -f "$data/small/small.sfv" ]; then
        echo "making 10,000 files of 4 KiB and their SFV file"
        head -c $((10000 * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$data/small/f"
        (cd "$data/small" && cksfv f* >small.sfv)
    fi
    if [ ! -f "$data/load100k.sfv" ]; then
        # 100,000 entries naming the small files ten times over, relative to data/.
        (cd "$data" && for round in 0 1 2 3 4 5 6 7 8 9; do
            sed -n 's/^\(f[0-9]*\) \([0-9A-Fa-f]\{8\}\)\r\?$/small\\\1 \2/p' small/small.sfv
        done >load100k.sfv)
    fi
    export ZAVRIK_BENCH_INSIDE=1 ZAVRIK_EXE="$build/bin/zavrik.exe"
    [ -z "${ZAVRIK_BEFORE:-}" ] || export ZAVRIK_BEFORE="$(realpath "$ZAVRIK_BEFORE")"
    exec "$root/scripts/wine-session.sh" --prefix "$build/wineprefix" "$0" "$build"
fi

# ---- Inside one Wine session: every contender in the same run.
data="$build/bench-data"
out="$build/bench-out"
mkdir -p "$out"
winpath() { echo "Z:${1//\//\\}"; }
now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }

# Runs a contender once; prints its seconds. Output goes to files, never a pipe
# that Wine's background processes could hold open.
time_tool() {
    local name="$1"
    shift
    local t0 t1
    t0=$(now)
    local sink="$out/$name.txt"
    [ "$name" = cat ] && sink=/dev/null # cat's output is the file itself
    "$@" >"$sink" 2>&1 || { echo "$name failed, see $out/$name.txt" >&2; return 1; }
    t1=$(now)
    calc "$t1 - $t0"
}
# Runs one of run_driver's modes; prints the seconds it measured inside Wine.
# With a third argument, the program timed is that build of it.
time_driver() {
    local mode="$1" sfv="$2" exe="${3:-$ZAVRIK_EXE}"
    local log="$out/$mode${3:+-before}.txt"
    ZAVRIK_EXE="$exe" "$build/wine-run" "$build/bench/run_driver.exe" "$mode" "$(winpath "$sfv")" \
        >"$log" 2>&1 || { echo "run_driver $mode failed, see $log" >&2; return 1; }
    sed -n 's/^seconds=//p' "$log" | tr -d '\r'
}

# Best of three interleaved rounds for each contender, as MB/s; then ratios of
# speed to 7-Zip and cat, and of time to the bare loop under Wine.
#   zavrik   the check run, from the Check command to the Summary box
#   make     the make run, from the save dialog's OK to the last "done"
#   before, makebefore   the same runs of the ZAVRIK_BEFORE build
#   bare     open, ReadFile in 10,240-byte blocks, close, in one Wine thread
compare() {
    local label="$1" bytes="$2" sfv="$3" names="$4"
    shift 4
    local -a files=("$@")
    declare -A best=()
    local round name s
    cat "${files[@]}" >/dev/null # warm the page cache
    for round in 1 2 3; do
        for name in $names; do
            case "$name" in
            cat) s=$(time_tool cat cat "${files[@]}") ;;
            7zz) s=$(time_tool 7zz 7zz h -scrcCRC32 "${files[@]}") ;;
            rhash) s=$(time_tool rhash rhash --crc32 "${files[@]}") ;;
            cksfv) s=$(time_tool cksfv cksfv -q -C "$(dirname "$sfv")" -f "$sfv") ;;
            zavrik) s=$(time_driver check "$sfv") ;;
            make) s=$(time_driver make "$sfv") ;;
            before) s=$(time_driver check "$sfv" "$ZAVRIK_BEFORE") ;;
            makebefore) s=$(time_driver make "$sfv" "$ZAVRIK_BEFORE") ;;
            bare) s=$(time_driver bareloop "$sfv") ;;
            esac
            if [ -z "${best[$name]:-}" ] || [ "$(calc "$s < ${best[$name]}")" = 1 ]; then
                best[$name]=$s
            fi
        done
    done
    echo
    echo "$label: $bytes bytes, best of 3"
    printf '%-8s %10s %10s %10s %10s %12s\n' tool seconds MB/s 'x 7-Zip' 'x cat' 'time x bare'
    local rate7 ratecat rate
    rate7=$(calc "$bytes / ${best[7zz]} / 1000000")
    ratecat=$(calc "$bytes / ${best[cat]} / 1000000")
    for name in zavrik before make makebefore bare 7zz rhash cksfv cat; do
        [ -n "${best[$name]:-}" ] || continue
        rate=$(calc "$bytes / ${best[$name]} / 1000000")
        printf '%-8s %10.3f %10.0f %10.2f %10.2f %12.2f\n' "$name" "${best[$name]}" "$rate" \
            "$(calc "$rate / $rate7")" "$(calc "$rate / $ratecat")" \
            "$(calc "${best[$name]} / ${best[bare]}")"
    done
}

echo "CRC kernels in memory under Wine:"
"$build/wine-run" "$build/bench/crc_kernel_speed.exe" >"$out/kernels.txt" 2>&1
tr -d '\r' <"$out/kernels.txt"

before=""
[ -z "${ZAVRIK_BEFORE:-}" ] || before="before"
compare "one 1 GiB file" $((1 << 30)) "$data/big.sfv" "cat 7zz rhash cksfv zavrik $before bare" \
    "$data/big.bin"
small=("$data"/small/f*)
compare "10,000 files of 4 KiB" $((10000 * 4096)) "$data/small/small.sfv" \
    "cat 7zz rhash cksfv zavrik make ${before:+before makebefore} bare" "${small[@]}"

echo
echo "per file, 10,000 files of 4 KiB, in one Wine process:"
"$build/wine-run" "$build/bench/run_driver.exe" readloop "$(winpath "$data/small/small.sfv")" \
    >"$out/readloop.txt" 2>&1
tr -d '\r' <"$out/readloop.txt"

# The load against its floor: open, size and close of every listed file, the
# work the load does to sum the sizes. Best of three interleaved rounds.
echo
echo "loading an SFV file of 100,000 entries, best of 3:"
load_best="" open_best="" before_best=""
for round in 1 2 3; do
    s=$(time_driver load "$data/load100k.sfv") || { echo "(the load did not finish)"; break; }
    if [ -z "$load_best" ] || [ "$(calc "$s < $load_best")" = 1 ]; then
        load_best=$s
        tr -d '\r' <"$out/load.txt" | grep -v '^seconds=' >"$out/load-best.txt"
    fi
    if [ -n "$before" ]; then
        s=$(time_driver load "$data/load100k.sfv" "$ZAVRIK_BEFORE") || break
        if [ -z "$before_best" ] || [ "$(calc "$s < $before_best")" = 1 ]; then
            before_best=$s
            tr -d '\r' <"$out/load-before.txt" | grep -v '^seconds=' >"$out/load-before-best.txt"
        fi
    fi
    s=$(time_driver opensize "$data/load100k.sfv")
    if [ -z "$open_best" ] || [ "$(calc "$s < $open_best")" = 1 ]; then open_best=$s; fi
done
cat "$out/load-best.txt"
printf 'bare open, size, close: %.3f s; the load takes %.2f x that\n' "$open_best" \
    "$(calc "$load_best / $open_best")"
if [ -n "$before_best" ]; then
    echo "before:"
    cat "$out/load-before-best.txt"
    printf 'the load before took %.2f x the bare loop\n' "$(calc "$before_best / $open_best")"
fi
