#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the README's example as scripts/run.sh plays it, through the real
# command, but in a copy of examples/ in a scratch folder, so that the source
# tree stays untouched and old results left in examples/output/ cannot hide a
# save that failed. Fails when the command exits with a non-zero status, when
# its output or its error stream shows an error (a file it could not write, or
# a message that an action sent to the console or to an error box: in a
# finished example, every one of those is an error), when the figures were
# not drawn as PNG and SVG, or when the report it writes does not verify with
# run.sh's own --verify-report line.
#
# Usage: example_with_plots.sh MORVANE SOURCE_DIR
set -u
morvane=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$2" && pwd)

# The command line of run.sh with its program left out, e.g.
# "--batch examples/apes_grand_mean.morvane --seed 1 --plots examples/output/plots",
# and the line that verifies its report.
args=$(sed -n 's|^build/bin/morvane  *\(--batch .*\)|\1|p' "$source_dir/scripts/run.sh")
if [ -z "$args" ] || [ "$(printf '%s\n' "$args" | wc -l)" -ne 1 ]; then
  echo "cannot find the one line of scripts/run.sh that plays the example" >&2
  exit 1
fi
verify=$(sed -n 's|^build/bin/morvane  *\(--verify-report .*\)|\1|p' "$source_dir/scripts/run.sh")
if [ -z "$verify" ] || [ "$(printf '%s\n' "$verify" | wc -l)" -ne 1 ]; then
  echo "cannot find the one line of scripts/run.sh that verifies the example's report" >&2
  exit 1
fi
plots=$(printf '%s\n' "$args" | sed -n 's|.*--plots  *\([^ ]*\).*|\1|p')
if [ -z "$plots" ]; then
  echo "scripts/run.sh plays the example without --plots: $args" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$source_dir/examples" "$work/examples" || exit 1
rm -rf "$work/examples/output"
mkdir "$work/examples/output"  # as run.sh makes it

cd "$work" || exit 1
set -f  # the arguments are split on spaces, never expanded
# shellcheck disable=SC2086
"$morvane" $args >"$work/out.txt" 2>"$work/err.txt"
status=$?
set +f

failed=0
if [ $status -ne 0 ]; then
  echo "the example ended with status $status" >&2
  failed=1
fi
if grep -n -e 'Cannot write' -e '^console: ' -e '^msgbox: ' -e '^errordlg: ' \
    "$work/out.txt" "$work/err.txt" >&2; then
  echo "the example reported the errors above" >&2
  failed=1
fi
for f in figure1.png figure1.svg; do
  if [ ! -s "$plots/$f" ]; then
    echo "no $f in $plots" >&2
    failed=1
  fi
done
set -f
# shellcheck disable=SC2086
"$morvane" $verify >"$work/verify.txt" 2>&1
verified=$?
set +f
if [ $verified -ne 0 ] || ! grep -q '^Every result is identical$' "$work/verify.txt"; then
  echo "the example's report did not verify (status $verified):" >&2
  cat "$work/verify.txt" >&2
  failed=1
fi
if [ $failed -ne 0 ]; then
  echo "--- what the example printed:" >&2
  cat "$work/out.txt" "$work/err.txt" >&2
fi
exit $failed
