#!/bin/sh
# Runs fuzz targets side by side, at most JOBS at a time, for a fixed time
# each, starting from the seed corpus in fuzz/corpus/<target> and growing the
# corpus in <corpus-dir>/<target>. When all have ended, prints one line per
# target in the order given; on a finding prints the end of the target's log
# and fails.
# Usage: fuzz/run.sh BUILD-DIR CORPUS-DIR SECONDS JOBS TARGET... -- LIBFUZZER-FLAG...
set -u
build=$1 corpus=$2 seconds=$3 jobs=$4
shift 4
targets=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets="$targets $1"; shift; done
[ $# -gt 0 ] && shift
seeds=$(dirname "$0")/corpus

# Each target's exit status goes to <corpus-dir>/<target>.status. `running`
# lists the process ids of the targets started, oldest first, each followed
# by a blank; when JOBS run, the oldest is waited for before the next starts.
running= count=0
for t in $targets; do
  if [ "$count" -ge "$jobs" ]; then
    wait "${running%% *}"
    running=${running#* } count=$((count - 1))
  fi
  mkdir -p "$corpus/$t"
  rm -f "$corpus/$t.status"
  { "$build/fuzz_$t" "$@" -max_total_time="$seconds" "$corpus/$t" "$seeds/$t" \
      >"$corpus/$t.log" 2>&1
    echo $? >"$corpus/$t.status"; } &
  running="$running$! " count=$((count + 1))
done
wait

status=0
for t in $targets; do
  log=$corpus/$t.log
  if [ "$(cat "$corpus/$t.status" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ${seconds} s, ${runs:-?} inputs, no finding"
  else
    echo "fuzz $t: FINDING (log: $log)"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
