#!/usr/bin/env bash
# Makes the screenshots in docs/ again: zavrik-modern.exe at 100% and at 150%
# scaling (96 and 144 DPI) and zavrik.exe, each with the same small list
# loaded. Always on a virtual display of its own, in a Wine prefix of its own,
# so the shots look the same on every machine and no test prefix changes DPI.
#   bash scripts/screenshots.sh
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
bash scripts/bootstrap.sh || exit 1
cmake --preset win32 >/dev/null || exit 1
cmake --build --preset win32 --target zavrik zavrik-modern || exit 1

source scripts/wine-lib.sh
zavrik_wine_env "$root/build/win32/screenshot-prefix"
zavrik_wine_ensure_prefix || exit 1

# The list, at a short path the window shows in full: three files that are
# there and one that is gone.
demo="$WINEPREFIX/drive_c/Lists"
rm -rf "$demo"
mkdir -p "$demo"
printf '123456789' >"$demo/readme.txt"
printf 'abc' >"$demo/photo.jpg"
head -c 4096 /dev/zero >"$demo/backup.zip"
python3 - "$demo" <<'PY' || exit 1
import pathlib, sys, zlib
folder = pathlib.Path(sys.argv[1])
lines = ["; a few files and one that is gone"]
for name in ["readme.txt", "photo.jpg", "backup.zip"]:
    lines.append(f"{name} {zlib.crc32((folder / name).read_bytes()):08X}")
lines.append("notes.doc 0BADF00D")
(folder / "demo.sfv").write_bytes(("\r\n".join(lines) + "\r\n").encode())
PY
list='C:\Lists\demo.sfv'

# The main window once it is on the screen, or nothing if the program ends
# first or shows none within a minute.
wait_for_window() {
    local window
    for _ in $(seq 600); do
        window="$(xwininfo -name 'Zavrik v1.0' 2>/dev/null | awk '/Window id:/ {print $4}')"
        if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            echo "$window"
            return 0
        fi
        kill -0 "$program" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts PROGRAM at DPI with the list loaded and saves its window as OUTPUT,
# once two shots in a row show the same pixels.
shoot() {
    local program_name="$1" dpi="$2" output="$3" window previous="" current
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >>"$WINEPREFIX.run.log" 2>&1 </dev/null || return 1
    wine "$root/build/win32/bin/$program_name.exe" "$list" >>"$WINEPREFIX.run.log" 2>&1 </dev/null &
    program=$!
    if ! window="$(wait_for_window)"; then
        echo "$program_name.exe showed no window; its output is in $WINEPREFIX.run.log" >&2
        kill "$program" 2>/dev/null
        wait "$program" 2>/dev/null
        return 1
    fi
    for _ in $(seq 50); do
        current="$(import -window "$window" rgb:- 2>/dev/null | md5sum)"
        [ "$current" = "$previous" ] && break
        previous="$current"
        sleep 0.2
    done
    import -window "$window" "$output" 2>/dev/null
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    # The next program's window must not be taken for this one's.
    while xwininfo -name 'Zavrik v1.0' >/dev/null 2>&1; do sleep 0.1; done
    echo "$output"
}

unset DISPLAY
zavrik_wine_start_display || exit 1
zavrik_wine_start_server
trap 'zavrik_wine_stop_server; zavrik_wine_stop_display' EXIT
mkdir -p docs
shoot zavrik-modern 96 "$root/docs/zavrik-modern-100.png" &&
    shoot zavrik-modern 144 "$root/docs/zavrik-modern-150.png" &&
    shoot zavrik 96 "$root/docs/zavrik-classic.png"
