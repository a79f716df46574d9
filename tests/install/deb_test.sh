#!/usr/bin/env bash
# The Debian package CPack makes from the build: its name, its control fields, its contents, the
# program unpacked from it, and lintian's verdict on it.
# Usage: deb_test.sh BUILD_DIR VERSION
set -uo pipefail
build_dir=$1
version=$2
here=$(dirname "$0")
# shellcheck source=checks.sh
. "$here/checks.sh"
need_tool cpack cmake
need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
need_tool lintian lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
  finish
fi

architecture=$(dpkg --print-architecture)
expect_equal "the packages made" "divesim_${version}_${architecture}.deb" \
  "$(cd "$work/out" && ls -- *.deb)"
deb=$work/out/divesim_${version}_${architecture}.deb
[ -f "$deb" ] || finish

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
expect_equal "Package" "divesim" "$(field Package)"
expect_equal "Version" "$version" "$(field Version)"
expect_equal "Architecture" "$architecture" "$(field Architecture)"
expect_equal "Section" "education" "$(field Section)"
grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" ||
  fail "Maintainer is not a name and an address: '$(field Maintainer)'"
description=$(field Description)
expect_equal "Description's first line" "interactive dive-computer simulator" \
  "$(head -n 1 <<<"$description")"
expect_contains "Description" "$description" "teaching model, not a dive planner"
# Depends as dpkg-shlibdeps computed it from the program's libraries.
depends=$(field Depends)
depended_on=$(sed -E 's/ \([^)]*\)//g; s/ *[,|] */\n/g' <<<"$depends")
for library in libsdl2-2.0-0 libc6 libstdc++6; do
  grep -Fqx "$library" <<<"$depended_on" ||
    fail "Depends names no $library: '$depends' (dpkg-deb --info reads:
$info)"
done

expect_equal "the package's files" "$( (
  cat <<'FILES'
-rwxr-xr-x root/root ./usr/bin/divesim
-rw-r--r-- root/root ./usr/share/applications/divesim.desktop
-rw-r--r-- root/root ./usr/share/doc/divesim/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/divesim/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/divesim.svg
-rw-r--r-- root/root ./usr/share/man/man1/divesim.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/divesim.metainfo.xml
FILES
  # The lessons, each of data/lessons.
  cd "$here/../../data/lessons" && printf -- '-rw-r--r-- root/root ./usr/share/divesim/lessons/%s\n' *.keys
) | LC_ALL=C sort -k3)" "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3)"

# Every line of the description fits in 80 columns as Debian shows it (indented by one space).
while IFS= read -r line; do
  [ ${#line} -lt 80 ] || fail "a description line of ${#line} characters: '$line'"
done < <(field Description | tail -n +2)

# lintian as Debian judges a package: no error and no warning. A release build is hardened as
# Debian builds its packages, and there no informational tag is allowed either, so that a lost
# hardening flag fails here; a debug build is not, and lintian says so in informational tags.
# Whether the program shows a fortified call depends on whether the compiler could check every
# buffer when compiling, so in place of lintian's guess (hardening-no-fortify-functions) the
# release build's flag itself is checked.
cache=$build_dir/CMakeCache.txt
lintian_options=(--display-info --fail-on "error,warning")
if grep -qx 'CMAKE_BUILD_TYPE:[A-Z]*=Release' "$cache"; then
  lintian_options=(--display-info --fail-on "error,warning,info"
    --suppress-tags hardening-no-fortify-functions)
  grep -Eq '^CMAKE_CXX_FLAGS:[A-Z]*=.*-D_FORTIFY_SOURCE=[23]( |$)' "$cache" ||
    fail "the release build is not built with -D_FORTIFY_SOURCE=2 or 3: $(grep '^CMAKE_CXX_FLAGS:' "$cache")"
fi
if ! report=$(lintian "${lintian_options[@]}" "$deb" 2>"$work/lintian.err"); then
  fail "lintian ${lintian_options[*]} finds:"
  printf '%s\n' "$report" >&2
  grep -v 'running with root privileges' "$work/lintian.err" >&2
fi

# Unpacked where no package manager looks, the program runs and knows its version.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
expect_equal "the unpacked divesim --version" "divesim $version" \
  "$("$work/root/usr/bin/divesim" --version 2>&1)"

finish
