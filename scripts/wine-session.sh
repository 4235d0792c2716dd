#!/usr/bin/env bash
# wine-session.sh --prefix DIR COMMAND [ARGS...]
# Runs COMMAND (for instance ctest) with one virtual display and one wineserver
# for the prefix DIR shared by every Wine program it starts, then ends them.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-lib.sh"

if [ "${1:-}" != "--prefix" ] || [ $# -lt 3 ]; then
    echo "usage: wine-session.sh --prefix DIR COMMAND [ARGS...]" >&2
    exit 2
fi
zavrik_wine_env "$2"
shift 2

zavrik_wine_ensure_prefix || exit 1
zavrik_wine_start_display || exit 1
zavrik_wine_start_server
trap 'zavrik_wine_stop_server; zavrik_wine_stop_display' EXIT
export ZAVRIK_WINE_SESSION="$WINEPREFIX"

"$@"
