#!/bin/sh
# Runs kivo on the bundled examples. The files are Shift-JIS; under
# KIVO_CHARSET=utf-8 kivo reads the Japanese values typed here as UTF-8 and
# writes UTF-8 to a terminal or a pipe, whatever the locale (on a UTF-8
# terminal it would do both without the setting, but for the pipes).
# Usage: demo.sh [path to kivo]   (make demo runs it with build/kivo)
kivo=${1:-build/kivo}
cd "$(dirname "$0")" || exit 1
case $kivo in /*) ;; *) kivo=$PWD/../$kivo ;; esac
[ -x "$kivo" ] || { echo "demo.sh: $kivo is not built" >&2; exit 1; }

# Commands are shown as a user types them, with kivo on the PATH.
kivo() { "$kivo" "$@"; }
KIVO_CHARSET=utf-8
export KIVO_CHARSET
# show TITLE COMMAND: prints the title and the command, then runs it with its
# output and messages.
bold= plain=
if [ -t 1 ]; then bold=$(printf '\033[1m') plain=$(printf '\033[0m'); fi
failed=0
show() {
  printf '\n%s== %s%s\n$ %s\n' "$bold" "$1" "$plain" "$2"
  eval "$2" 2>&1 || { echo "demo.sh: the command failed" >&2; failed=1; }
}

show "The records of the library whose classification (line 1, field 3) is 911.168" \
  "kivo -a13 -k 911.168 library.txt"

show "Books of the 1920s (a pattern on field 4), newest first, year and title" \
  "kivo -a14 -kw -k '192?' -s -r -e '\$14. \$11.\$m' library.txt"

show "Books by 宮沢賢治 (Japanese values are typed as they are)" \
  "kivo -a12 -k 宮沢賢治 -e '\$14. \$11.\$m' library.txt"

show "Records whose text contains 寄贈 (donated)" \
  "kivo -K 寄贈 library.txt"

show "Sorted by reading (the ﾖﾐ line), each title once" \
  "kivo -as2 ﾖﾐ -s -df -e '\$22L16\$11.\$m' library.txt"

show "One run piped into another: the books by 夏目漱石, by year" \
  "kivo -a12 -k 夏目漱石 library.txt | kivo -a14 -s -e '\$14. \$11.\$m'"

show "A report in aligned columns that joins loans.txt, sorted by year (format file report.scr)" \
  "kivo -a14 -s -e '\$Freport.scr' library.txt"

show "A table of contents ahead of the records (first 12 lines)" \
  "kivo -i library.txt | head -n 12"

show "Tag mode: the records that hold the lines listed in tags.txt" \
  "kivo -T -e '\$f\$n: \$11.\$m' tags.txt"

# Under KIVO_CHARSET=utf-8 a pipe must carry UTF-8: the Shift-JIS file is
# redirected, since a regular file is always read as Shift-JIS.
show "A file as standard input, named with -D" \
  "kivo -D loans.txt -K 2026-03-1 -e '\$f \$11. \$13. \$14.\$m' < loans.txt"

# -o rewrites a file in place: done on a copy in a scratch folder.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
cp library.txt "$tmp/mylib.txt"
cd "$tmp" || exit 1
show "Overwrite a copy with its table of contents (-i -o), then list its record lines" \
  "kivo -i -o mylib.txt && kivo -e '\$n: \$11.\$m' mylib.txt | head -n 5"
exit $failed
