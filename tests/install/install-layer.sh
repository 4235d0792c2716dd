#!/usr/bin/env bash
# install-layer.sh BUILD_DIR INSTALL_TESTS.exe [GTEST_ARGS...]
# Makes the setup program and the portable zip from the Windows build in
# BUILD_DIR with cpack, unpacks the zip, then runs the install tests against
# both in a Wine prefix made fresh for the run, so that nothing an earlier run
# or another test left there passes for the setup's own work.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
tests="$2"
shift 2

log="$build/install-cpack.log"
if ! cpack --config "$build/CPackConfig.cmake" -G "NSIS;ZIP" >"$log" 2>&1; then
    cat "$log"
    echo "install-layer: cpack could not make the setup program and the zip" >&2
    exit 1
fi
setup="$build/package/Zavrik-$ZAVRIK_VERSION-setup.exe"
zip="$build/package/Zavrik-$ZAVRIK_VERSION-win32.zip"
for made in "$setup" "$zip"; do
    if [ ! -f "$made" ]; then
        cat "$log"
        echo "install-layer: cpack made no $made" >&2
        exit 1
    fi
done
unpacked="$build/install-unpacked"
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked" || exit 1

prefix="$build/install-prefix"
rm -rf "$prefix"
export ZAVRIK_SETUP="Z:${setup//\//\\}"
export ZAVRIK_UNPACKED="Z:${unpacked//\//\\}"
exec "$here/../../scripts/wine-run.sh" --prefix "$prefix" "$tests" "$@"
