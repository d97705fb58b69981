#!/usr/bin/env bash
# Runs the end-to-end tests N times, as ./test runs them (ctest with
# ZELO_TEST_JOBS jobs, default twice the cores, the AddressSanitizer build),
# and prints each test that failed at least
# once with how often: a test that fails now and then stops a submission as
# surely as one that always fails.
#
#   bench/e2e_repeat.sh N [BUILD_DIR]
#
# BUILD_DIR defaults to build-asan (configured and built here when needed).
# The output of each run is kept in BUILD_DIR/e2e-repeat/run-K.log. Run it
# with a CPU hog beside it (stress-ng --cpu 2) to see the tests on a loaded
# machine.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:?usage: bench/e2e_repeat.sh N [BUILD_DIR]}"
build="${2:-build-asan}"
case "$runs" in '' | *[!0-9]*) echo "N must be a whole number of runs" >&2; exit 2 ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  ./scripts/install_deps.sh --test
  cmake -S . -B "$build" -G Ninja -DZELO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan_suppressions.txt}"

# The suites of the end-to-end program, as ctest names their tests
# ("Suite.Test", "Prefix/Suite.Test/parameter").
suites=$("$build/tests/e2e_tests" --gtest_list_tests | grep -v '^ ' | sed 's/\.$//' | sort -u)
pattern="^($(printf '%s\n' "$suites" | sed 's/[][\\/.^$*+?(){}|]/\\&/g; s/$/\\./' | paste -sd'|'))"
count=$(ctest --test-dir "$build" -N -R "$pattern" | sed -n 's/^Total Tests: //p')

logs="$build/e2e-repeat"
mkdir -p "$logs"
declare -A failures=()
started=$(date +%s)
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  run_started=$(date +%s)
  ctest --test-dir "$build" -R "$pattern" -j "${ZELO_TEST_JOBS:-$(($(nproc) * 2))}" --output-on-failure >"$log" 2>&1 || true
  failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p')
  while IFS= read -r name; do
    [ -n "$name" ] && failures["$name"]=$((${failures["$name"]:-0} + 1))
  done <<<"$failed"
  echo "run $run of $runs: $(printf '%s' "$failed" | grep -c . || true) of $count failed in $(($(date +%s) - run_started)) s ($log)"
done

echo
echo "$count end-to-end tests, $runs runs, $(($(date +%s) - started)) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ${#failures[@]} -eq 0 ]; then
  echo "no test failed"
  exit 0
fi
echo "| test | failed |"
echo "|---|---|"
for name in "${!failures[@]}"; do echo "| $name | ${failures[$name]} of $runs |"; done | sort
exit 1
