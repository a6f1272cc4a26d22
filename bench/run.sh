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
# RUNS runs of each, alternating the two. Each side writes its output to a
# file of its own, in a tmpfs when one is at hand (/dev/shm), else in
# bench/out/: /dev/null would hide the cost of real output and let a tool
# skip work. For each case it prints the medians, the ratio KIVO/peer, the
# goal, KIVO's peak resident memory, and whether the output agrees with what
# it should be (checked once, outside the timing). The doubling cases time
# KIVO on an input four times the size of the other side's: a ratio of at
# most 5 shows time growing in step with the input.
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

# Where the timed commands write: a folder of our own in a tmpfs, removed at
# the end, or bench/out/ itself.
sink=
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  sink=$(mktemp -d /dev/shm/kivo-bench.XXXXXX 2>/dev/null) || sink=
fi
if [ -n "$sink" ]; then
  trap 'rm -rf "$sink"' EXIT
  sink_kind="a tmpfs ($sink)"
else
  sink=$out
  sink_kind="files in bench/out/"
fi

# --- tools -------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" --target kivo kivocheck kivoconv -j "$(nproc 2>/dev/null || echo 2)" >"$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
kivo=$build/kivo
kivocheck=$build/kivocheck
kivoconv=$build/kivoconv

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
  for f in S L B T S1 G A V; do [ -f "$out/$f" ] || return 1; done
}
if [ ! -f "$stamp" ] || [ "$out/generate" -nt "$stamp" ] || [ "$(cat "$stamp")" != "$word" ] ||
  ! inputs_present; then
  echo "generating inputs in bench/out/ ..."
  rm -f "$stamp"
  "$out/generate" "$out" "$word"
  echo "$word" >"$stamp"
fi
# The doubling inputs: small, written every time.
lf_only() { awk -v n="$1" 'BEGIN { s = "@"; while (length(s) < 99) s = s "a"; for (i = 0; i < n; i++) printf "%s\n", s }'; }
cr_only() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "@a b\r" }'; }
long_line() { awk -v n="$1" 'BEGIN { printf "@"; for (i = 0; i < n; i++) printf "a " }'; }
lf_fields() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "@a b c d e f g h\n" }'; }
lf_only 1000 >"$out/LF1"
lf_only 4000 >"$out/LF4"
lf_fields 1000 >"$out/LFF1"
lf_fields 4000 >"$out/LFF4"
cr_only 25000 >"$out/CR1"
cr_only 100000 >"$out/CR4"
long_line 10000 >"$out/W1"
long_line 40000 >"$out/W4"
cd "$out"
# The UTF-8 form of L with LF line ends, what kivoconv --to-kivo reads.
if [ ! -f U ] || [ L -nt U ]; then iconv -f CP932 -t UTF-8 L | tr -d '\r' >U; fi

# The link of the binary measured: dynamic or static, and its C library.
# A dynamic binary that needs no shared C++ library has the C++ runtime
# linked in.
if readelf -d "$kivo" 2>/dev/null | grep -q NEEDED; then
  link="dynamic link"
  readelf -d "$kivo" | grep -q 'NEEDED.*libstdc++' || link="dynamic link, C++ runtime linked in"
else
  link="static link"
fi
case $(ldd --version 2>&1 | head -n 1) in
  *GLIBC* | *"GNU libc"*) libc=glibc ;;
  *musl*) libc=musl ;;
  *) libc=unknown ;;
esac

# The peer of the field extraction is mawk; any awk stands in where it is missing.
awk=$(command -v mawk || command -v awk)

# --- output checks (not timed) ----------------------------------------------------
keys() { "$awk" '/^@/ { print substr($1, 2) }' "$1"; }
crlf() { "$awk" 'BEGIN { ORS = "\r\n" } { print }'; }

