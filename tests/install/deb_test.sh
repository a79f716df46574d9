#!/usr/bin/env bash
# The Debian package CPack makes from the build: its name, its control fields, its contents, and
# the program unpacked from it.
# Usage: deb_test.sh BUILD_DIR VERSION
set -uo pipefail
build_dir=$1
version=$2
here=$(dirname "$0")
. "$here/checks.sh"
need_tool cpack cmake
need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev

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

expect_equal "the package's files" "$(
  cat <<'FILES'
-rwxr-xr-x root/root ./usr/bin/divesim
-rw-r--r-- root/root ./usr/share/applications/divesim.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/divesim.svg
-rw-r--r-- root/root ./usr/share/man/man1/divesim.1
-rw-r--r-- root/root ./usr/share/metainfo/divesim.metainfo.xml
FILES
)" "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3)"

# Unpacked where no package manager looks, the program runs and knows its version.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
expect_equal "the unpacked divesim --version" "divesim $version" \
  "$("$work/root/usr/bin/divesim" --version 2>&1)"

finish
