#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The options of `morvane --help`, of the manual page (made from --help by
# help2man, read with man, which must not warn) and of the list of
# command-line options in docs/script-reference.md are the same.
#
# Usage: options_agree.sh MORVANE MANPAGE SCRIPT_REFERENCE
set -u
morvane=$1 manpage=$2 reference=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$morvane" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/help"
MANWIDTH=100 man --warnings -l "$manpage" 2>"$work/warnings" | col -b |
  grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/man"
# The reference's list: the lines "- `--option ...`: ..." under its heading.
sed -n '/^## Command-line options/,/^#/p' "$reference" | sed -n 's/^- `\(--[a-z][a-z-]*\).*/\1/p' |
  sort -u >"$work/reference"

status=0
if [ -s "$work/warnings" ]; then
  echo "man warns about the manual page:" >&2
  cat "$work/warnings" >&2
  status=1
fi
for list in man reference; do
  if ! diff -u "$work/help" "$work/$list" >&2; then
    echo "the options of --help (-) and of the $list (+) differ" >&2
    status=1
  fi
done
[ -s "$work/help" ] || { echo "--help lists no option" >&2; status=1; }
exit $status
