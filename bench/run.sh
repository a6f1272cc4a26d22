#!/usr/bin/env bash
# The "$" in formats and awk programs is meant literally:
# shellcheck disable=SC2016
# Times KIVO against the standard tools that do the same job.
#
# Usage: bench/run.sh [BUILD_DIR]   (make bench calls it with its build dir)
#
# Builds kivo in BUILD_DIR when needed, builds the data generator and the
# timer into bench/out/, generates the inputs there once (again only when the
# generator changed), then runs every case: a warm-up run of each side, then
# RUNS runs of each, alternating the two; all output goes to /dev/null (only
# grep's count goes to a file, see the string search below). For
# each case it prints the medians, the ratio KIVO/peer, the goal, KIVO's peak
# resident memory, and whether the output of the two sides agrees where it
# should (checked once, outside the timing).
#
# Environment: RUNS (default 5), SLOW (seconds; a command slower than this in
# its warm-up is run only once, default 8), TIMEOUT (seconds per run, 45).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
out=$here/out
runs=${RUNS:-5}
slow=${SLOW:-8}
timeout=${TIMEOUT:-45}
word=QZXW9  # stands in 10 of the 10 000 records of L
started=$(date +%s)

mkdir -p "$out"

# --- tools -------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" --target kivo -j "$(nproc 2>/dev/null || echo 2)" >"$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
kivo=$build/kivo

cxx=${CXX:-g++}
build_tool() {
  local src=$here/$1.cc bin=$out/$1
  if [ ! -x "$bin" ] || [ "$src" -nt "$bin" ]; then
    "$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti \
      "$src" -o "$bin"
  fi
}
build_tool generate
build_tool timer

# --- inputs --------------------------------------------------------------------
stamp=$out/inputs.stamp
inputs_present() {
  local f
  for f in S L B T S1; do [ -f "$out/$f" ] || return 1; done
}
if [ ! -f "$stamp" ] || [ "$out/generate" -nt "$stamp" ] || [ "$(cat "$stamp")" != "$word" ] ||
  ! inputs_present; then
  echo "generating inputs in bench/out/ ..."
  rm -f "$stamp"
  "$out/generate" "$out" "$word"
  echo "$word" >"$stamp"
fi
cd "$out"

# The peer of the field extraction is mawk; any awk stands in where it is missing.
awk=$(command -v mawk || command -v awk)

# --- output checks (not timed) ----------------------------------------------------
keys() { "$awk" '/^@/ { print substr($1, 2) }' "$1"; }
crlf() { "$awk" 'BEGIN { ORS = "\r\n" } { print }'; }

check_plain() { cmp -s <("$kivo" L) L; }
check_field() { cmp -s <("$kivo" -e '$11.$m' S) <(keys S | crlf); }
check_sort() { cmp -s <("$kivo" -s S1) <(LC_ALL=C sort -s -k1,1 S1); }
check_search() {
  local found
  found=$("$kivo" -K "$word" -e '$n$m' L | wc -l)
  [ "$found" -eq "$(LC_ALL=C grep -F -c "$word" L)" ] && [ "$found" -gt 0 ]
}
check_refs() { cmp -s <("$kivo" -e '$11. $[B]11.$m' S) <(paste -d ' ' <(keys S) <(keys B) | crlf); }
check_index() {
  local records comments
  records=$(grep -c '^@' S)
  comments=$("$awk" '/^@/ { exit } { n++ } END { print n + 0 }' S)
  [ "$("$kivo" -i S | sed -n "$((comments + 1))p")" = "$(printf '#INDEX %5d\r' "$records")" ] &&
    cmp -s <("$kivo" -i S | tail -n +$((comments + records + 2))) <("$kivo" S)
}
check_tag() { cmp -s <("$kivo" -T T) <("$kivo" S); }

# --- cases ------------------------------------------------------------------------
printf 'KIVO benchmark: %s cores (%s), %s runs per side after a warm-up, medians in ms\n\n' \
  "$(nproc 2>/dev/null || echo '?')" \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)" "$runs"
