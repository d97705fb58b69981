#!/usr/bin/env bash
# Runs every fuzz target for MINUTES each, JOBS at a time (default 1), and
# prints for each: executions, executions a second, coverage (cov: edges,
# ft: features) when its corpus was loaded and at the end, the inputs it
# added to its corpus, and the crash file if it found one.
#
#   bench/fuzz.sh MINUTES [JOBS] [TARGET...]
#
# The targets work on a copy of the corpus outside the repository,
# $ZELO_FUZZ_WORK/corpus/NAME (default build-fuzz/fuzz/long), which keeps
# growing from run to run; the committed seeds under tests/fuzz/NAME are read
# and never written. Logs and crash files are kept beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
here="$PWD"

minutes="${1:?usage: bench/fuzz.sh MINUTES [JOBS] [TARGET...]}"
jobs="${2:-1}"
# MINUTES may be a fraction (0.5); libFuzzer would take 0 seconds as no limit.
seconds="$(awk -v m="$minutes" 'BEGIN { if (m ~ /^[0-9]*\.?[0-9]+$/) printf "%d", m * 60; else print 0 }')"
if [ "$seconds" -lt 1 ] || [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/fuzz.sh MINUTES [JOBS] [TARGET...] (MINUTES at least 1/60, JOBS at least 1)" >&2
  exit 2
fi
shift $(( $# >= 2 ? 2 : 1 ))

./scripts/install_deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZELO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz >/dev/null

work="${ZELO_FUZZ_WORK:-$here/build-fuzz/fuzz/long}"
mkdir -p "$work/crashes" "$work/logs"
work="$(cd "$work" && pwd)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi

run_target() {
  local name="$1"
  mkdir -p "$work/corpus/$name"
  rm -f "$work/logs/$name.log"
  build-fuzz/fuzz/"fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/$name-" "$work/corpus/$name" "$here/tests/fuzz/$name" \
    >"$work/logs/$name.log" 2>&1 || true
}

echo "fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time; corpus and logs under $work"
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

# "cov/ft" when the corpus was loaded, and at the last report of the run.
coverage_start() { grep -m1 -oE "INITED +cov: [0-9]+ ft: [0-9]+" "$1" | awk '{print $3 "/" $5}'; }
coverage_end() { grep -oE "cov: [0-9]+ ft: [0-9]+" "$1" | tail -n 1 | awk '{print $2 "/" $4}'; }
final_stat() { grep -m1 "^stat::$1:" "$2" | awk '{print $2}'; }
# A run that crashed prints no final figures: its last report counts.
executions() {
  local count
  count="$(final_stat number_of_executed_units "$1")"
  [ -n "$count" ] || count="$(grep -oE "^#[0-9]+" "$1" | tail -n 1 | tr -d '#')"
  echo "${count:-0}"
}

status=0
printf '%-16s %12s %8s %14s %14s %6s  %s\n' target executions exec/s "cov/ft start" "cov/ft end" new result
for name in "${targets[@]}"; do
  log="$work/logs/$name.log"
  crash="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
  result=ok
  if [ -n "$crash" ]; then
    result="$crash"
    status=1
  elif ! grep -q "^#[0-9]*[[:space:]]*DONE" "$log"; then
    result="did not finish: $log"
    status=1
  fi
  printf '%-16s %12s %8s %14s %14s %6s  %s\n' "$name" "$(executions "$log")" \
    "$(final_stat average_exec_per_sec "$log")" "$(coverage_start "$log")" "$(coverage_end "$log")" \
    "$(final_stat new_units_added "$log")" "$result"
done
exit "$status"
