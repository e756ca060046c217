#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A double-click on a session script or a report opens it in the window: the
# desktop entry runs morvane with the file (one file, %f), and its MimeType
# key lists every type the package's MIME file installs, and no other.
#
# Usage: desktop_opens_files.sh DESKTOP_ENTRY MIME_FILE
set -u
desktop=$1 mime=$2
status=0
fail() {
  echo "$1" >&2
  status=1
}

# The keys of the [Desktop Entry] group.
entry() { sed -n '/^\[Desktop Entry\]$/,/^\[/p' "$desktop" | sed -n "s/^$1=//p"; }

exec_line=$(entry Exec)
[ "$exec_line" = "morvane %f" ] || fail "$desktop: Exec is '$exec_line', not 'morvane %f'"

declared=$(entry MimeType | tr ';' '\n' | sed '/^$/d' | sort)
installed=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime" | sort)
[ -n "$installed" ] || fail "$mime declares no MIME type"
[ -n "$declared" ] || fail "$desktop has no MimeType key"
if [ "$declared" != "$installed" ]; then
  fail "$desktop: MimeType lists '$(echo $declared)', $mime installs '$(echo $installed)'"
fi
case $(entry MimeType) in
  *';') ;;
  *) fail "$desktop: MimeType does not end with a semicolon" ;;
esac
exit $status
