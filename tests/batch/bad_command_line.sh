#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A command line morvane cannot take exits with the status --help gives for
# it (2) and a message, before anything runs: an unknown option, two files, a
# file that cannot be read, a file with an option. --help exits with 0.
#
# Usage: bad_command_line.sh MORVANE
set -u
morvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'ComputeGrand\n' >"$work/s.morvane"
status=0

# expect STATUS ARGS...: morvane ARGS exits with STATUS, saying why when not 0.
expect() {
  want=$1
  shift
  "$morvane" "$@" >"$work/out" 2>"$work/err"
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "morvane $*: exit status $got, not $want" >&2
    cat "$work/out" "$work/err" >&2
    status=1
  elif [ "$want" -ne 0 ] && [ ! -s "$work/err" ]; then
    echo "morvane $*: exit status $got with no message" >&2
    status=1
  fi
}

expect 2 --no-such-option
expect 2 --batch "$work/s.morvane" --no-such-option
expect 2 "$work/s.morvane" "$work/s.morvane"
expect 2 "$work/missing.morvane"
expect 2 "$work"
expect 2 "$work/s.morvane" --seed 3
expect 2 "$work/s.morvane" --batch "$work/s.morvane"
expect 2 --threads 0 --batch "$work/s.morvane"
expect 0 --help
grep -q 'status 2' "$work/out" || {
  echo "--help does not give the status of a bad command line" >&2
  status=1
}
exit $status
