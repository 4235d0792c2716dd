#!/usr/bin/env bash
# Builds zavrik.exe (or, with --utf8, zavrik-utf8.exe) and starts it under
# Wine, with an SFV file loaded when one is given. Without a display it runs on
# a virtual one, takes a screenshot, says where it is, and closes the program.
#   scripts/run.sh [--utf8] [FILE.sfv]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
program_name=zavrik
if [ "${1:-}" = --utf8 ]; then
    program_name=zavrik-utf8
    shift
fi
bash scripts/bootstrap.sh || exit 1
cmake --preset win32 >/dev/null || exit 1
cmake --build --preset win32 --target "$program_name" || exit 1

source scripts/wine-lib.sh
zavrik_wine_env "$root/build/win32/wineprefix"
zavrik_wine_ensure_prefix

args=()
if [ $# -gt 0 ]; then
    # The program takes Windows paths; Wine maps the Linux root to drive Z:.
    args+=("$(winepath -w "$(realpath -m "$1")" 2>/dev/null)")
fi
exe="$root/build/win32/bin/$program_name.exe"
echo "$program_name.exe: $exe"

if [ -n "${DISPLAY:-}" ]; then
    zavrik_wine_start_server
    wine "$exe" "${args[@]}" >"$WINEPREFIX.run.log" 2>&1 </dev/null
    rc=$?
    zavrik_wine_stop_server
    exit "$rc"
fi

zavrik_wine_start_display
zavrik_wine_start_server
trap 'zavrik_wine_stop_server; zavrik_wine_stop_display' EXIT
wine "$exe" "${args[@]}" >"$WINEPREFIX.run.log" 2>&1 </dev/null &
program=$!
sleep 4
mkdir -p screenshots
shot="$root/screenshots/zavrik.png"
window="$(xwininfo -name 'Zavrik v1.0' 2>/dev/null | awk '/Window id:/ {print $4}')"
import -window "${window:-root}" "$shot" 2>/dev/null || import -window root "$shot"
echo "No display: ran on a virtual one. Screenshot: $shot"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
exit 0
