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

jobs=4
out=build/dist
rm -rf "$out" dist
mkdir -p dist

echo "==== Windows: setup program and zip"
cmake -S . -B "$out/win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >"$out.win32.log" 2>&1 || { cat "$out.win32.log"; exit 1; }
cmake --build "$out/win32" -j "$jobs" --target zavrik zavrik-utf8 zavrik-cli
(cd "$out/win32" && cpack -G "NSIS;ZIP")

echo "==== Linux: the Debian package of zavrik-cli"
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
    cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$out.native.log" 2>&1 ||
    { cat "$out.native.log"; exit 1; }
cmake --build "$out/native" -j "$jobs" --target zavrik-cli zavrik-cli-man
(cd "$out/native" && cpack -G DEB)

cp "$out"/win32/package/Zavrik-*-setup.exe "$out"/win32/package/Zavrik-*-win32.zip \
    "$out"/native/package/zavrik-cli_*.deb dist/
echo "==== lintian"
lintian --fail-on error dist/*.deb 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error dist/*.deb >/dev/null 2>&1 || { echo "release: lintian found errors" >&2; exit 1; }

(cd dist && sha256sum -- * >SHA256SUMS)
echo "==== dist/"
ls -l dist
cat dist/SHA256SUMS
