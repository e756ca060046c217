#!/bin/sh
# Runs the README's example through the real command and checks that it drew
# its figure as PNG and SVG. Usage: example_with_plots.sh MORVANE SCRIPT
set -u
dir=$(mktemp -d)
"$1" --batch "$2" --seed 1 --plots "$dir" >/dev/null
status=$?
[ $status -eq 0 ] && [ -s "$dir/figure1.png" ] && [ -s "$dir/figure1.svg" ]
ok=$?
rm -rf "$dir"
exit $ok
