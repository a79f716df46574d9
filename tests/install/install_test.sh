#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the files it puts in place, each checked with the
# tool a desktop or a packager would use on it.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
build_dir=$1
version=$2
here=$(dirname "$0")
# shellcheck source=checks.sh
. "$here/checks.sh"
need_tool desktop-file-validate desktop-file-utils
need_tool appstreamcli appstream
need_tool man man-db
need_tool groff groff-base
need_tool xmllint libxml2-utils
need_tool dpkg-parsechangelog dpkg-dev
source_dir=$(cd "$here/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
  finish
fi

expect_equal "installed files" "$( (
  cat <<'FILES'
bin/divesim
share/applications/divesim.desktop
share/doc/divesim/changelog.gz
share/doc/divesim/copyright
share/icons/hicolor/scalable/apps/divesim.svg
share/man/man1/divesim.1.gz
share/metainfo/divesim.metainfo.xml
FILES
  # The lessons, each of data/lessons.
  cd "$source_dir/data/lessons" && printf 'share/divesim/lessons/%s\n' *.keys
) | LC_ALL=C sort)" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"

# The program, run from where it was installed.
[ -x "$prefix/bin/divesim" ] || fail "bin/divesim is not executable"
expect_equal "bin/divesim --version" "divesim $version" "$("$prefix/bin/divesim" --version 2>&1)"
# It finds its lessons in ../share/divesim/lessons, and plays one by its name.
expect_equal "bin/divesim --lessons, the names" \
  "$(cd "$source_dir/data/lessons" && printf '%s\n' *.keys | sed 's/\.keys$//')" \
  "$(cd "$work" && "$prefix/bin/divesim" --lessons 2>&1 | cut -d' ' -f1)"
expect_equal "bin/divesim --replay stop-at-100 --data -, its rows" "1668" \
  "$(cd "$work" && "$prefix/bin/divesim" --replay stop-at-100 --data - 2>&1 | wc -l)"

# The desktop entry: valid (hints are allowed: Education and Science are both main
# categories), and naming the program and the icon that were installed.
desktop=$prefix/share/applications/divesim.desktop
report=$(desktop-file-validate "$desktop" 2>&1)
status=$?
expect_equal "desktop-file-validate status" 0 "$status"
if grep -Ev ': hint: ' <<<"$report" | grep -q .; then
  fail "desktop-file-validate reports:"
  printf '%s\n' "$report" >&2
fi
field() { sed -n "s/^$1=//p" "$desktop"; }
expect_equal "desktop entry Type" "Application" "$(field Type)"
expect_equal "desktop entry Name" "divesim" "$(field Name)"
[ -n "$(field Comment)" ] || fail "desktop entry has no Comment"
expect_equal "desktop entry Categories" "Education;Science;" "$(field Categories)"
exec_line=$(field Exec)
expect_equal "desktop entry Exec names the installed program" "divesim" "${exec_line%% *}"
expect_equal "desktop entry Icon names the installed icon" "divesim" "$(field Icon)"

# The icon: well-formed SVG in the program's four colours, every one of them used.
icon=$prefix/share/icons/hicolor/scalable/apps/divesim.svg
xmllint --noout "$icon" || fail "the icon is not well-formed XML"
expect_equal "the icon's root element" "svg" \
  "$(xmllint --xpath 'local-name(/*)' "$icon" 2>/dev/null)"
expect_equal "the icon's colours" "#0000AA
#55FFFF
#FF55FF
#FFFFFF" "$(grep -Eo '(fill|stroke)="#[0-9A-Fa-f]{6}"' "$icon" | sed -E 's/.*"(#.*)"/\1/' |
  tr 'a-f' 'A-F' | LC_ALL=C sort -u)"
if grep -Eo '(fill|stroke)="[^"]*"' "$icon" | grep -Ev '"(#[0-9A-Fa-f]{6}|none)"' | grep -q . ||
  grep -Eq 'style|stop-color|opacity' "$icon"; then
  fail "the icon gives a colour other than as a fill or stroke of six hex digits"
