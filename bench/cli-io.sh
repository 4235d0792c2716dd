#!/usr/bin/env bash
# Times how zavrik-cli reads, natively, and prints the figures:
#  1. Reads scheduled per device, on two loop devices made for the run: one
#     flagged rotational and throttled to a spinning disk's bandwidth, one
#     flagged solid state and throttled higher (blkio cgroup). The check is
#     uncached, so every byte comes from the device. Needs root, loop devices
#     and the cgroup v1 blkio controller; skipped with a note otherwise.
#  2. This machine's own disk (the build folder's): many files read one at a
#     time and several at once, uncached; and one 1 GiB file checked from the
#     page cache and with --uncached, beside dd with O_DIRECT.
#   bench/cli-io.sh [BUILD_DIR]      (default: build/bench-io)
# Keeps about 1.6 GB of data in BUILD_DIR/io-data; delete it when done.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/bench-io}")"
data="$build/io-data"
cli="$build/bin/zavrik-cli"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zavrik-cli >/dev/null
mkdir -p "$data"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }

# Runs the command given; prints its seconds. Its output goes to a file and
# its exit code 0 or 1 (some entries not good) both count as a run.
seconds() {
    local t0 t1 code=0
    t0=$(now)
    "$@" >"$build/last-run.txt" 2>&1 || code=$?
    t1=$(now)
    if [ "$code" -gt 1 ]; then
        echo "failed: $*" >&2
        cat "$build/last-run.txt" >&2
        return 1
    fi
    calc "$t1 - $t0"
}

# The fastest of n runs.
best_of() {
    local n="$1" best=""
    shift
    for _ in $(seq "$n"); do
        local s
        s=$(seconds "$@")
        if [ -z "$best" ] || awk "BEGIN { exit !($s < $best) }"; then
            best="$s"
        fi
    done
    echo "$best"
}

row() { printf '  %-44s %8.2f s %8.0f MB/s\n' "$1" "$2" "$(calc "$3 / $2 / 1000000")"; }

make_files() { # FOLDER COUNT BYTES
    mkdir -p "$1"
    for i in $(seq -w 1 "$2"); do
        [ -f "$1/f$i" ] || head -c "$3" /dev/urandom >"$1/f$i"
    done
}

# ---- 1. Two throttled loop devices.
cgroup=/sys/fs/cgroup/blkio/zavrik-bench-$$
loops=()
mounts=()
cleanup() {
    for m in "${mounts[@]:-}"; do [ -n "$m" ] && umount "$m" 2>/dev/null || true; done
    for l in "${loops[@]:-}"; do [ -n "$l" ] && losetup -d "$l" 2>/dev/null || true; done
    [ -d "$cgroup" ] && rmdir "$cgroup" 2>/dev/null || true
}
trap cleanup EXIT

# A loop device holding an ext4 file system with FILES files of 8 MiB.
make_device() { # NAME ROTATIONAL READ_BYTES_PER_SECOND
    local image="$data/$1.img" mount="$data/devices/$1"
    [ -f "$image" ] || { truncate -s 300M "$image" && mkfs.ext4 -q -F "$image"; }
    local loop
    loop=$(losetup -f --show "$image")
    loops+=("$loop")
    mkdir -p "$mount"
    mount "$loop" "$mount"
    mounts+=("$mount")
    echo "$2" >"/sys/block/$(basename "$loop")/queue/rotational"
    echo "$(cat "/sys/block/$(basename "$loop")/dev") $3" >"$cgroup/blkio.throttle.read_bps_device"
    make_files "$mount" 24 $((8 << 20))
    sync
    echo "  $1: $(basename "$loop"), rotational=$2, reads throttled to $(($3 / 1000000)) MB/s, 24 files of 8 MiB"
}

# The check run inside the throttling cgroup.
throttled() { sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup" "$@"; }

echo "== 1. reads scheduled per device (uncached check, best of 2)"
if [ "$(id -u)" = 0 ] && [ -d /sys/fs/cgroup/blkio ] && losetup -f >/dev/null 2>&1 &&
    mkdir "$cgroup" 2>/dev/null; then
    make_device hdd 1 $((60 * 1000000))
    make_device ssd 0 $((240 * 1000000))
    devices="$data/devices"
    [ -f "$devices/both.sfv" ] || "$cli" make --no-summary -o "$devices/both.sfv" "$devices/hdd" "$devices/ssd" >/dev/null
    [ -f "$devices/hdd.sfv" ] || "$cli" make --no-summary -o "$devices/hdd.sfv" "$devices/hdd" >/dev/null
    bytes=$((48 * (8 << 20)))
    for mode in "--io=auto" "--jobs=1" "--io=sequential" "--io=parallel"; do
        row "both devices, $mode" "$(best_of 2 throttled "$cli" check --uncached "$mode" "$devices/both.sfv")" "$bytes"
    done
    for mode in "--io=sequential" "--io=parallel"; do
        row "the rotational one alone, $mode" \
            "$(best_of 2 throttled "$cli" check --uncached "$mode" "$devices/hdd.sfv")" $((bytes / 2))
    done
else
    echo "  skipped: needs root, a free loop device and the cgroup v1 blkio controller"
fi

# ---- 2. This machine's own disk.
disk=$(df --output=source "$data" | tail -1)
flag=$(cat "/sys/dev/block/$(stat -c '%Hd:%Ld' "$data")/queue/rotational" 2>/dev/null || echo "?")
echo "== 2. this machine's disk ($disk, rotational flag: $flag)"
make_files "$data/many" 256 $((2 << 20))
[ -f "$data/many/many.sfv" ] || "$cli" make --no-summary -o "$data/many/many.sfv" "$data/many" >/dev/null
bytes=$((256 * (2 << 20)))
for mode in "--io=auto" "--io=sequential" "--io=parallel"; do
    row "256 files of 2 MiB, uncached, $mode" "$(best_of 2 "$cli" check --uncached "$mode" "$data/many/many.sfv")" "$bytes"
done

mkdir -p "$data/big"
if [ ! -f "$data/big/big.bin" ]; then
    head -c $((1 << 30)) /dev/urandom >"$data/big/big.bin"
fi
[ -f "$data/big/big.sfv" ] || "$cli" make --no-summary -o "$data/big/big.sfv" "$data/big/big.bin" >/dev/null
bytes=$((1 << 30))
cat "$data/big/big.bin" >/dev/null # into the page cache
row "1 GiB, check from the page cache" "$(best_of 3 "$cli" check "$data/big/big.sfv")" "$bytes"
row "1 GiB, check --uncached" "$(best_of 3 "$cli" check --uncached "$data/big/big.sfv")" "$bytes"
row "1 GiB, dd bs=4M iflag=direct (the disk itself)" \
    "$(best_of 3 dd if="$data/big/big.bin" of=/dev/null bs=4M iflag=direct)" "$bytes"
