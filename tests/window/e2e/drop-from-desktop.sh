#!/usr/bin/env bash
# drop-from-desktop.sh WINE-RUNNER TEST.exe [ARGS...]
# Runs the end-to-end drop tests with a desktop drag source beside them on
# the session's display; the tests ask it for drops through a request folder.
set -uo pipefail
runner="$1"
shift
if [ -z "${DISPLAY:-}" ]; then
    echo "drop-from-desktop.sh: needs the display of a Wine session (scripts/wine-session.sh)" >&2
    exit 1
fi
folder="$(mktemp -d)"
python3 "$(dirname "${BASH_SOURCE[0]}")/desktop_drop.py" "$folder" &
source_pid=$!
ZAVRIK_DROP_REQUESTS="$folder" "$runner" "$@"
rc=$?
kill "$source_pid" 2>/dev/null
wait "$source_pid" 2>/dev/null
rm -rf "$folder"
exit "$rc"