check_plain() { cmp -s <("$kivo" L) L; }
# The comment lines before the first record are not part of the output.
check_small() { cmp -s <("$kivo" S) <(sed -n '/^@/,$p' S); }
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
# Every record of S that holds a line G names, in file order.
check_tag_gaps() {
  cmp -s <("$kivo" -T G) <("$awk" 'NR == FNR { sub(/\r$/, ""); want[$2] = 1; next }
    /^@/ { if (keep) printf "%s", rec; rec = ""; keep = 0; inside = 1 }
    inside { rec = rec $0 "\n"; if (FNR in want) keep = 1 }
    END { if (keep) printf "%s", rec }' G S)
}
# The records of the plain pass, their keys in byte order.
check_sort_records() {
  cmp -s <("$kivo" -s S | sort) <("$kivo" S | sort) &&
    "$kivo" -s -e '$11.$m' S | LC_ALL=C sort -c -s 2>/dev/null
}
# V is not in A, its first half is.
worst=$(cat V)
check_worst_search() {
  [ -z "$("$kivo" -K "$worst" A)" ] && [ -n "$("$kivo" -K "${worst:0:16383}" A)" ]
}
# What is true of L: more than 65 535 lines, nothing else (and the count).
check_kivocheck() {
  local found
  found=$("$kivocheck" L)
  [ "$(printf '%s\n' "$found" | wc -l)" -eq 2 ] &&
    [ "$(printf '%s\n' "$found" | head -n 1 | cut -d: -f1-4)" = "L:65536:1: warning" ]
}
# iconv's conversion with the CR of every CR LF dropped.
check_kivoconv() { cmp -s <("$kivoconv" --to-utf8 L) <(iconv -f CP932 -t UTF-8 L | tr -d '\r'); }
# Back to L byte for byte: its lines end in CR LF, its characters have one form.
check_to_kivo() { cmp -s <("$kivoconv" --to-kivo U) L; }
# Field 1 of an LF-only line runs on to the end of the file, as a field ends
# only at CR or a blank: no record has field 2.
check_lf_only() { [ -z "$("$kivo" -a12 LF4)" ]; }
# The fields of line 1 run on over the LFs to the end of the file; none
# reads "zz", so no record is selected.
check_lf_fields() { [ -z "$("$kivo" -a1s zz LFF4)" ]; }
# One record; a line ends at CR, and the byte after it (the next "@") is
# taken for its LF.
check_cr_only() {
  cmp -s <("$kivo" -a12 CR4) <(awk 'BEGIN { printf "@a b\r\n"; for (i = 1; i < 100000; i++) printf "a b\r\n" }')
}
# No field reads "zz": -a1s selects nothing, the format writes its line end
# alone for the one record.
check_long_line() {
  [ -z "$("$kivo" -a1s zz -e '$11.$m' W4)" ] && cmp -s <("$kivo" -e '$1s/zz/.$m' W4) <(printf '\r\n')
}

# --- cases ------------------------------------------------------------------------
printf 'KIVO benchmark: %s cores (%s), %s runs per side after a warm-up, medians in ms\n' \
  "$(nproc 2>/dev/null || echo '?')" \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)" "$runs"
printf 'kivo: %s (%s); output of both sides to %s\n\n' "$link" "$libc" "$sink_kind"
row_format='%-18s %10s %10s %7s %6s %-7s %9s  %s\n'
# shellcheck disable=SC2059
printf "$row_format" case KIVO peer ratio goal result 'RSS KiB' 'check / note'

rss_l=-1
rss_s=-1
jsonl_rss=-1
jsonl_back_rss=-1
csv_rss=-1
csv_back_rss=-1
csv_l_rss=-1
legend=()

# The words of a case as one would type them, kivo and awk by their names.
# The whole-line columns of L show as their first, "..." and their last.
show_words() {
  local w shown='' words=("$@") i n
  for ((i = 0; i < ${#words[@]}; i++)); do
    w=${words[i]}
    if [ "$w" = --column ] && [[ ${words[i + 1]:-} =~ ^l([0-9]+)=[0-9]+$ ]]; then
      n=${BASH_REMATCH[1]}
      if [ "$n" -gt 1 ] && [ "$n" -lt "$lines_l" ]; then
        [ "$n" = 2 ] && shown="$shown ..."
        i=$((i + 1))
        continue
      fi
    fi
    case $w in
      "$kivo") w=kivo ;;
      "$kivocheck") w=kivocheck ;;
      "$kivoconv") w=kivoconv ;;
      "$awk") w=${awk##*/} ;;
      "$worst") w='"$(cat V)"' ;;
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
  local a=-1 b=-1 ra=-1 note=timer-failed
  : >"$err"
  if "$check" 2>>"$err"; then verdict=same-output; else verdict=OUTPUT-DIFFERS; fi
  read -r a b ra _ note < <("$out/timer" -n "$runs" -s "$slow" -t "$timeout" -e "$err" \
    -A "$sink/$name.a" -B "$sink/$name.b" ${extra[@]+"${extra[@]}"} "$@") || true
  rm -f "$sink/$name.a" "$sink/$name.b"
  legend+=("$(printf '  %-18s %s' "$name" "$(show_words "${@:2}")")")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }')
  result=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { if (r == "-") print "-"; else print (r + 0 <= g + 0 ? "met" : "MISSED") }')
  [ "$note" = ok ] && note=
  if [ -s "$err" ]; then note="$note stderr:bench/out/$name.err"; else rm -f "$err"; fi
  # shellcheck disable=SC2059
  printf "$row_format" "$name" "$a" "$b" "$ratio" "${goal}x" "$result" "$ra" "$verdict $note"
  case $name in
    plain-pass) rss_l=$ra ;;
    small-plain-pass) rss_s=$ra ;;
    to-sqlite) sqlite_rss=$ra ;;
    to-jsonl) jsonl_rss=$ra ;;
    from-jsonl) jsonl_back_rss=$ra ;;
    to-csv) csv_rss=$ra ;;
    from-csv) csv_back_rss=$ra ;;
    to-csv-L) csv_l_rss=$ra ;;
    to-sqlite-4x) sqlite_rss4=$ra ;;
  esac
}

