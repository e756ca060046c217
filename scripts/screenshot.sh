#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/window.png: the window after loading the ape data through
# File > Load chain file (examples/data/apes/groups.chain), computing the
# grand mean (Grand mean > Compute from all specimens) and showing group 1,
# with the View menu's options on, on a virtual X display; then
# docs/figure2.png: the landmark rarefaction of group 1 in its window; then
# docs/report.png: a page of the example's session report as Debian's
# Chromium prints it, taken by the test that checks the browser draws the
# report's figures (installing chromium first when it is missing); then the
# README's figures 3 to 6, the example session's own figures as `--plots`
# writes them (docs/morphospace.png, deformation_grid.png,
# specimen_rarefaction.png and permutation_replicates.png).
# Usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

scripts/install-deps.sh chromium

cmake -S . -B "$build" -DMORVANE_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target morvane morvane_screenshot gui_tests >/dev/null

runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1400x900x24" \
  "$build/bin/morvane_screenshot" docs/window.png examples/data/apes/groups.chain docs/figure2.png
QT_QPA_PLATFORM=offscreen MORVANE_REPORT_SCREENSHOT="$PWD/docs/report.png" \
  "$build/tests/gui/gui_tests" --gtest_filter='ReportInBrowser.*' >/dev/null
test -s docs/report.png
morvane="$(cd "$build" && pwd)/bin/morvane"
(cd examples && "$morvane" --batch apes_disparity.morvane --seed 1 \
  --plots "$runtime/plots" --output-dir "$runtime/output" >/dev/null)
cp "$runtime/plots/figure3.png" docs/morphospace.png
cp "$runtime/plots/figure4.png" docs/deformation_grid.png
cp "$runtime/plots/figure5.png" docs/specimen_rarefaction.png
cp "$runtime/plots/figure6.png" docs/permutation_replicates.png
echo "docs/window.png, figure2.png, report.png and the example's figures 3 to 6 written"
