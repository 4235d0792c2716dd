#!/usr/bin/env bash
# Times zavrik-cli check side by side with the command-line tools a user
# would pick instead (RHash, cksfv, 7-Zip's h command) and with cat as the
# read-bandwidth reference: one page-cached 1 GiB file, and 10,000 page-cached
# files of 4 KiB. Native, and the Windows build under Wine beside it, with
# Wine's own floor: a bare open, read and close of each file in one thread.
# Prints MB/s and the ratios against the goals; best of three interleaved rounds.
# Then lists whose entries are all lost, natively beside RHash: 20,000 lost
# entries in a folder of 2,000 files, and one million lost entries; seconds
# and peak memory.
#   bench/cli-speed.sh [BUILD_DIR]      (default: build/bench-cli)
# The data (about 1.1 GB) lives in BUILD_DIR/data and is deleted at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/bench-cli}")"
data="$build/data"

if [ "${ZAVRIK_BENCH_INSIDE:-}" != 1 ]; then
    # The build, Wine and the tools compared against: what is missing.
    bash "$root/scripts/bootstrap.sh" bench
    echo "building zavrik-cli (Release), natively and for Windows"
    cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/native" --target zavrik-cli -j 8 >/dev/null
    cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVRIK_BENCH=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
    cmake --build "$build/win32" --target zavrik-cli run_driver -j 8 >/dev/null

    trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/small"
    echo "making the 1 GiB file and 10,000 files of 4 KiB in $data"
    head -c $((1 << 30)) /dev/urandom >"$data/big.bin"
    head -c $((10000 * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$data/small/f"
    "$build/native/bin/zavrik-cli" make --no-summary -o "$data/big.sfv" "$data/big.bin"
    "$build/native/bin/zavrik-cli" make --no-summary -o "$data/small/small.sfv" "$data/small"
    echo "making lists of 20,000 and 1,000,000 lost entries"
    mkdir -p "$data/lost" "$data/million"
    head -c 2000 /dev/urandom | split -b 1 -a 4 -d - "$data/lost/file"
    awk 'BEGIN { for (i = 0; i < 20000; i++) printf "Gone%05d.bin 12345678\r\n", i }' \
        >"$data/lost/lost.sfv"
    awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "gone%07d.bin 12345678\r\n", i }' \
        >"$data/million/million.sfv"
    ZAVRIK_BENCH_INSIDE=1 "$root/scripts/wine-session.sh" --prefix "$build/win32/wineprefix" \
        "$0" "$build"
    exit $?
fi

# ---- Inside one Wine session.
out="$build/out"
mkdir -p "$out"
cli="$build/native/bin/zavrik-cli"
wcli="$build/win32/bin/zavrik-cli.exe"
winpath() { echo "Z:${1//\//\\}"; }
now() { date +%s.%N; }
calc() { awk "BEGIN { print ($1) }"; }

# Runs a contender once and prints its seconds. Output goes to a file, never
# to a pipe that Wine's background processes could hold open.
time_run() {
    local name="$1"
    shift
    local sink="$out/$name.txt" t0 t1
    [ "$name" = cat ] && sink=/dev/null # cat's output is the data itself
    t0=$(now)
    "$@" >"$sink" 2>&1 </dev/null || { echo "$name failed, see $out/$name.txt" >&2; return 1; }
    t1=$(now)
    calc "$t1 - $t0"
}

run_tool() {
    local name="$1" sfv="$2"
    shift 2
    case "$name" in
    zavrik-cli) time_run "$name" "$cli" check --progress=never "$sfv" ;;
    zavrik-cli.exe) time_run "$name" wine "$wcli" check --progress=never "$(winpath "$sfv")" ;;
    wine-start) time_run "$name" wine "$wcli" --version ;;
    wine-floor) # timed inside the process: no start to take off
        wine "$build/win32/bench/run_driver.exe" bareloop "$(winpath "$sfv")" >"$out/$name.txt" 2>&1 ||
            { echo "$name failed, see $out/$name.txt" >&2; return 1; }
        sed -n 's/^seconds=//p' "$out/$name.txt" | tr -d '\r' ;;
    cat) time_run cat cat "$@" ;;
    rhash) time_run rhash rhash --crc32 "$@" ;;
    cksfv) time_run cksfv cksfv -q -C "$(dirname "$sfv")" -f "$sfv" ;;
    7zz) time_run 7zz 7zz h -scrcCRC32 "$@" ;;
    esac
}

