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
