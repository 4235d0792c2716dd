#!/usr/bin/env bash
# Builds and runs every test: the portable core natively, with sanitizers and
# under a bounded fuzzing run, then the Windows build (core, Win32 units,
# window tests, end to end) under Wine, and last the setup program made from
# that build, installed and removed in a fresh Wine prefix. Installs what it
# needs first.
#   scripts/test.sh                 every layer
#   scripts/test.sh native win32    only these layers (native, asan, fuzz, win32, install)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/bootstrap.sh || exit 1

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native asan fuzz win32 install)
jobs="$(nproc)"

failed=()
for preset in "${presets[@]}"; do
    echo "==== $preset"
    # The install layer tests the Windows build's own setup program.
    build="$preset"
    [ "$preset" = install ] && build=win32
    if ! cmake --preset "$build" >"build-$preset.configure.log" 2>&1; then
        cat "build-$preset.configure.log"
        failed+=("$preset (configure)")
        continue
    fi
    rm -f "build-$preset.configure.log"
    if ! cmake --build --preset "$build" -j "$jobs"; then
        failed+=("$preset (build)")
        continue
    fi
    if [ "$preset" = win32 ]; then
        # One display and one wineserver for the whole run; the window tests
        # run one at a time, since they share the screen's focus.
        scripts/wine-session.sh --prefix "$PWD/build/win32/wineprefix" \
            ctest --preset win32 || failed+=("$preset (tests)")
    elif [ "$preset" = install ]; then
        # Its own fresh prefix, display and server: see tests/install/.
        ctest --preset install || failed+=("$preset (tests)")
    else
        ctest --preset "$preset" -j "$jobs" || failed+=("$preset (tests)")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all test layers passed: ${presets[*]}"
