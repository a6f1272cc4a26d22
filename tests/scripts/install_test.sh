#!/bin/sh
# Installs a build into a scratch prefix and checks that the three programs,
# their manual pages and bash completions, the copyright file and the
# changelog arrive there, unchanged and usable.
# Usage: install_test.sh <cmake> <build folder> <source folder>
set -eu
cmake=$1 build=$2 src=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }

. "$(dirname "$0")/checks.sh"
for program in kivo kivocheck kivoconv; do
  check "bin/$program is executable" test -x "$prefix/bin/$program"
  check "the manual page of $program is installed compressed and unchanged" \
    gunzips_to "$prefix/share/man/man1/$program.1.gz" "$src/doc/$program.1"
  check "the bash completion of $program is installed unchanged" \
    cmp -s "$prefix/share/bash-completion/completions/$program" "$src/completion/$program.bash"
  check "the installed $program runs (-h, status 0)" sh -c '"$1" -h 2>/dev/null' sh "$prefix/bin/$program"
  if command -v bash >/dev/null 2>&1; then
    check "the installed completion defines the completion for $program" \
      bash -c '. "$1" && complete -p "$2" >/dev/null' bash \
      "$prefix/share/bash-completion/completions/$program" "$program"
  fi
done
check "the changelog is installed compressed and unchanged" \
  gunzips_to "$prefix/share/doc/kivo/changelog.gz" "$src/doc/changelog"
check "the copyright file is installed unchanged" \
  cmp -s "$prefix/share/doc/kivo/copyright" "$src/doc/copyright"
check "the installed kivo has no fault points" ignores_fault_points "$prefix/bin/kivo"
exit $fail
