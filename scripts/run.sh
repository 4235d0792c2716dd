#!/usr/bin/env bash
# Builds zavrik.exe (or, with --modern, zavrik-modern.exe) and starts it under
# Wine, with an SFV file loaded when one is given. Without a display it runs on
# a virtual one, takes a screenshot, says where it is, and closes the program.
#   scripts/run.sh [--modern] [FILE.sfv]        (--utf8 is the old name of --modern)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
program_name=zavrik
if [ "${1:-}" = --modern ] || [ "${1:-}" = --utf8 ]; then
    program_name=zavrik-modern
    shift
fi
bash scripts/bootstrap.sh || exit 1
cmake --preset win32 >/dev/null || exit 1
cmake --build --preset win32 --target "$program_name" || exit 1

source scripts/wine-lib.sh
zavrik_wine_env "$root/build/win32/wineprefix"
zavrik_wine_ensure_prefix || exit 1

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

# Shoots the window until two shots in a row show the same pixels: by then it
# has painted, and a list given on the command line has loaded.
take_settled_screenshot() {
    local previous="" current
    for _ in $(seq 50); do
        current="$(import -window "$1" rgb:- 2>/dev/null | md5sum)"
        [ "$current" = "$previous" ] && break
        previous="$current"
        sleep 0.2
    done
    import -window "$1" "$shot" 2>/dev/null
}

zavrik_wine_start_display || exit 1
zavrik_wine_start_server
trap 'zavrik_wine_stop_server; zavrik_wine_stop_display' EXIT
wine "$exe" "${args[@]}" >"$WINEPREFIX.run.log" 2>&1 </dev/null &
program=$!
mkdir -p screenshots
shot="$root/screenshots/$program_name.png"
if ! window="$(wait_for_window)"; then
    echo "$program_name.exe showed no window; its output is in $WINEPREFIX.run.log" >&2
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    exit 1
fi
take_settled_screenshot "$window" || import -window root "$shot"
echo "No display: ran on a virtual one. Screenshot: $shot"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
exit 0
