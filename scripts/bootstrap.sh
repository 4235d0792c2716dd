#!/usr/bin/env bash
# Installs what building, testing and releasing Zavrik needs on Debian 12, and only what is missing.
# Safe to run again: a second run finds everything in place and changes nothing.
#   scripts/bootstrap.sh          what the build and the tests need
#   scripts/bootstrap.sh bench    that, and what the benchmarks in bench/ need too
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++-mingw-w64-i686 googletest
  wine wine32:i386 xvfb xauth x11-utils imagemagick clang libclang-rt-14-dev python3
  nsis zip unzip lintian help2man fakeroot
)
# Google Benchmark and zlib for the native kernel benchmark, zlib for mingw for
# the Windows one, and the tools the whole check runs are compared with.
BENCH_PACKAGES=(libbenchmark-dev zlib1g-dev libz-mingw-w64-dev 7zip rhash cksfv time)

case "${1:-}" in
  "") ;;
  bench) PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
  *) echo "usage: bootstrap.sh [bench]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  is_installed "$pkg" || missing+=("$pkg")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "bootstrap: everything is installed"
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold the package lock for a while: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${SUDO[@]}" "${apt[@]}" update -q
"${SUDO[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
