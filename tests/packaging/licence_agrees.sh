#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Morvane is GPL-3.0-or-later, and every place that says which licence says
# so: LICENSE holds the text of version 3 of the GPL, the package's copyright
# file (Debian's machine-readable format) and the AppStream metadata name it,
# and every source file (C++, CMake, shell and R) says so in its SPDX line
# near its top. (Help > About says it too: tests/gui/help_menu_test.cc.)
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
# The SPDX line within a source file's first three lines (after a #! line).
unmarked=$(find "$source_dir/src" "$source_dir/tests" "$source_dir/bench" "$source_dir/fuzz" \
    "$source_dir/scripts" "$source_dir/packaging" "$source_dir/.ci" \
    -path "$source_dir/fuzz/corpus" -prune -o -path "$source_dir/fuzz/regressions" -prune -o \
    -type f \( -name '*.cc' -o -name '*.h' -o -name '*.sh' -o -name '*.R' -o -name '*.cmake' \
    -o -name CMakeLists.txt -o -name run \) -print |
  while read -r file; do
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
  done)
[ -z "$unmarked" ] || fail "no SPDX-License-Identifier line in: $unmarked"
exit $status
