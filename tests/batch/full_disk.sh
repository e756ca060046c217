#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# On a full disk nothing the runner saves takes the place of the old file: a
# PDF report, an HTML report and the figure exports (svg, png, eps) each fail
# with the system's reason, the old files stay whole, nothing is left beside
# them, and the run exits with 1. The disk is a tmpfs of 128 KB, mounted in a
# user and mount namespace of this test's own (unshare -rm), so no privilege
# is needed. Where no such namespace or tmpfs can be had the test is skipped
# (status 77), except under CI (CI set), where that is a failure.
#
# Usage: full_disk.sh MORVANE SESSIONS_DIR
set -u
morvane=$1
sessions=$2

if [ "${MORVANE_IN_NAMESPACE:-}" != 1 ]; then
  why=$(unshare -rm sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=16k tmpfs "$d" && umount "$d"; s=$?; rmdir "$d"; exit $s' 2>&1)
  if [ $? -ne 0 ]; then
    echo "no tmpfs can be mounted in a user and mount namespace here (unshare -rm): $why" >&2
    case "${CI:-}" in "" | false | 0) exit 77 ;; *) exit 1 ;; esac
  fi
  MORVANE_IN_NAMESPACE=1 exec unshare -rm sh "$0" "$@"
fi

work=$(mktemp -d)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/disk"
mount -t tmpfs -o size=128k tmpfs "$work/disk" || exit 1
disk=$work/disk
cp "$sessions/load_and_list/square.txt" "$sessions/load_and_list/kite.txt" "$work/"
cat >"$work/s.morvane" <<SCRIPT
answer square.txt
LoadData
answer kite.txt
LoadData
ComputeGrand
ShowData1
answer $disk/fig.svg
call exportFigure svg
answer $disk/fig.png
call exportFigure png
answer $disk/fig.eps
call exportFigure eps
SCRIPT
for f in r.pdf r.html fig.svg fig.png fig.eps; do
  printf 'the old %s\n' "$f" >"$disk/$f"
done
# Every block taken.
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
dd if=/dev/zero of="$disk/filler" bs=1 oflag=append conv=notrunc 2>/dev/null

"$morvane" --batch "$work/s.morvane" --seed 1 --report "$disk/r.pdf" --report "$disk/r.html" \
  >"$work/out" 2>"$work/err"
got=$?
status=0
fail() {
  echo "$*" >&2
  status=1
}
[ "$got" -eq 1 ] || fail "exit status $got, not 1"
full="No space left on device"
for f in r.pdf r.html; do
  grep -qxF "Cannot write $( [ $f = r.pdf ] && echo 'the report ')$disk/$f: $full" "$work/err" ||
    fail "no message of the full disk for $f"
done
for f in fig.svg fig.png fig.eps; do
  grep -qxF "console: Cannot write the file $disk/$f: $full" "$work/out" ||
    fail "no message of the full disk for $f"
done
for f in r.pdf r.html fig.svg fig.png fig.eps; do
  [ "$(cat "$disk/$f")" = "the old $f" ] || fail "$f is not the old file whole"
done
left=$(ls -A "$disk" | sort | tr '\n' ' ')
[ "$left" = "fig.eps fig.png fig.svg filler r.html r.pdf " ] || fail "the disk holds: $left"
if [ "$status" -ne 0 ]; then
  echo "--- standard output" >&2
  cat "$work/out" >&2
  echo "--- standard error" >&2
  cat "$work/err" >&2
fi
exit $status
