#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The test job: installs what is missing, builds everything with the tests, runs
# them; then builds the core again with the address and undefined-behaviour
# sanitizers and runs its tests once more. Both treat the project's warnings as
# errors (MORVANE_WERROR), so that a change that brings one fails here.
set -euo pipefail
cd "$(dirname "$0")/.."

# chromium: the test that opens a report in a browser, which fails under CI
# when it is missing.
scripts/install-deps.sh chromium
jobs="$(nproc)"

# Line tables only (-g1): stack traces keep their files and lines, and the
# two builds take a third less time than with full debug information. Both
# are unity builds (a few merged files per target): a clean build takes half
# the time, and the merged files prove no two files of a target clash.
cmake -S . -B build-test -DMORVANE_BUILD_TESTS=ON -DMORVANE_UNITY_BUILD=ON -DMORVANE_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build-test -j"$jobs"
(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DMORVANE_BUILD_TESTS=ON -DMORVANE_BUILD_GUI=OFF -DMORVANE_SANITIZE=ON \
  -DMORVANE_UNITY_BUILD=ON -DMORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
  >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")
