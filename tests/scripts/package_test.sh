#!/bin/sh
# Builds the Debian package with cpack into a scratch folder and checks that
# it holds the three programs, their manual pages and bash completions, the
# copyright file and the changelog under /usr, and, where lintian is installed, that
# lintian finds no error in it. Skipped (status 77) where dpkg-deb is missing.
# Usage: package_test.sh <cpack> <build folder> <source folder>
set -eu
cpack=$1 build=$2 src=$3
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb not found: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; exit 1; }
set -- "$tmp"/out/kivo_*.deb
[ -f "$1" ] || { echo "FAILED: no kivo_*.deb was built"; cat "$tmp/log"; exit 1; }
deb=$1

. "$(dirname "$0")/checks.sh"
check "package name" [ "$(dpkg-deb -f "$deb" Package)" = kivo ]
check "maintainer" [ "$(dpkg-deb -f "$deb" Maintainer)" = "KIVO contributors <kivo@example.org>" ]
dpkg-deb -x "$deb" "$tmp/root"
doc=$tmp/root/usr/share/doc/kivo
for f in usr/share/doc/kivo/copyright usr/share/doc/kivo/changelog.gz; do
  check "the package holds /$f" [ -f "$tmp/root/$f" ]
done
for program in kivo kivocheck kivoconv; do
  for f in usr/bin/$program usr/share/man/man1/$program.1.gz \
           usr/share/bash-completion/completions/$program; do
    check "the package holds /$f" [ -f "$tmp/root/$f" ]
  done
  check "the packaged $program runs" sh -c '"$1" -h 2>/dev/null' sh "$tmp/root/usr/bin/$program"
  check "the packaged manual page is doc/$program.1" \
    gunzips_to "$tmp/root/usr/share/man/man1/$program.1.gz" "$src/doc/$program.1"
done
# SQLite is kivoconv's alone, and the package depends on it when kivoconv
# was built with it.
needs() {  # needs <binary> <library stem>: the binary names the shared library
  readelf -d "$1" | grep -q "NEEDED.*\[$2"
}
for program in kivo kivocheck; do
  check "the packaged $program needs no SQLite" sh -c '! readelf -d "$1" | grep -q libsqlite3' \
    sh "$tmp/root/usr/bin/$program"
done
if needs "$tmp/root/usr/bin/kivoconv" libsqlite3; then
  check "the package depends on libsqlite3-0" \
    sh -c 'dpkg-deb -f "$1" Depends | tr "," "\n" | grep -q "^ *libsqlite3-0\( \|$\)"' sh "$deb"
fi
check "the packaged kivo has no fault points" ignores_fault_points "$tmp/root/usr/bin/kivo"

# The copyright file: the machine-readable format, and LICENSE's permission
# notice as its license text (indented by one blank, "." for an empty line).
check "the copyright file names its format" \
  [ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]
sed -n '/^Permission/,$p' "$src/LICENSE" | sed 's/^$/./; s/^/ /' >"$tmp/license"
sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed 1d >"$tmp/copyright-license"
check "the copyright file carries the text of LICENSE" cmp -s "$tmp/license" "$tmp/copyright-license"
check "the latest changelog entry is the package's version" \
  [ "$(gzip -dc "$doc/changelog.gz" | sed -n '1s/^kivo (\([^)]*\)) .*/\1/p')" \
    = "$(dpkg-deb -f "$deb" Version)" ]

if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1 \
    || { echo "FAILED: lintian reports errors"; cat "$tmp/lintian"; fail=1; }
else
  echo "lintian not found: not run"
fi
exit $fail
