#!/usr/bin/env bash
# deb-package.sh BUILD_DIR DEBIAN_VERSION
# Makes the Debian package of zavrik-cli from the build in BUILD_DIR, has
# lintian check it (any error fails), installs it, runs the installed program
# and its man page, then purges it and checks that none of its files is left.
# Installing needs root: as anyone else it says so and is skipped (code 77).
set -uo pipefail
build="$1"
version="$2"

if [ "$(id -u)" -ne 0 ]; then
    echo "deb-package: skipped: installing the package needs root; run the tests as root to test it"
    exit 77
fi
if dpkg-query -W -f='${Status}' zavrik-cli 2>/dev/null | grep -q 'ok installed'; then
    echo "deb-package: skipped: zavrik-cli is installed on this system already, and is left alone"
    exit 77
fi

fail() {
    echo "deb-package: $*" >&2
    exit 1
}

work="$build/deb-package"
rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb="$work/zavrik-cli_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no $deb"; }

echo "---- lintian"
lintian --fail-on error --info "$deb" >"$work/lintian.txt" 2>&1
lintianStatus=$?
grep -v '^running with root privileges' "$work/lintian.txt" || echo "no errors or warnings"
[ "$lintianStatus" -eq 0 ] || fail "lintian found errors in $deb"

# apt waits for a package lock another install holds; dpkg would fail on it.
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -q)
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "the package does not install"; }
purge() { DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge zavrik-cli >"$work/purge.log" 2>&1; }
trap purge EXIT
dpkg-query -L zavrik-cli >"$work/files.txt"

echo "---- installed"
out="$(/usr/bin/zavrik-cli --version)"
[ "$out" = "zavrik-cli ${version%-*}" ] || fail "the installed zavrik-cli --version says '$out'"
man -w zavrik-cli | grep -qx /usr/share/man/man1/zavrik-cli.1.gz || fail "man finds no zavrik-cli page"
MANWIDTH=80 man zavrik-cli >"$work/man.txt" 2>/dev/null
grep -q -- '--find-renamed' "$work/man.txt" || fail "the man page lacks the options of --help"
mkdir -p "$work/list"
printf '123456789' >"$work/list/check.txt"
printf 'check.txt CBF43926\n' >"$work/list/list.sfv"
out="$(/usr/bin/zavrik-cli check "$work/list/list.sfv")" || fail "the installed zavrik-cli's check failed: $out"
grep -q '1 good, 0 bad' <<<"$out" || fail "the installed zavrik-cli's check says: $out"
grep -qx /usr/share/doc/zavrik-cli/copyright "$work/files.txt" || fail "no copyright file installed"

echo "---- purged"
trap - EXIT
purge || { cat "$work/purge.log"; fail "the package does not purge"; }
! dpkg-query -W -f='${Status}' zavrik-cli 2>/dev/null | grep -q 'ok installed' ||
    fail "zavrik-cli is still installed after the purge"
left=0
while read -r path; do
    # Shared folders such as /usr/bin stay; the package's own files and folders go.
    case "$path" in /usr | /usr/bin | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1 | \
        /usr/share/lintian | /usr/share/lintian/overrides | /.) continue ;; esac
    if [ -e "$path" ]; then
        echo "left after the purge: $path" >&2
        left=1
    fi
done <"$work/files.txt"
[ "$left" -eq 0 ] || fail "the purge left files behind"
echo "deb-package: $(basename "$deb") ($(stat -c %s "$deb") bytes): lintian clean of errors, installed and purged"
