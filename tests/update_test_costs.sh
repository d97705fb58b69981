#!/usr/bin/env bash
# Writes tests/test_costs.txt from the times CTest measured in a build tree
# (default build-asan) after a run of the whole suite: every test that took
# at least 4 seconds, longest first.
set -euo pipefail
cd "$(dirname "$0")/.."
data="${1:-build-asan}/Testing/Temporary/CTestCostData.txt"
{
  echo "# Seconds each long test took on a run of the whole suite, longest first"
  echo "# (tests/update_test_costs.sh writes it from CTest's measurements);"
  echo "# tests/test_costs.cmake makes these start first."
  awk '/^---/ { exit }
       NF >= 3 { seconds = $NF; name = $0
                 sub(/ [0-9]+ [0-9.e+-]+$/, "", name); sub(/ +#.*/, "", name)
                 if (seconds >= 4) printf "%d %s\n", seconds + 0.5, name }' "$data" |
    sort -k1,1nr -k2
} >tests/test_costs.txt
