# Shared helpers of the end-to-end scripts: counting checks and reading
# patch executables with plain shell tools.
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok   - $1"; }
fail() { failed=$((failed + 1)); echo "FAIL - $1"; }

# expect_eq NAME ACTUAL EXPECTED
expect_eq() {
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got [$2], want [$3]"; fi
}

# expect_contains NAME HAYSTACK NEEDLE
expect_contains() {
  if [[ "$2" == *"$3"* ]]; then pass "$1"; else fail "$1: [$3] not in [$2]"; fi
}

expect_not_contains() {
  if [[ "$2" != *"$3"* ]]; then pass "$1"; else fail "$1: [$3] found in [$2]"; fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# The payload offset stamped into a patch executable's marker (decimal).
marker_offset() {
  local at hex
  at=$(grep -abo -m1 'patch update dataz' "$1" | head -n1 | cut -d: -f1)
  [ -n "$at" ] || { echo 0; return; }
  hex=$(dd if="$1" bs=1 skip=$((at + 18)) count=8 status=none | tr -d ' ')
  echo $((16#$hex))
}

# The payload of a patch executable: everything after its marker's offset.
payload_of() {
  tail -c +$(( $(marker_offset "$1") + 1 )) "$1"
}

# Whether the application runs is told by a name every process on the
# machine shares (an abstract socket on Linux): a network namespace of the
# test's own keeps the patches that other tests run meanwhile from holding
# it. Call first, with the script's arguments; it starts the script again
# inside the namespace where that is allowed.
use_own_names() {
  if [ -z "${MENDKIT_E2E_OWN_NAMES:-}" ] && unshare -rn true 2>/dev/null; then
    MENDKIT_E2E_OWN_NAMES=1 exec unshare -rn bash "$0" "$@"
  fi
}
