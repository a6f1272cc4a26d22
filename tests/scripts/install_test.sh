#!/bin/sh
# Installs a build into a scratch prefix and checks that the binary, the
# manual page and the bash completion arrive there, unchanged and usable.
# Usage: install_test.sh <cmake> <build folder> <source folder>
set -eu
cmake=$1 build=$2 src=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }

fail=0
check() {  # check <description> <command...>
  what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}
check "bin/kivo is executable" test -x "$prefix/bin/kivo"
check "the manual page is installed unchanged" cmp -s "$prefix/share/man/man1/kivo.1" "$src/doc/kivo.1"
check "the bash completion is installed unchanged" \
  cmp -s "$prefix/share/bash-completion/completions/kivo" "$src/completion/kivo.bash"
check "the installed kivo runs (-h, status 0)" sh -c '"$1" -h 2>/dev/null' sh "$prefix/bin/kivo"
if command -v bash >/dev/null 2>&1; then
  check "the installed completion defines the completion for kivo" \
    bash -c '. "$1" && complete -p kivo >/dev/null' bash "$prefix/share/bash-completion/completions/kivo"
fi
exit $fail
