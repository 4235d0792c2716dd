#!/usr/bin/env bash
# wine-run.sh --prefix DIR PROGRAM.exe [ARGS...]
# Runs PROGRAM under Wine in the prefix DIR (made once, then reused). Inside a
# session (wine-session.sh) it uses the session's display and server; alone,
# it starts its own and ends exactly those afterwards. The program's output is
# collected in a file and printed when it exits, so that whoever reads this
# script's output never waits on Wine's background processes.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-lib.sh"

if [ "${1:-}" != "--prefix" ] || [ $# -lt 3 ]; then
    echo "usage: wine-run.sh --prefix DIR PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
prefix="$2"
shift 2

zavrik_wine_env "$prefix"
zavrik_wine_ensure_prefix

own_session=0
if [ "${ZAVRIK_WINE_SESSION:-}" != "$WINEPREFIX" ]; then
    own_session=1
    zavrik_wine_start_display
    zavrik_wine_start_server
fi

log="$(mktemp)"
wine "$@" >"$log" 2>&1 </dev/null
rc=$?
cat "$log"
rm -f "$log"

if [ "$own_session" = 1 ]; then
    zavrik_wine_stop_server
    zavrik_wine_stop_display
fi
exit "$rc"
