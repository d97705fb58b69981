#!/usr/bin/env bash
# The README's "First run by hand", run as a newcomer would: its `sh` blocks,
# as they stand and in order, in one shell in a scratch directory, against
# the programs of a build (BUILD set to it), headless and with no display.
# Then what the section says happens is checked: the simulated unit was
# ready, the console ran on its key scripts and ended as '@' ends it, Alt+0
# Alt+1 did nothing on a fresh drive C:, the sample programs and message
# files landed in the console's working directory, Alt+0 Alt+1 then asked to
# start "Appels" and Enter started it, and the "Taal" tab found the three
# message files. A README whose commands stop working fails here, and so
# does one that runs a program from build/ that ./run does not build.
#
#   tests/first_run_by_hand.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
readme="$source_dir/README.md"
scratch=$(mktemp -d)
run_pid=""

cleanup() {
  # Whatever the blocks left running (the simulator when a block failed).
  if [ -n "$run_pid" ]; then kill -- "-$run_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every program the README runs as build/NAME is one that ./run builds, so
# that a newcomer who ran ./run finds each of them there.
run_targets=$(awk '/--target/ { collecting = 1 } collecting { print } collecting && !/\\$/ { collecting = 0 }' \
  "$source_dir/run" | tr -d '\\' | tr -s ' \n' '\n\n')
for program in $(grep -oP 'build/[a-z][a-z-]*[a-z](?![\w/*-])' "$readme" | sed 's|build/||' | sort -u); do
  grep -qx -- "$program" <<<"$run_targets" || fail "README.md runs build/$program, which ./run does not build"
done

# The fenced blocks marked sh under the heading, up to the next heading of
# its level.
awk '
  /^## / { inside = ($0 == "## First run by hand"); next }
  inside && /^```sh$/ { block = 1; blocks++; next }
  block && /^```$/ { block = 0; print ""; next }
  block { print }
  END { if (blocks < 6) exit 1 }' "$readme" >"$scratch/first-run.sh" || {
  echo "FAIL: README.md has no section \"First run by hand\" with its six sh blocks"
  exit 1
}

# timeout leads a process group of its own, which cleanup ends whole.
status=0
(
  cd "$scratch"
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u ZELO_ROOT -u ZELO_COM1 -u ZELO_KEYS -u ZELO_SNAPSHOT \
    -u ZELO_SERVICE_PASSWORD -u USB BUILD="$build_dir" \
    timeout -k 5 240 bash -euo pipefail first-run.sh
) >"$scratch/run.log" 2>&1 &
run_pid=$!
wait "$run_pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the README's commands ended with exit code $status:"
  cat "$scratch/run.log"
  exit 1
fi

work="$scratch/demo/by-hand"
vxwork="$work/root/vxwork"

# The text of the object with this id in a dump (trailing blanks dropped).
object_text() { awk -F'\t' -v id="$2" '$1 == id { sub(/ +$/, "", $5); print $5 }' "$1"; }

grep -q "^weighunit-sim ready $work/ttyZELO" "$work/sim.log" || fail "the simulator did not say it was ready"
[ "$(grep -c '^the console ended with exit code 1$' "$scratch/run.log")" -eq 2 ] ||
  fail "the console did not end twice with exit code 1 as '@' ends it"
grep -q "ERROR STOP" "$scratch/run.log" || fail "the console's end without its link counters and ERROR STOP"

fresh="$work/fresh-after-alt01.txt"
if [ -f "$fresh" ]; then
  [ "$(object_text "$fresh" 202)" = "F2 Hand / Auto" ] || fail "after Alt+0 Alt+1 on a fresh drive C: the main screen is not shown"
  ! grep -q "opstarten?" "$fresh" || fail "Alt+0 Alt+1 on a fresh drive C: asked to start a program"
else
  fail "no dump of the fresh console"
fi

for file in PRG_00.USR PRG_01.USR PRG_02.USR PRG_03.USR PRG_09.USR ZELO_NL.MSG ZELO_GB.MSG ZELO_D.MSG save.vxw; do
  [ -f "$vxwork/$file" ] || fail "$file is not in \$ZELO_ROOT/vxwork"
done

question="$work/seeded-question.txt"
for line in "Programma 01" "Appels" "opstarten?"; do
  grep -q "	$line\$" "$question" 2>/dev/null || fail "Alt+0 Alt+1 after seeding did not ask \"$line\""
done
[ "$(object_text "$work/seeded-running.txt" 130 2>/dev/null)" = "Appels" ] ||
  fail "Enter did not start program 01 \"Appels\""

taal="$work/seeded-taal.txt"
if [ -f "$taal" ]; then
  # The six language buttons first: the three with files can be chosen
  # (id 171, a button), the others are grey (type 26).
  [ "$(head -n 6 "$taal" | cut -f 1,2 | tr '\t\n' ', ')" = "171,0 171,0 171,0 0,26 0,26 0,26 " ] ||
    fail "the Taal tab did not find the three message files: $(head -n 6 "$taal" | cut -f 1,2,5 | tr '\t\n' ', ')"
  [ "$(object_text "$taal" 172 | head -n 3 | tr '\n' ' ')" = "ZELO_NL.MSG ZELO_GB.MSG ZELO_D.MSG " ] ||
    fail "the Taal tab does not name the files found"
  [ "$(object_text "$taal" 173)" = "Gezocht in: $vxwork" ] ||
    fail "the Taal tab does not name the directory searched: $(object_text "$taal" 173)"
else
  fail "no dump of the Taal tab"
fi

for png in fresh.png seeded-taal.png; do
  [ -s "$work/$png" ] || fail "no screenshot $png"
done

if [ "$failures" -ne 0 ]; then
  echo "--- what the README's commands printed:"
  cat "$scratch/run.log"
  exit 1
fi
echo "the README's first run by hand works: $(grep -c . "$scratch/first-run.sh") lines run"
