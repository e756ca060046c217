#!/bin/sh
# Morvane is GPL-3.0-or-later, and every place that says which licence says
# so: LICENSE holds the text of version 3 of the GPL, the package's copyright
# file (Debian's machine-readable format) and the AppStream metadata name it.
# (Help > About says it too: tests/gui/window_test.cc.)
#
# Usage: licence_agrees.sh SOURCE_DIR
set -u
source_dir=$1
status=0
fail() {
  echo "$1" >&2
  status=1
}

licence=$source_dir/LICENSE
grep -q '^ *GNU GENERAL PUBLIC LICENSE$' "$licence" && grep -q '^ *Version 3, 29 June 2007$' "$licence" ||
  fail "$licence is not the text of version 3 of the GNU General Public License"

copyright=$source_dir/packaging/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
  fail "$copyright is not in Debian's machine-readable format"
# Every Files paragraph's licence, and one stand-alone paragraph with its text.
files_licences=$(sed -n '/^Files:/,/^$/s/^License: //p' "$copyright" | sort -u)
[ "$files_licences" = GPL-3.0-or-later ] ||
  fail "$copyright: the files' licence is '$files_licences', not GPL-3.0-or-later"
[ "$(grep -c '^License: GPL-3.0-or-later$' "$copyright")" -ge 2 ] ||
  fail "$copyright: no paragraph with the text of GPL-3.0-or-later"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" ||
  fail "$copyright does not point to /usr/share/common-licenses/GPL-3"

metainfo=$source_dir/packaging/org.morvane.Morvane.metainfo.xml
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "$metainfo: project_license is not GPL-3.0-or-later"
exit $status