declare -A best
# measure LABEL SFV FILES...: best of three interleaved rounds of every contender.
measure() {
    local label="$1" sfv="$2"
    shift 2
    local round name s key
    cat "$@" >/dev/null # warm the page cache
    for round in 1 2 3; do
        for name in cat rhash cksfv 7zz zavrik-cli zavrik-cli.exe wine-start wine-floor; do
            s=$(run_tool "$name" "$sfv" "$@")
            key="$label/$name"
            if [ -z "${best[$key]:-}" ] || [ "$(calc "$s < ${best[$key]}")" = 1 ]; then
                best[$key]=$s
            fi
        done
    done
    grep -q ' 0 bad, 0 lost, 0 malformed' "$out/zavrik-cli.txt" ||
        { echo "zavrik-cli did not find every file good:" >&2; tail -3 "$out/zavrik-cli.txt" >&2; exit 1; }
}

# table LABEL BYTES: the figures of one work, and its goal.
table() {
    local label="$1" bytes="$2" name s rate ratecat raterhash fastest peer
    ratecat=$(calc "$bytes / ${best[$label/cat]} / 1e6")
    raterhash=$(calc "$bytes / ${best[$label/rhash]} / 1e6")
    fastest=0
    for peer in rhash cksfv 7zz; do
        rate=$(calc "$bytes / ${best[$label/$peer]} / 1e6")
        [ "$(calc "$rate > $fastest")" = 1 ] && fastest=$rate
    done
    echo
    echo "$label ($bytes bytes), best of 3"
    printf '| %-26s | %8s | %8s | %7s | %8s | %12s |\n' tool seconds MB/s 'x cat' 'x rhash' 'x best peer'
    printf '|%s|%s|%s|%s|%s|%s|\n' ---------------------------- ---------: ---------: --------: ---------: -------------:
    for name in zavrik-cli zavrik-cli.exe net wine-floor rhash cksfv 7zz cat; do
        if [ "$name" = net ]; then
            # The Windows build less the start of Wine and the program (a --version run).
            s=$(calc "${best[$label/zavrik-cli.exe]} - ${best[$label/wine-start]}")
            [ "$(calc "$s > 0.0005")" = 1 ] || s=0.0005
            printf -v shown '%s' 'zavrik-cli.exe, less start'
        else
            s=${best[$label/$name]}
            shown=$name
            [ "$name" = zavrik-cli.exe ] && shown='zavrik-cli.exe (Wine)'
            [ "$name" = wine-floor ] && shown='Wine open/read/close loop'
            [ "$name" = 7zz ] && shown='7zz h -scrcCRC32'
            [ "$name" = rhash ] && shown='rhash --crc32'
            [ "$name" = cksfv ] && shown='cksfv -f'
        fi
        rate=$(calc "$bytes / $s / 1e6")
        printf '| %-26s | %8.3f | %8.0f | %7.2f | %8.2f | %12.2f |\n' "$shown" "$s" "$rate" \
            "$(calc "$rate / $ratecat")" "$(calc "$rate / $raterhash")" "$(calc "$rate / $fastest")"
    done
}

verdict() {
    local what="$1" value="$2" goal="$3"
    if [ "$(calc "$value >= $goal")" = 1 ]; then mark=met; else mark=MISSED; fi
    printf '  %-58s %6.2f (goal %s): %s\n' "$what" "$value" "$goal" "$mark"
}

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
measure big "$data/big.sfv" "$data/big.bin"
small=("$data"/small/f*)
measure small "$data/small/small.sfv" "${small[@]}"

