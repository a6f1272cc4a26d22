#!/bin/sh
# Installs a build into a scratch prefix and checks that the binary, the
# manual page, the bash completion, the copyright file and the changelog
# arrive there, unchanged and usable.
# Usage: install_test.sh <cmake> <build folder> <source folder>
set -eu
cmake=$1 build=$2 src=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }

. "$(dirname "$0")/checks.sh"
check "bin/kivo is executable" test -x "$prefix/bin/kivo"
check "the manual page is installed compressed and unchanged" \
  gunzips_to "$prefix/share/man/man1/kivo.1.gz" "$src/doc/kivo.1"
check "the changelog is installed compressed and unchanged" \
  gunzips_to "$prefix/share/doc/kivo/changelog.gz" "$src/doc/changelog"
check "the copyright file is installed unchanged" \
  cmp -s "$prefix/share/doc/kivo/copyright" "$src/doc/copyright"
check "the bash completion is installed unchanged" \
  cmp -s "$prefix/share/bash-completion/completions/kivo" "$src/completion/kivo.bash"
check "the installed kivo runs (-h, status 0)" sh -c '"$1" -h 2>/dev/null' sh "$prefix/bin/kivo"
check "the installed kivo has no fault points" ignores_fault_points "$prefix/bin/kivo"
if command -v bash >/dev/null 2>&1; then
  check "the installed completion defines the completion for kivo" \
    bash -c '. "$1" && complete -p kivo >/dev/null' bash "$prefix/share/bash-completion/completions/kivo"
fi
exit $fail