row_format='%-18s %10s %10s %7s %6s %-7s %9s  %s\n'
# shellcheck disable=SC2059
printf "$row_format" case KIVO peer ratio goal result 'RSS KiB' 'check / note'

rss_l=-1
rss_s=-1
legend=()

# The words of a case as one would type them, kivo and awk by their names.
show_words() {
  local w shown=
  for w in "$@"; do
    case $w in
      "$kivo") w=kivo ;;
      "$awk") w=${awk##*/} ;;
      :::) w='  vs ' ;;
      *[!A-Za-z0-9_./=,-]*) w="'$w'" ;;
    esac
    shown="$shown $w"
  done
  printf '%s' "${shown# }"
}

# bench_case NAME GOAL CHECK [TIMER OPTIONS...] -- KIVO WORDS... ::: PEER WORDS...
bench_case() {
  local name=$1 goal=$2 check=$3
  shift 3
  local extra=()
  while [ "$1" != -- ]; do
    extra+=("$1")
    shift
  done
  local err=$out/$name.err verdict ratio result
  local a=-1 b=-1 ra=-1 rb=-1 note=timer-failed
  : >"$err"
  if "$check" 2>>"$err"; then verdict=same-output; else verdict=OUTPUT-DIFFERS; fi
  read -r a b ra rb note < <("$out/timer" -n "$runs" -s "$slow" -t "$timeout" -e "$err" \
    ${extra[@]+"${extra[@]}"} "$@") || true
  legend+=("$(printf '  %-18s %s' "$name" "$(show_words "${@:2}")")")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }')
  result=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { if (r == "-") print "-"; else print (r + 0 <= g + 0 ? "met" : "MISSED") }')
  [ "$note" = ok ] && note=
  if [ -s "$err" ]; then note="$note stderr:bench/out/$name.err"; else rm -f "$err"; fi
  # shellcheck disable=SC2059
  printf "$row_format" "$name" "$a" "$b" "$ratio" "${goal}x" "$result" "$ra" "$verdict $note"
  case $name in
    plain-pass) rss_l=$ra ;;
    table-of-contents) rss_s=$rb ;;
  esac
}

bench_case plain-pass 3 check_plain -- "$kivo" L ::: cat L
bench_case field-extraction 1 check_field -- "$kivo" -e '$11.$m' S ::: \
  "$awk" '/^@/{print substr($1,2)}' S
bench_case sort 1 check_sort -- "$kivo" -s S1 ::: LC_ALL=C sort -s -k1,1 S1
# GNU grep stops at the first match when its output is /dev/null (even with
# -c), so its count goes to a file here to make it read the whole of L.
bench_case string-search 2 check_search -O "$out/grep-count.out" -- "$kivo" -K "$word" L ::: \
  LC_ALL=C grep -F -c "$word" L
bench_case references 1.5 check_refs -- "$kivo" -e '$11. $[B]11.$m' S ::: "$kivo" -e '$11. $11.$m' S
bench_case table-of-contents 2 check_index -- "$kivo" -i S ::: "$kivo" S
bench_case tag-mode 2 check_tag -- "$kivo" -T T ::: "$kivo" S

# Peak RSS of kivo L (from the plain pass) and of kivo S (the peer of the table
# of contents): both at most 5 MiB, and L within 256 KiB of S.
mem_result=$(awk -v l="$rss_l" -v s="$rss_s" 'BEGIN {
  if (l <= 0 || s <= 0) { print "-"; exit }
  d = l - s; if (d < 0) d = -d
  print (l <= 5120 && s <= 5120 && d <= 256 ? "met" : "MISSED") }')
printf '\nmemory: peak RSS kivo L %s KiB, kivo S %s KiB (goal: both <= 5120 KiB, L within 256 KiB of S): %s\n' \
  "$rss_l" "$rss_s" "$mem_result"
printf '\ncases (KIVO  vs  peer, run in bench/out/):\n'
printf '%s\n' "${legend[@]}"
printf 'total %s s\n' "$(($(date +%s) - started))"
