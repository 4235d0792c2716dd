#!/usr/bin/env bash
# Makes a release: builds in Release from scratch, in build folders of its own,
# and writes into dist/ the setup program and the portable zip (from the
# Windows build) and the Debian package of zavrik-cli (from the native build,
# with Debian's hardening flags), with a SHA256SUMS file of the three.
#   bash scripts/release.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/bootstrap.sh

if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    echo "release: warning: the work tree has changes not committed; the artifacts hold them" >&2
fi

# Dates inside the artifacts (the changelog's, the man page's) are the last
# commit's, so a release made again from the same commit says the same.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH

jobs=4
out=build/dist
rm -rf "$out" dist
mkdir -p dist "$out"

echo "==== Windows: setup program and zip"
cmake -S . -B "$out/win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >"$out/win32.configure.log" 2>&1 ||
    { cat "$out/win32.configure.log"; exit 1; }
cmake --build "$out/win32" -j "$jobs" --target zavrik zavrik-modern zavrik-cli
(cd "$out/win32" && cpack -G "NSIS;ZIP")

echo "==== Linux: the Debian package of zavrik-cli"
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
    cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$out/native.configure.log" 2>&1 ||
    { cat "$out/native.configure.log"; exit 1; }
cmake --build "$out/native" -j "$jobs" --target zavrik-cli zavrik-cli-man
(cd "$out/native" && cpack -G DEB)

cp "$out"/win32/package/Zavrik-*-setup.exe "$out"/win32/package/Zavrik-*-win32.zip \
    "$out"/native/package/zavrik-cli_*.deb dist/
echo "==== lintian"
if ! report="$(lintian --fail-on error dist/*.deb 2>&1)"; then
    echo "$report"
    echo "release: lintian found errors in the package" >&2
    exit 1
fi
grep -v '^running with root privileges' <<<"$report" || echo "no errors or warnings"

(cd dist && sha256sum -- * >SHA256SUMS)
echo "==== dist/"
ls -l dist
cat dist/SHA256SUMS
