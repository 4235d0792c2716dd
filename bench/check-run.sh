#!/usr/bin/env bash
# Times a whole check run side by side with the tools a user would pick instead:
# zavrik's real check run under Wine (through its window, from the Check command
# to the Summary box), 7-Zip's CRC-32, RHash, cksfv, and cat as the read-bandwidth
# reference, over one 1 GiB file and over 10,000 files of 4 KiB, page-cached.
# Prints MB/s for each and the ratios, best of three interleaved rounds.
#   bench/check-run.sh [BUILD_DIR]      (default: build/bench)
# Also times loading an SFV file of 100,000 entries in 10 folders of 10,000
# files (seconds, private memory after the load) and the per-file cost of a
# check next to a bare open/read/close loop, and prints each against its goal.
#   ZAVRIK_BEFORE=OTHER/zavrik.exe bench/check-run.sh
# adds another build of the program (an earlier commit's, say) to every table
# as "before", timed by the same driver in the same rounds.
#   ZAVRIK_BENCH_SKIP_BIG=1 bench/check-run.sh
# leaves out the 1 GiB file (making it and reading it take minutes).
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
    if [ "${ZAVRIK_BENCH_SKIP_BIG:-}" != 1 ] && [ ! -f "$data/big.sfv" ]; then
        echo "making the 1 GiB file and its SFV file"
        head -c $((1 << 30)) /dev/urandom >"$data/big.bin"
        (cd "$data" && cksfv big.bin >big.sfv)
    fi
    if [ ! -f "$data/small/small.sfv" ]; then
        echo "making 10,000 files of 4 KiB and their SFV file"
        head -c $((10000 * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$data/small/f"
        (cd "$data/small" && cksfv f* >small.sfv)
    fi
    if [ ! -f "$data/load/load100k.sfv" ]; then
        # 100,000 entries in 10 folders of 10,000 files, relative to data/load/:
        # d0\f00000 to d9\f09999, each a hard link to the small file of its
        # name, so the CRCs are small.sfv's. Made aside, then moved in whole.
        echo "making 10 folders of 10,000 files and their SFV file"
        rm -rf "$data/load.new"
        mkdir -p "$data/load.new"
        for k in 0 1 2 3 4 5 6 7 8 9; do
            mkdir "$data/load.new/d$k"
            ln "$data"/small/f* "$data/load.new/d$k/"
            sed -n "s/^\(f[0-9]*\) \([0-9A-Fa-f]\{8\}\)\r\?\$/d$k\\\\\1 \2/p" \
                "$data/small/small.sfv"
        done >"$data/load.new/load100k.sfv"
        rm -rf "$data/load"
        mv "$data/load.new" "$data/load"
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
# Sets check_x_bare: the zavrik check's time over the bare loop's.
check_x_bare=""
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
    check_x_bare=$(calc "${best[zavrik]} / ${best[bare]}")
}

echo "CRC kernels in memory under Wine:"
"$build/wine-run" "$build/bench/crc_kernel_speed.exe" >"$out/kernels.txt" 2>&1
tr -d '\r' <"$out/kernels.txt"

before=""
[ -z "${ZAVRIK_BEFORE:-}" ] || before="before"
if [ "${ZAVRIK_BENCH_SKIP_BIG:-}" != 1 ]; then
    compare "one 1 GiB file" $((1 << 30)) "$data/big.sfv" "cat 7zz rhash cksfv zavrik $before bare" \
        "$data/big.bin"
fi
small=("$data"/small/f*)
compare "10,000 files of 4 KiB" $((10000 * 4096)) "$data/small/small.sfv" \
    "cat 7zz rhash cksfv zavrik make ${before:+before makebefore} bare" "${small[@]}"
small_check_x_bare=$check_x_bare

echo
echo "per file, 10,000 files of 4 KiB, in one Wine process:"
"$build/wine-run" "$build/bench/run_driver.exe" readloop "$(winpath "$data/small/small.sfv")" \
    >"$out/readloop.txt" 2>&1
tr -d '\r' <"$out/readloop.txt"

# The load against its floor: open, size and close of every listed file, the
# work the load did to sum the sizes. Best of three interleaved rounds; the
# private memory is the one after the load of the round with the best time.
load100k="$data/load/load100k.sfv"
declare -A load_s=() load_mb=()
open_best=""
# Runs one load of build $1 (zavrik or before) with program $2; keeps the best.
time_load() {
    local who="$1" exe="$2" s log="$out/load${3:-}.txt"
    s=$(time_driver load "$load100k" ${3:+"$exe"}) || return 1
    if [ -z "${load_s[$who]:-}" ] || [ "$(calc "$s < ${load_s[$who]}")" = 1 ]; then
        load_s[$who]=$s
        load_mb[$who]=$(sed -n 's/^private_after_mb=//p' "$log" | tr -d '\r')
    fi
}
for round in 1 2 3; do
    s=$(time_driver opensize "$load100k")
    if [ -z "$open_best" ] || [ "$(calc "$s < $open_best")" = 1 ]; then open_best=$s; fi
    time_load zavrik "$ZAVRIK_EXE" || { echo "(the load did not finish, see $out/load.txt)"; break; }
    if [ -n "$before" ]; then
        time_load before "$ZAVRIK_BEFORE" -before ||
            { echo "(the load before did not finish, see $out/load-before.txt)"; break; }
    fi
done
echo
echo "loading 100,000 entries in 10 folders of 10,000 files, best of 3:"
printf '%-8s %10s %18s %14s\n' build 'load s' 'private MB after' 'x bare loop'
for who in zavrik before; do
    [ -n "${load_s[$who]:-}" ] || continue
    printf '%-8s %10.3f %18.1f %14.2f\n' "$who" "${load_s[$who]}" "${load_mb[$who]}" \
        "$(calc "${load_s[$who]} / $open_best")"
done
printf '%-8s %10.3f %18s %14.2f\n' bare "$open_best" - 1
echo "(bare: open, size and close of every listed file in one Wine process)"

# The goals: memory after the load, this build's over the before build's; the
# load over the bare loop; the check of 10,000 files of 4 KiB over its bare
# open/read/close loop. Figures only: a clock decides no exit status.
echo
if [ -n "${load_mb[zavrik]:-}" ] && [ "$(calc "(${load_mb[before]:-0} > 0)")" = 1 ]; then
    printf 'memory after/before = %.2f (goal <= 0.25)\n' "$(calc "${load_mb[zavrik]} / ${load_mb[before]}")"
else
    echo "memory after/before = - (goal <= 0.25; set ZAVRIK_BEFORE to measure it)"
fi
[ -z "${load_s[zavrik]:-}" ] ||
    printf 'load/bare loop = %.2f (goal <= 0.25)\n' "$(calc "${load_s[zavrik]} / $open_best")"
printf 'check/bare loop = %.2f (goal <= 1.2)\n' "$small_check_x_bare"
