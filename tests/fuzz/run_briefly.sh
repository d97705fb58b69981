#!/bin/sh
# One fuzz target as a test: a few seconds on its seed corpus. What it finds
# new goes to WORK/corpus/NAME, a crash file to WORK/crashes (absolute paths:
# the targets work in another directory while an input runs).
#
#   run_briefly.sh FUZZ_TARGET NAME SECONDS SEED_DIR WORK
set -eu
target="$1" name="$2" seconds="$3" seeds="$4" work="$5"
mkdir -p "$work/corpus/$name" "$work/crashes"
exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/$name-" "$work/corpus/$name" "$seeds"