bench_case plain-pass 1.0 check_plain -- "$kivo" L ::: cat L
bench_case small-plain-pass 1.25 check_small -- "$kivo" S ::: cat S
bench_case field-extraction 0.6 check_field -- "$kivo" -e '$11.$m' S ::: \
  "$awk" '/^@/{print substr($1,2)}' S
bench_case sort 0.6 check_sort -- "$kivo" -s S1 ::: LC_ALL=C sort -s -k1,1 S1
bench_case string-search 1.0 check_search -- "$kivo" -K "$word" L ::: \
  LC_ALL=C grep -F -c "$word" L
bench_case sort-records 1.5 check_sort_records -- "$kivo" -s S ::: "$kivo" S
bench_case tag-gaps 1.5 check_tag_gaps -- "$kivo" -T G ::: "$kivo" S
bench_case references 1.3 check_refs -- "$kivo" -e '$11. $[B]11.$m' S ::: "$kivo" -e '$11. $11.$m' S
bench_case table-of-contents 1.5 check_index -- "$kivo" -i S ::: "$kivo" S
bench_case tag-mode 1.5 check_tag -- "$kivo" -T T ::: "$kivo" S
# kivocheck ends with status 1 on L (its finding is a warning).
bench_case kivocheck 2 check_kivocheck -x 1 -- "$kivocheck" L ::: "$kivo" L
bench_case kivoconv 2 check_kivoconv -- "$kivoconv" --to-utf8 L ::: iconv -f CP932 -t UTF-8 L
bench_case kivoconv-to-kivo 2 check_to_kivo -- "$kivoconv" --to-kivo U ::: iconv -f UTF-8 -t CP932 U
# kivoconv --to-jsonl L against iconv's conversion of L, and --from-jsonl
# of that JSON (made by the check, outside the timing) against the same
# iconv. The checks: L comes back byte for byte, and so does S.
check_to_jsonl() {
  "$kivoconv" --to-jsonl -c L >L.jsonl && cmp -s <("$kivoconv" --from-jsonl L.jsonl) L
}
check_from_jsonl() { cmp -s <("$kivoconv" --to-jsonl -c S | "$kivoconv" --from-jsonl) S; }
bench_case to-jsonl 2 check_to_jsonl -- "$kivoconv" --to-jsonl -c L ::: iconv -f CP932 -t UTF-8 L
bench_case from-jsonl 2 check_from_jsonl -- "$kivoconv" --from-jsonl L.jsonl ::: \
  iconv -f CP932 -t UTF-8 L
bench_case lf-only-4x 5 check_lf_only -- "$kivo" -a12 LF4 ::: "$kivo" -a12 LF1
bench_case lf-only-content-4x 5 check_lf_fields -- "$kivo" -a1s zz LFF4 ::: "$kivo" -a1s zz LFF1
bench_case cr-only-4x 5 check_cr_only -- "$kivo" -a12 CR4 ::: "$kivo" -a12 CR1
bench_case long-line-4x 5 check_long_line -- "$kivo" -a1s zz -e '$11.$m' W4 ::: \
  "$kivo" -a1s zz -e '$11.$m' W1
bench_case long-line-format-4x 5 check_long_line -- "$kivo" -e '$1s/zz/.$m' W4 ::: \
  "$kivo" -e '$1s/zz/.$m' W1
