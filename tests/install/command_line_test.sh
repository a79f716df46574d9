#!/usr/bin/env bash
# The built program's command line: --help and --version print and exit 0, a faulty command
# line exits 2 with one line naming the fault, and none of them opens a window. Every run has no
# display to open one on, so a run that tried would end with status 1 instead.
# Usage: command_line_test.sh PROGRAM VERSION
set -uo pipefail
program=$1
version=$2
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# run ARGUMENT...: sets status, and the program's standard output and error in $out and $err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET SDL_VIDEODRIVER=x11 \
    timeout 30 "$program" "$@" >"$out" 2>"$err"
  status=$?
}

run --version
expect_equal "--version: status" 0 "$status"
expect_equal "--version: standard output" "divesim $version" "$(cat "$out")"
expect_equal "--version: standard error" "" "$(cat "$err")"

run --help
expect_equal "--help: status" 0 "$status"
expect_equal "--help: first line" "Usage: divesim [OPTION]..." "$(head -n 1 "$out")"
for option in --speed --fullscreen --scale --record --replay --screenshot --at-tick --help \
  --version "Down arrow" "Right arrow"; do
  expect_contains "--help" "$(cat "$out")" "$option"
done
expect_equal "--help: standard error" "" "$(cat "$err")"

# ARGUMENTS|FAULT: each faulty command line and the line that names its fault.
while IFS='|' read -r arguments fault; do
  read -r -a words <<<"$arguments"
  run "${words[@]}"
  expect_equal "divesim $arguments: status" 2 "$status"
  expect_equal "divesim $arguments: standard output" "" "$(cat "$out")"
  expect_equal "divesim $arguments: standard error" \
    "divesim: $fault; try 'divesim --help'" "$(cat "$err")"
done <<'CASES'
--fast|unrecognized option '--fast'
--speed 0|--speed takes a whole number from 1 to 1000, not '0'
--scale|option '--scale' needs a value
--fullscreen dive|unexpected argument 'dive'
CASES

# A good command line goes on to open the window, and here finds no display.
run --speed 200 --scale 2 --fullscreen
expect_equal "divesim --speed 200 --scale 2 --fullscreen without a display: status" 1 "$status"
expect_equal "divesim --speed 200 --scale 2 --fullscreen without a display: message" \
  "divesim: Illegal function call" "$(cut -d : -f 1,2 "$err")"

finish