table big $((1 << 30))
table small $((10000 * 4096))

echo
echo "goals, native:"
big=$((1 << 30))
smallbytes=$((10000 * 4096))
rate() { calc "$2 / ${best[$1]} / 1e6"; }
verdict "1 GiB: zavrik-cli / cat" "$(calc "$(rate big/zavrik-cli $big) / $(rate big/cat $big)")" 0.8
verdict "1 GiB: zavrik-cli / rhash --crc32" "$(calc "$(rate big/zavrik-cli $big) / $(rate big/rhash $big)")" 3
fastest=0
for peer in rhash cksfv 7zz; do
    r=$(rate small/$peer $smallbytes)
    [ "$(calc "$r > $fastest")" = 1 ] && fastest=$r
done
verdict "10,000 x 4 KiB: zavrik-cli / fastest of rhash, cksfv, 7zz" \
    "$(calc "$(rate small/zavrik-cli $smallbytes) / $fastest")" 2

# ---- Lists of lost entries, natively: every entry is looked for and missed,
# so the figures are the cost of the list itself. Exit codes say "lost" here.
# peak_run NAME CMD...: prints "seconds peak-KiB" of one run.
peak_run() {
    local name="$1" t0 t1
    shift
    t0=$(now)
    /usr/bin/time -f '%M' -o "$out/$name.rss" "$@" >"$out/$name.txt" 2>&1 </dev/null || true
    t1=$(now)
    echo "$(calc "$t1 - $t0") $(tail -1 "$out/$name.rss")"
}

# lost_table LABEL SFV ENTRIES: best of three interleaved rounds of each tool.
lost_table() {
    local label="$1" sfv="$2" entries="$3" round name s kib
    local -A secs=() peak=()
    for round in 1 2 3; do
        for name in zavrik-cli rhash; do
            if [ "$name" = zavrik-cli ]; then
                read -r s kib < <(peak_run "$name" "$cli" check --progress=never "$sfv")
            else
                read -r s kib < <(peak_run "$name" rhash --crc32 -c "$sfv")
            fi
            if [ -z "${secs[$name]:-}" ] || [ "$(calc "$s < ${secs[$name]}")" = 1 ]; then
                secs[$name]=$s
            fi
            peak[$name]=$kib
        done
        grep -q " $entries lost, 0 malformed" "$out/zavrik-cli.txt" ||
            { echo "zavrik-cli did not find every entry lost:" >&2; tail -3 "$out/zavrik-cli.txt" >&2; exit 1; }
    done
    echo
    echo "$label, best of 3"
    printf '| %-14s | %8s | %9s | %8s |\n' tool seconds 'x rhash' 'peak MB'
    printf '|%s|%s|%s|%s|\n' ---------------- ---------: ----------: ---------:
    for name in zavrik-cli rhash; do
        printf '| %-14s | %8.3f | %9.2f | %8.1f |\n' "$name" "${secs[$name]}" \
            "$(calc "${secs[$name]} / ${secs[rhash]}")" "$(calc "${peak[$name]} / 1024")"
    done
    lostSeconds=${secs[zavrik-cli]}
    lostRhash=${secs[rhash]}
    lostMb=$(calc "${peak[zavrik-cli]} / 1024")
}

at_most() {
    local what="$1" value="$2" goal="$3"
    if [ "$(calc "$value <= $goal")" = 1 ]; then mark=met; else mark=MISSED; fi
    printf '  %-58s %6.2f (goal at most %s): %s\n' "$what" "$value" "$goal" "$mark"
}

lost_table "20,000 lost entries in a folder of 2,000 files" "$data/lost/lost.sfv" 20000
lost_table "1,000,000 lost entries" "$data/million/million.sfv" 1000000
echo
echo "goals, lost entries, native:"
at_most "1,000,000 lost: zavrik-cli seconds / rhash seconds" "$(calc "$lostSeconds / $lostRhash")" 1
at_most "1,000,000 lost: zavrik-cli peak memory, MB" "$lostMb" 150
