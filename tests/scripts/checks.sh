# Sourced by the script tests. `check` runs a command and, when it fails,
# prints its description and records the failure in $fail (the script ends
# with `exit $fail`).
fail=0
check() {  # check <description> <command...>
  what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}
gunzips_to() {  # gunzips_to <file.gz> <file>: the first unpacks to the second
  gzip -dc "$1" | cmp -s - "$2"
}
ignores_fault_points() {  # ignores_fault_points <kivo>: a -o run at every fault point finishes
  dir=$(mktemp -d)
  for at in temp-created temp-written renamed:11 temp-created:19; do
    printf '@b\r\n@a\r\n' >"$dir/f"
    (cd "$dir" && KIVO_TEST_KILL_AT=$at "$1" -o -s f) || { rm -rf "$dir"; return 1; }
    [ "$(cat "$dir/f")" = "$(printf '@a\r\n@b\r\n')" ] || { rm -rf "$dir"; return 1; }
  done
  rm -rf "$dir"
}
