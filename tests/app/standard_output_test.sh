#!/usr/bin/env bash
# The built program writing what it prints (--help, --version, --lessons, and the dive's data,
# chart and picture asked for as '-') onto a standard output that cannot take it: closed (>&-)
# or a full device (>/dev/full). Each ends with status 1 and one line on standard error that
# begins "divesim: " and says what could not be written and why, as GNU programs do; onto a pipe
# that takes it, the same runs end with status 0 and say nothing.
# Usage: standard_output_test.sh PROGRAM
set -uo pipefail
program=$1
# shellcheck source=../install/checks.sh
. "$(dirname "$0")/../install/checks.sh"

err=$(mktemp)
log=$(mktemp)  # a key log to replay, for the outputs made from one
trap 'rm -f "$err" "$log"' EXIT
printf 'divesim-key-log 1\npage 1 space\npage 2 space\ntick 1 down\n' >"$log"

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

# WHERE|ARGUMENTS|STATUS|MESSAGE: MESSAGE is the line on standard error after "divesim: ", none
# when it is empty; {log} in ARGUMENTS stands for the key log. (The picture's rows are among the
# file cases.)
while IFS='|' read -r where arguments expected message; do
  read -r -a words <<<"${arguments//\{log\}/$log}"
  run_onto "$where" "${words[@]}"
  what="divesim $arguments onto a $where standard output"
  expect_equal "$what: status" "$expected" "$status"
  if [ -z "$message" ]; then
    expect_equal "$what: standard error" "" "$(cat "$err")"
  else
    expect_equal "$what: standard error" "divesim: $message" "$(cat "$err")"
  fi
done <<'CASES'
closed|--help|1|cannot write to standard output: Bad file descriptor
full|--help|1|cannot write to standard output: No space left on device
closed|--version|1|cannot write to standard output: Bad file descriptor
full|--version|1|cannot write to standard output: No space left on device
pipe|--help|0|
pipe|--version|0|
closed|--lessons|1|cannot write the lessons list to standard output: Bad file descriptor
full|--lessons|1|cannot write the lessons list to standard output: No space left on device
pipe|--lessons|0|
closed|--replay {log} --data -|1|cannot write the dive's data to standard output: Bad file descriptor
full|--replay {log} --data -|1|cannot write the dive's data to standard output: No space left on device
pipe|--replay {log} --data -|0|
closed|--replay {log} --plot -|1|cannot write the chart to standard output: Bad file descriptor
full|--replay {log} --plot -|1|cannot write the chart to standard output: No space left on device
pipe|--replay {log} --plot -|0|
CASES

finish
