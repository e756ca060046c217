#!/usr/bin/env bash
# Takes docs/window.png: the window after loading the ape data through
# File > Load chain file (examples/data/apes/groups.chain), computing the
# grand mean (Grand mean > Compute from all specimens) and showing group 1,
# with the View menu's options on, on a virtual X display; then
# docs/figure2.png: the landmark rarefaction of group 1 in its window.
# Usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j2 --target morvane_screenshot >/dev/null

runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1400x900x24" \
  "$build/bin/morvane_screenshot" docs/window.png examples/data/apes/groups.chain docs/figure2.png
echo "docs/window.png and docs/figure2.png written"
