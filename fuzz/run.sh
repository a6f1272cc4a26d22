#!/bin/sh
# Runs fuzz targets one after another for a fixed time each, starting from
# the seed corpus in fuzz/corpus/<target> and growing the corpus in
# <corpus-dir>/<target>. Prints one line per target; on a finding prints the
# end of the target's log and fails.
# Usage: fuzz/run.sh BUILD-DIR CORPUS-DIR SECONDS TARGET... -- LIBFUZZER-FLAG...
set -u
build=$1 corpus=$2 seconds=$3
shift 3
targets=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets="$targets $1"; shift; done
[ $# -gt 0 ] && shift
seeds=$(dirname "$0")/corpus
status=0
for t in $targets; do
  mkdir -p "$corpus/$t"
  log=$corpus/$t.log
  if "$build/fuzz_$t" "$@" -max_total_time="$seconds" "$corpus/$t" "$seeds/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ${seconds} s, ${runs:-?} inputs, no finding"
  else
    echo "fuzz $t: FINDING (log: $log)"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
