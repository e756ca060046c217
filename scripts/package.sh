#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package morvane_VERSION_amd64.deb in the source folder
# (a Release build in build-package/, packed by CPack with its run-time
# dependencies read off the binaries), checks it with lintian, the desktop
# entry with desktop-file-validate and the AppStream metadata with
# appstreamcli, and runs the bundled example from the package's own files,
# extracted into a scratch folder, so that nothing of the build tree is
# reachable.
#
#   scripts/package.sh                  build, check, run from the unpacked files
#   scripts/package.sh --clean-install  also install it with apt on a minimal
#                                       Debian made by debootstrap, with none of
#                                       the build's packages, and run it there
#                                       (root; downloads about 150 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
clean_install=no
[ "${1:-}" = --clean-install ] && clean_install=yes

extra=(dpkg-dev lintian appstream desktop-file-utils)
[ "$clean_install" = yes ] && extra+=(debootstrap)
scripts/install-deps.sh "${extra[@]}"

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/morvane_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/morvane_*_*.deb)
cp "$deb" .
deb=$(basename "$deb")
echo "$deb written"
dpkg-deb --field "$deb" Package Version Architecture Depends

# Errors fail the script; the warnings left are explained in
# packaging/lintian-explained.
lintian --fail-on error --suppress-tags-from-file packaging/lintian-explained "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}

# The desktop entry and the AppStream metadata as the desktops read them.
desktop-file-validate packaging/morvane.desktop
appstreamcli validate --no-net packaging/org.morvane.Morvane.metainfo.xml

work=$(mktemp -d)
cleanup() {
  umount "$work/debian/proc" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/morvane" --version
mkdir "$work/out"
"$work/root/usr/bin/morvane" --batch "$work/root/usr/share/morvane/examples/apes_disparity.morvane" \
  --seed 1 --output-dir "$work/out" --report "$work/out/apes_report.html" >"$work/out.txt"
"$work/root/usr/bin/morvane" --verify-report "$work/out/apes_report.html" \
  --data "$work/root/usr/share/morvane/examples"
echo "the packaged morvane ran the example and verified its report"

[ "$clean_install" = yes ] || exit 0

# A minimal Debian of this machine's release, the package installed with apt
# (which brings only its declared dependencies), the example run with figures
# and both kinds of report, the report verified, and the window started.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
debootstrap --variant=minbase "$release" "$work/debian" http://deb.debian.org/debian >/dev/null
mount -t proc proc "$work/debian/proc"
cp /etc/resolv.conf "$work/debian/etc/resolv.conf"
cp "$deb" "$work/debian/root/"
chroot "$work/debian" bash -euo pipefail -c "
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /root/$deb >/dev/null
  examples=/usr/share/morvane/examples
  mkdir -p /tmp/w/out && cd /tmp/w
  morvane --batch \$examples/apes_disparity.morvane --seed 1 --output-dir out --plots out/plots \\
    --report out/report.html --report out/report.pdf >out.txt
  test -s out/plots/figure1.svg && test -s out/report.pdf
  morvane --verify-report out/report.html --data \$examples
  QT_QPA_PLATFORM=offscreen timeout 5 morvane >/dev/null 2>&1 || test \$? -eq 124
"
echo "installed with apt on a minimal $release, the example ran and its report verified"
