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

# Inside a session the session has made the prefix ready and holds its server.
if [ "${ZAVRIK_WINE_SESSION:-}" != "$WINEPREFIX" ]; then
    zavrik_wine_ensure_prefix || exit 1
    zavrik_wine_start_display || exit 1
    zavrik_wine_start_server
    trap 'zavrik_wine_stop_server; zavrik_wine_stop_display' EXIT
fi

# The log is unlinked as soon as it is open: a time-out's SIGKILL, which no
# trap sees, then leaves no file behind. One descriptor writes, one reads back.
log="$(mktemp)"
exec 3>"$log" 4<"$log"
rm -f "$log"
wine "$@" >&3 2>&3 </dev/null 3>&- 4<&-
rc=$?
cat <&4
exec 3>&- 4<&-
exit "$rc"
