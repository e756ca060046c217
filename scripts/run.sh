#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main job: installs what is missing, builds Morvane, and runs the bundled
# example analysis of the great-ape skulls with the session runner.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

mkdir -p examples/output
echo "Running examples/apes_disparity.morvane (files written to examples/output/)"
build/bin/morvane --batch examples/apes_disparity.morvane --seed 1 --plots examples/output/plots --report examples/output/apes_report.html --report examples/output/apes_report.pdf
echo "Verifying examples/output/apes_report.html (its script replayed with its seed)"
build/bin/morvane --verify-report examples/output/apes_report.html --data examples
