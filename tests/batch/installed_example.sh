#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix, moves the prefix elsewhere, and
# plays the bundled example with the installed program from there: its
# libraries, its drawing library and its examples must all be found through
# the prefix alone. Also writes and verifies a report, and checks that the
# manual page, the desktop entry and the icon are installed.
#
# Usage: installed_example.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" >/dev/null || fail "cmake --install failed"
mv "$work/first" "$work/moved"
prefix="$work/moved"
morvane="$prefix/bin/morvane"
core=$(ldd "$morvane" | sed -n 's/.*libmorvane_core.so => \([^ ]*\).*/\1/p')
case "$core" in
  "$prefix"/*) ;;
  *) fail "the installed morvane finds its core at '$core', not in the moved prefix" ;;
esac
for f in share/man/man1/morvane.1.gz share/applications/morvane.desktop \
         share/icons/hicolor/scalable/apps/morvane.svg share/mime/packages/morvane.xml \
         share/metainfo/org.morvane.Morvane.metainfo.xml lib/morvane/libmorvane_gui.so \
         share/morvane/examples/apes_disparity.morvane share/morvane/examples/data/apes/gorf.txt; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/share/morvane/examples/output" ] || fail "examples/output was installed"

mkdir -p "$work/out"
"$morvane" --batch "$prefix/share/morvane/examples/apes_disparity.morvane" --seed 1 \
  --output-dir "$work/out" --plots "$work/out/plots" --report "$work/out/report.html" \
  >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; fail "the example failed"; }
[ -s "$work/out/plots/figure1.svg" ] || fail "no figures: the drawing library was not found"
grep -q '^-- ResultsBox' "$work/out.txt" || fail "the example printed no results"
"$morvane" --verify-report "$work/out/report.html" --data "$prefix/share/morvane/examples" \
  >"$work/verify.txt" 2>&1 || { cat "$work/verify.txt" >&2; fail "the report did not verify"; }
exit 0