bench_case search-worst 3 check_worst_search -- "$kivo" -K "$worst" A ::: "$kivo" -K ab A

# --- CSV ---------------------------------------------------------------------------
# C is L with every line after a record line labelled 注記, so that one
# template takes the whole of each record: the record line's first two fields
# and the rest of it, and every other line as one repeatable cell (its lines
# joined by LF). kivoconv --to-csv of C against iconv's conversion of C; then
# --from-csv of that CSV (written once, outside the timing) against the
# export itself. Checked: the CSV read back is C, byte for byte.
if [ ! -f C ] || [ L -nt C ]; then
  # It reads L and writes C.
  # shellcheck disable=SC2094
  LC_ALL=C "$awk" -v label="$(printf '\222\215\213L ')" \
    '{ if (substr($0, 1, 1) == "@") print; else print label $0 }' L >C
fi
printf '{key} {name} {rest}\n\346\263\250\350\250\230 {notes*}\n' >CT
"$kivoconv" --to-csv --template CT C >C.csv 2>/dev/null || :
check_to_csv() { cmp -s <("$kivoconv" --to-csv --template CT C) C.csv && check_from_csv; }
check_from_csv() { cmp -s <("$kivoconv" --from-csv --template CT C.csv) C; }
bench_case to-csv 2 check_to_csv -- "$kivoconv" --to-csv --template CT C ::: iconv -f CP932 -t UTF-8 C
bench_case from-csv 2 check_from_csv -- "$kivoconv" --from-csv --template CT C.csv ::: \
  "$kivoconv" --to-csv --template CT C
# kivoconv --to-csv of L itself, against iconv's conversion of L. L's later
# lines begin with random words, so no template can name them by label and
# its default columns (one for each label) run into the thousands. Whole-line
# addresses, one column for each line up to the largest record's count, put
# every line of every record into a cell of its own: all of L goes out, as in
# the C case, with no label added, which is the true measure of the export on
# L. There is no import row on L: the import writes a label before each
# later line, so no template can bring L's unlabelled lines back; the import
# is measured on C above, whose CSV holds L's text with one label a line.
# Checked by python3's csv module: each row, the mark before its first cell
# and its non-empty cells one a line, is the next record of L.
lines_l=$(LC_ALL=C "$awk" '/^@/ { if (n > m) m = n; n = 0 } { n++ } END { if (n > m) m = n; print m }' L)
l_columns=()
for ((i = 1; i <= lines_l; i++)); do l_columns+=(--column "l$i=$i"); done
check_to_csv_l() {
  "$kivoconv" --to-csv "${l_columns[@]}" L >L.csv && iconv -f CP932 -t UTF-8 L >L.utf8 &&
    python3 -c 'import csv, sys
rows = csv.reader(open(sys.argv[1], encoding="utf-8", newline=""))
next(rows)
got = "".join("@" + "\r\n".join(c for c in row if c) + "\r\n" for row in rows)
sys.exit(got != open(sys.argv[2], encoding="utf-8", newline="").read())' L.csv L.utf8
  local status=$?
  rm -f L.csv L.utf8
  return $status
}
bench_case to-csv-L 2 check_to_csv_l -- "$kivoconv" --to-csv "${l_columns[@]}" L ::: \
  iconv -f CP932 -t UTF-8 L

