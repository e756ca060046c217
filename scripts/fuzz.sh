#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes every reader of outside input and sequences of actions with
# libFuzzer (fuzz/targets.h): installs clang and its fuzzing runtime if
# missing, builds the fuzz programs in build-fuzz (clang, MORVANE_FUZZ=ON: the
# address and undefined-behaviour sanitizers, no window), and runs each target
# for SECONDS (60 unless given) on one core, from its corpus and regressions.
#
#   scripts/fuzz.sh [SECONDS]
#   MORVANE_FUZZ_TARGETS="tps nts" scripts/fuzz.sh 600   only these targets
#   MORVANE_FUZZ_BUILD=DIR scripts/fuzz.sh          build in DIR, not build-fuzz
#   MORVANE_FUZZ_PARALLEL=2 scripts/fuzz.sh 600     two targets at a time
#   scripts/fuzz.sh --coverage   no fuzzing: the branch coverage of each
#                                reader's source reached by the corpora
#
# With --coverage the programs are built in build-fuzz-cov, also with clang's
# source coverage, replay fuzz/corpus and fuzz/regressions once (-runs=0), and
# llvm-cov reports the readers' sources.
# Inputs that reach new code go to build-fuzz/fuzz-runs/NAME/new (merge the
# worthwhile into fuzz/corpus/NAME with the program's -merge=1), findings
# (crash-*, leak-*, timeout-*, oom-*) to build-fuzz/fuzz-runs/NAME/findings,
# never into the corpus. Prints per target the executions, the edges covered
# and the findings; exits 1 when there is a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${MORVANE_FUZZ_BUILD:-build-fuzz}"
coverage=()
if [ "$seconds" = --coverage ]; then
  build=build-fuzz-cov
  coverage=(-DMORVANE_COVERAGE=ON)
fi

scripts/install-deps.sh clang libclang-rt-dev llvm

CC=clang CXX=clang++ cmake -S . -B "$build" -DMORVANE_FUZZ=ON "${coverage[@]}" \
  -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
nice cmake --build "$build" -j"${MORVANE_FUZZ_JOBS:-2}" --target morvane_fuzzers

targets="${MORVANE_FUZZ_TARGETS:-table chain reference subclades protocol target_sizes tps nts morphoj classifier script report actions}"

if [ ${#coverage[@]} -gt 0 ]; then
  profiles="$build/coverage"
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for name in $targets; do
    inputs=("fuzz/corpus/$name")
    [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
    LLVM_PROFILE_FILE="$profiles/$name.profraw" "$build/fuzz/fuzz_$name" -runs=0 "${inputs[@]}" \
      >"$profiles/$name.log" 2>&1
    objects+=(-object "$build/fuzz/fuzz_$name")
  done
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
  llvm-cov report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" \
    src/files/dload.cc src/files/chain_file.cc src/files/tps_file.cc src/files/nts_file.cc \
    src/files/morphoj_file.cc src/files/landmark_file.cc src/files/landmark_import.cc \
    src/morphospace/subclades.cc src/traditional/length_protocol.cc \
    src/disparity/grand_mean.cc src/app/script_lines.cc src/batch/batch_runner.cc src/report/report_html.cc
  exit 0
fi
# Every path given to a fuzz program is absolute: the action target changes
# the working folder while it runs, and a finding is written from there.
runs="$(realpath -m "$build")/fuzz-runs"
corpus="$PWD/fuzz/corpus" regressions="$PWD/fuzz/regressions"

fuzz_one() {
  local name="$1" run="$runs/$1" maxlen=4096 timeout=1
  mkdir -p "$run/new" "$run/findings"
  touch "$run/started"  # findings of earlier runs stay, and are not counted
  # Readers: inputs up to 4 KB, each read within a second (a reader that is
  # not linear shows as a timeout). Sequences of actions: up to 40 bytes (16
  # steps at most), ten seconds each.
  # Pages of a report: up to 64 KB, so that a whole small report fits. The
  # script and report targets also read each input's "<!--repeat N-->"
  # expansion, of up to 1 and 2 MB (fuzz/targets.h), within three seconds
  # (a megabyte of script lines takes about one under the sanitizers; a
  # reader that is not linear would take hours).
  if [ "$name" = actions ]; then maxlen=40 timeout=10; fi
  if [ "$name" = script ]; then timeout=3; fi
  if [ "$name" = report ]; then maxlen=65536 timeout=3; fi
  local corpora=("$run/new" "$corpus/$name")
  [ -d "$regressions/$name" ] && corpora+=("$regressions/$name")
  # Not niced: the time limit is one of wall time, and a fuzzer starved by
  # the rest of the machine would report the inputs it waited on.
  "$build/fuzz/fuzz_$name" "${corpora[@]}" -max_total_time="$seconds" \
    -max_len="$maxlen" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/findings/" >"$run/log" 2>&1 || true
  # A timeout is a finding only if its input is slow again on its own; one
  # that runs within the limit now was waiting for a busy machine. It moves
  # to busy/, and the run it stopped shows as short.
  local input
  for input in "$run"/findings/timeout-*; do
    [ -e "$input" ] && [ "$input" -nt "$run/started" ] || continue
    if "$build/fuzz/fuzz_$name" -timeout="$timeout" "$input" >/dev/null 2>&1; then
      mkdir -p "$run/busy"
      mv "$input" "$run/busy/"
    fi
  done
}

# MORVANE_FUZZ_PARALLEL targets at a time (1 unless given), each on a core.
parallel="${MORVANE_FUZZ_PARALLEL:-1}"
running=0
for name in $targets; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

found=0
printf '%-14s %12s %8s %9s\n' target executions edges findings
for name in $targets; do
  run="$runs/$name"
  executions="$(awk '/stat::number_of_executed_units/ {print $2}' "$run/log" | tail -1)"
  edges="$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 | awk '{print $2}')"
  findings="$(find "$run/findings" -type f -newer "$run/started" | wc -l)"
  printf '%-14s %12s %8s %9s\n' "$name" "${executions:-?}" "${edges:-?}" "$findings"
  if find "$run/busy" -type f -newer "$run/started" 2>/dev/null | grep -q .; then
    echo "    stopped early by an input that waited on a busy machine (it runs in time alone):"
    find "$run/busy" -type f -newer "$run/started" | sed 's/^/    /'
  fi
  if [ "$findings" -gt 0 ]; then
    found=1
    find "$run/findings" -type f -newer "$run/started" | sed 's/^/    /'
    echo "    (the program's output: $run/log)"
  fi
done
exit "$found"
