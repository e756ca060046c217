#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Morvane needs to build, test and run, and any
# more given as arguments, if any is missing. Needs root (or sudo) only when
# something has to be installed.
# Usage: scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libeigen3-dev libcli11-dev libgtest-dev libbenchmark-dev
  # nettle-dev: the SHA-256 of a report's input files
  nettle-dev
  # libqhull-dev: the convex hull volume among the disparity metrics
  libqhull-dev
  # help2man: the manual page, made from --help; man-db: the test that reads it
  help2man man-db
  # qt6-svg-dev: the tests read the SVG figures back with Qt's renderer
  qt6-base-dev qt6-svg-dev libqcustomplot-dev libgl-dev
  # ghostscript: the tests read the EPS figures back with it
  ghostscript
  # poppler-utils: the tests render report PDFs with it (pdftoppm) and read
  # their text and images back (pdftotext, pdfimages)
  poppler-utils
  xvfb xauth
  # localedef and the locale sources, for the test that makes a decimal-comma
  # locale in the build folder (libc-bin is always there; listed for the record)
  libc-bin locales
)

# Packages a script needs beyond these (package.sh, fuzz.sh, screenshot.sh)
# come as arguments.
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
