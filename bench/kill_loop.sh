#!/usr/bin/env bash
# Kills the console with SIGKILL at random moments while it rewrites each of
# its files, N kills in all, and checks after every kill that each file is
# whole: its old contents or its new, never a mix or a short file. Prints
# the figures at the end and fails when any file was found otherwise.
#
#   bench/kill_loop.sh N [BUILD_DIR] [kill_loop options...]
#
# Without BUILD_DIR it builds the console and the simulator into build/
# (RelWithDebInfo) first; with one it runs the programs already built there.
# Options after the build directory go to the loop (--seed S, --baud-pace,
# --scenario NAME, --verbose).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 N [BUILD_DIR] [options...]" >&2
  exit 2
fi
kills="$1"
shift
if [ $# -ge 1 ] && [[ "$1" != --* ]]; then
  build="$1"
  shift
else
  build="$here/build"
  "$here/scripts/install_deps.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target kill_loop
fi
exec "$build/bench/kill_loop" --kills "$kills" "$@"