fi

# The AppStream metadata: valid offline, for the desktop entry and program above, with an entry
# for this version among its releases.
metainfo=$prefix/share/metainfo/divesim.metainfo.xml
if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  fail "appstreamcli validate --no-net reports:"
  printf '%s\n' "$report" >&2
fi
xpath() { xmllint --xpath "$1" "$metainfo" 2>/dev/null; }
expect_equal "metainfo launchable" "divesim.desktop" \
  "$(xpath 'string(/component/launchable[@type="desktop-id"])')"
expect_equal "metainfo binary" "divesim" "$(xpath 'string(/component/provides/binary)')"
expect_equal "metainfo release of this version" "1" \
  "$(xpath "count(/component/releases/release[@version=\"$version\"])")"
expect_equal "metainfo project licence" "MIT" "$(xpath 'string(/component/project_license)')"

# The gzipped files carry no name and no time stamp, so that the same sources give the same
# bytes: the header's flags (byte 3) and its time (bytes 4 to 7) are all zero.
doc=$prefix/share/doc/divesim
for gzipped in "$doc/changelog.gz" "$prefix/share/man/man1/divesim.1.gz"; do
  gzip -t "$gzipped" || fail "${gzipped#"$prefix/"} is not a sound gzip file"
  expect_equal "${gzipped#"$prefix/"}'s gzip flags and time" "0 0 0 0 0" \
    "$(od -An -tu1 -j3 -N5 "$gzipped" | xargs)"
done

# The changelog as dpkg reads it: its newest entry is this version, with the metainfo's date of
# this release.
changelog=$work/changelog
gzip -dc "$doc/changelog.gz" >"$changelog"
expect_equal "the changelog's version" "$version" "$(dpkg-parsechangelog -l "$changelog" -S Version)"
expect_equal "the changelog's date" \
  "$(xpath "string(/component/releases/release[@version=\"$version\"]/@date)")" \
  "$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)"
if awk 'length > 79' "$changelog" | grep -q .; then
  fail "changelog lines longer than 79 characters:"
  awk 'length > 79' "$changelog" >&2
fi

# The copyright file in Debian's machine-readable format, its licence the words of LICENSE.
copyright=$doc/copyright
expect_equal "the copyright format" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$(head -n 1 "$copyright")"
expect_equal "the copyright of every file" "Files: *
Copyright: 2026 divesim developers
License: Expat" "$(grep -A2 '^Files:' "$copyright")"
expect_equal "the copyright file's licence text" \
  "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")" \
  "$(sed -n '/^ Permission/,$p' "$copyright" | sed -E 's/^ //; s/^\.$//')"

# The manual page: renders without a warning, and tells of every option, the keys, the screen,
# the exit statuses and what the program is not.
page=$prefix/share/man/man1/divesim.1.gz
if ! warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1) || [ -n "$warnings" ]; then
  fail "groff -ww warns:"
  printf '%s\n' "$warnings" >&2
fi
# In a locale every Debian system has, so that man has no word of its own about the locale.
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>"$work/man.err")
status=$?
expect_equal "man -l status" 0 "$status"
expect_equal "man --warnings -l standard error" "" "$(cat "$work/man.err")"
# Justified lines stretch the spaces between words; read them as one space.
words=$(tr -s ' \n' '  ' <<<"$rendered")
for part in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "THE SCREEN" "KEY LOG" "EXIT STATUS" \
  --speed --fullscreen --scale --record --replay --screenshot --at-tick --help --version \
  "Down arrow" "Up arrow" "Left arrow" \
  "Right arrow" "F11, Alt+Enter" Buckets Profile "Status rows" "teaching model, not a dive planner" \
  "divesim $version"; do
  expect_contains "the manual page" "$words" "$part"
done
for status_number in 0 1 2; do
  grep -Eq "^ {7}$status_number {6}" <<<"$rendered" ||
    fail "the manual page's EXIT STATUS has no entry for $status_number"
done

finish
