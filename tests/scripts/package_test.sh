#!/bin/sh
# Builds the Debian package with cpack into a scratch folder and checks that
# it holds the binary, the manual page and the bash completion under /usr.
# Skipped (status 77) where dpkg-deb is missing.
# Usage: package_test.sh <cpack> <build folder>
set -eu
cpack=$1 build=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb not found: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; exit 1; }
set -- "$tmp"/out/kivo_*.deb
[ -f "$1" ] || { echo "FAILED: no kivo_*.deb was built"; cat "$tmp/log"; exit 1; }
deb=$1

fail=0
[ "$(dpkg-deb -f "$deb" Package)" = kivo ] || { echo "FAILED: package name"; fail=1; }
dpkg-deb -x "$deb" "$tmp/root"
for f in usr/bin/kivo usr/share/man/man1/kivo.1 usr/share/bash-completion/completions/kivo; do
  [ -f "$tmp/root/$f" ] || { echo "FAILED: the package lacks /$f"; fail=1; }
done
[ -x "$tmp/root/usr/bin/kivo" ] && "$tmp/root/usr/bin/kivo" -h 2>/dev/null \
  || { echo "FAILED: the packaged kivo does not run"; fail=1; }
exit $fail
