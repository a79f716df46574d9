#!/usr/bin/env bash
# The built program writing what it prints (--help, --version, --lessons) onto a standard output
# that cannot take it: closed (>&-) or a full device (>/dev/full). Each ends with status 1 and one
# line on standard error that begins "divesim: " and says why, as GNU programs do; onto a pipe
# that takes it, the same runs end with status 0 and say nothing.
# Usage: standard_output_test.sh PROGRAM
set -uo pipefail
program=$1
# shellcheck source=../install/checks.sh
. "$(dirname "$0")/../install/checks.sh"

err=$(mktemp)
trap 'rm -f "$err"' EXIT

# run_onto WHERE ARGUMENT...: runs the program with standard output closed ("closed"), on
# /dev/full ("full") or into a pipe ("pipe"); sets status, and standard error in $err.
run_onto() {
  local where=$1
  shift
  case "$where" in
    closed) env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" "$@" >&- 2>"$err" ;;
    full) env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" "$@" >/dev/full 2>"$err" ;;
    pipe) env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" "$@" 2>"$err" | cat >/dev/null ;;
  esac
  status=${PIPESTATUS[0]}
}

# WHERE|ARGUMENTS|STATUS|WHY: the error's text after "divesim: cannot write to standard output: ".
while IFS='|' read -r where arguments expected why; do
  read -r -a words <<<"$arguments"
  run_onto "$where" "${words[@]}"
  what="divesim $arguments onto a $where standard output"
  expect_equal "$what: status" "$expected" "$status"
  if [ -z "$why" ]; then
    expect_equal "$what: standard error" "" "$(cat "$err")"
  else
    expect_equal "$what: standard error" \
      "divesim: cannot write to standard output: $why" "$(cat "$err")"
  fi
done <<'CASES'
closed|--help|1|Bad file descriptor
full|--help|1|No space left on device
closed|--version|1|Bad file descriptor
full|--version|1|No space left on device
pipe|--help|0|
pipe|--version|0|
CASES

# The lessons' list is written the same way: status 1 and one line.
for where in closed full; do
  run_onto "$where" --lessons
  expect_equal "divesim --lessons onto a $where standard output: status" 1 "$status"
  expect_contains "divesim --lessons onto a $where standard output" "$(cat "$err")" "divesim: "
  expect_equal "divesim --lessons onto a $where standard output: one line" 1 "$(wc -l <"$err")"
done

finish