# --- SQLite ------------------------------------------------------------------------
# kivoconv --to-sqlite S into a new database, against sqlite3's own .import
# of the same rows as CSV, written by kivoconv --to-csv with the table's
# file, record and line as its first columns. Each run starts from no
# database. The memory case writes S four times over (40 000 rows): its peak
# RSS exceeds that of one S by no more than SQLite's page cache (2000 KiB by
# default), which one S (a database of 1.2 MB) does not fill.
sqlite_rss=-1
sqlite_rss4=-1
sqlite_columns=(--column a=1.1 --column b=1.2 --column c=1.3 --column d=2 --column e=3 --column f=4)
if [ -x "$kivoconv" ] && command -v sqlite3 >/dev/null 2>&1 &&
  "$kivoconv" --to-sqlite "$sink/check.db" "${sqlite_columns[@]}" S 2>/dev/null &&
  "$kivoconv" --to-csv --column file=@file --column record=@record --column line=@line \
    "${sqlite_columns[@]}" S >S.csv; then
  # The same rows both ways: the export's table and the import's, in order
  # (a NULL of the export and an empty CSV cell print alike).
  check_sqlite() {
    rm -f "$sink/a.db" "$sink/b.db"
    "$kivoconv" --to-sqlite "$sink/a.db" "${sqlite_columns[@]}" S &&
      sqlite3 "$sink/b.db" '.import --csv S.csv t' &&
      cmp -s <(sqlite3 "$sink/a.db" 'SELECT * FROM S') <(sqlite3 "$sink/b.db" 'SELECT * FROM t')
  }
  bench_case to-sqlite 3 check_sqlite -- sh -c 'db=$1; shift; rm -f "$db"; exec "$@"' sh \
    "$sink/a.db" "$kivoconv" --to-sqlite "$sink/a.db" "${sqlite_columns[@]}" S ::: \
    sh -c 'rm -f "$1"; exec sqlite3 "$1" ".import --csv S.csv t"' sh "$sink/b.db"
  check_sqlite4() {
    rm -f "$sink/a.db"
    "$kivoconv" --to-sqlite "$sink/a.db" --table S "${sqlite_columns[@]}" S S S S &&
      [ "$(sqlite3 "$sink/a.db" 'SELECT count(*) FROM S')" = 40000 ]
  }
  bench_case to-sqlite-4x 5 check_sqlite4 -- sh -c 'db=$1; shift; rm -f "$db"; exec "$@"' sh \
    "$sink/a.db" "$kivoconv" --to-sqlite "$sink/a.db" --table S "${sqlite_columns[@]}" S S S S ::: \
    sh -c 'db=$1; shift; rm -f "$db"; exec "$@"' sh "$sink/b.db" "$kivoconv" --to-sqlite \
    "$sink/b.db" "${sqlite_columns[@]}" S
  rm -f "$sink/a.db" "$sink/b.db" "$sink/check.db"
else
  rm -f "$sink/check.db"
  printf '%-18s kivoconv without --to-sqlite or --to-csv, or no sqlite3: not run\n' to-sqlite
fi

# Peak RSS of kivo L and of kivo S (from the two plain passes): both at most
# 3 MiB, and L within 256 KiB of S.
mem_result=$(awk -v l="$rss_l" -v s="$rss_s" 'BEGIN {
  if (l <= 0 || s <= 0) { print "-"; exit }
  d = l - s; if (d < 0) d = -d
  print (l <= 3072 && s <= 3072 && d <= 256 ? "met" : "MISSED") }')
printf '\nmemory: peak RSS kivo L %s KiB, kivo S %s KiB (goal: both <= 3072 KiB, L within 256 KiB of S): %s\n' \
  "$rss_l" "$rss_s" "$mem_result"
sqlite_mem=$(awk -v a="$sqlite_rss" -v b="$sqlite_rss4" 'BEGIN {
  if (a <= 0 || b <= 0) { print "-"; exit }
  d = b - a; if (d < 0) d = -d
  print (d <= 2048 ? "met" : "MISSED") }')
printf 'memory: peak RSS kivoconv --to-sqlite S %s KiB, 4 x S %s KiB (goal: within the 2 MiB of SQLite'"'"'s page cache): %s\n' \
  "$sqlite_rss" "$sqlite_rss4" "$sqlite_mem"
# mem_pair EXPORT RSS IMPORT RSS: the memory line of an export and its
# import, each at most 8 MiB.
mem_pair() {
  local verdict
  verdict=$(awk -v a="$2" -v b="$4" 'BEGIN {
    if (a <= 0 || b <= 0) { print "-"; exit }
    print (a <= 8192 && b <= 8192 ? "met" : "MISSED") }')
  printf 'memory: peak RSS kivoconv %s %s KiB, %s %s KiB (goal: both <= 8192 KiB): %s\n' \
    "$1" "$2" "$3" "$4" "$verdict"
}
mem_pair '--to-jsonl L' "$jsonl_rss" --from-jsonl "$jsonl_back_rss"
mem_pair '--to-csv C' "$csv_rss" --from-csv "$csv_back_rss"
csv_l_mem=$(awk -v a="$csv_l_rss" 'BEGIN { if (a <= 0) print "-"; else print (a <= 8192 ? "met" : "MISSED") }')
printf 'memory: peak RSS kivoconv --to-csv L (whole-line columns) %s KiB (goal: <= 8192 KiB): %s\n' \
  "$csv_l_rss" "$csv_l_mem"
printf '\ncases (KIVO  vs  peer, run in bench/out/):\n'
printf '%s\n' "${legend[@]}"
printf 'total %s s\n' "$(($(date +%s) - started))"
