#!/usr/bin/env bash
# install-layer.sh BUILD_DIR INSTALL_TESTS.exe [GTEST_ARGS...]
# Makes the setup program from the Windows build in BUILD_DIR with cpack, then
# runs the install tests against it in a Wine prefix made fresh for the run,
# so that nothing an earlier run or another test left there passes for the
# setup's own work.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
tests="$2"
shift 2

log="$build/install-cpack.log"
if ! cpack --config "$build/CPackConfig.cmake" -G NSIS >"$log" 2>&1; then
    cat "$log"
    echo "install-layer: cpack could not make the setup program" >&2
    exit 1
fi
setup="$build/package/Zavrik-$ZAVRIK_VERSION-setup.exe"
if [ ! -f "$setup" ]; then
    cat "$log"
    echo "install-layer: cpack made no $setup" >&2
    exit 1
fi

prefix="$build/install-prefix"
rm -rf "$prefix"
export ZAVRIK_SETUP="Z:${setup//\//\\}"
exec "$here/../../scripts/wine-run.sh" --prefix "$prefix" "$tests" "$@"
