# shellcheck shell=bash
# Shared by the install tests: counting checks, and failing with what was expected and found.
# Source it; end the test with `finish`.

failures=0

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}

# expect_equal WHAT EXPECTED FOUND
expect_equal() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    printf -- '--- expected:\n%s\n--- found:\n%s\n' "$2" "$3" >&2
  fi
}

# expect_contains WHAT TEXT PART
expect_contains() {
  case "$2" in
    *"$3"*) ;;
    *) fail "$1: no '$3' in:"; printf '%s\n' "$2" >&2 ;;
  esac
}

# need_tool COMMAND DEBIAN_PACKAGE
need_tool() {
  if ! command -v "$1" >/dev/null 2>&1; then
    printf 'FAIL: %s is missing (Debian package %s; scripts/install-deps test installs it)\n' \
      "$1" "$2" >&2
    exit 1
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    printf '%d check(s) failed\n' "$failures" >&2
    exit 1
  fi
  echo "all checks passed"
}
