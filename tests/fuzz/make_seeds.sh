#!/usr/bin/env bash
# Remakes the seed corpora of the fuzz targets from the project's own
# writers: demo_programs (programs, a save file), zelo-msgc (message files),
# the console itself run against the simulated unit (mach.cfg saved from the
# configuration pages, the save file, the parameter file), and replies the
# simulator sent (status pages 0, 1 and 2, machine data).
#
#   tests/fuzz/make_seeds.sh BUILD_DIR
#
# BUILD_DIR is a build of the console (build or build-asan) with zelo,
# weighunit-sim, zelo-msgc, demo_programs and the message files made.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

root="$work/root"
vxwork="$root/vxwork"
mkdir -p "$vxwork"

# Bytes given in hex ("32 03 00 ...") written as they are.
hex_bytes() { local hex; hex="$(tr -d ' \n')"; printf "$(printf '%s' "$hex" | sed 's/../\\x&/g')"; }
# The last reply of the trace that starts with the given bytes.
traced_reply() { grep "^TX $1" "$work/trace" | tail -n 1 | cut -c4- | hex_bytes; }

# --- The console against the simulated unit -------------------------------
"$build/demo_programs" "$vxwork"
cp "$vxwork/save.vxw" "$work/demo-save.vxw"
cp "$build/ZELO_NL.MSG" "$vxwork/"
"$build/weighunit-sim" --link "$work/tty" --trace "$work/trace" --pack-interval 100:200 >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do grep -q ready "$work/sim.log" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/sim.log" || { cat "$work/sim.log"; exit 1; }

# Program 01 started, automatic operation, then the configuration pages
# opened with the built-in password and saved with F2.
cat >"$work/keys" <<'EOF'
wait 2000
Alt+0
Alt+1
wait 300
Enter
wait 1500
F2
wait 3000
F3
wait 500
F5
type trelok
Enter
wait 500
F2
wait 500
F2
wait 500
quit
EOF
ZELO_ROOT="$root" ZELO_COM1="$work/tty" ZELO_DISPLAY=headless ZELO_KEYS="$work/keys" ZELO_SERVICE_PASSWORD= \
  "$build/zelo" >"$work/console.log" 2>&1 || true
for file in mach.cfg save.vxw prametrs.vxw PRG_00.USR; do
  [ -s "$vxwork/$file" ] || { echo "the console left no $file:"; cat "$work/console.log"; exit 1; }
done

# Straight to the unit: page 2, the machine data (command 16) and the
# parameter block (command 3).
stty -F "$work/tty" raw -echo
exec 3<>"$work/tty"
printf '\x31\x01\x02\x00\x00\x00\x34' >&3
sleep 0.5
printf '\x31\x10\x00\x00\x00\x00\x41' >&3
sleep 0.5
printf '\x31\x03\x00\x00\x00\x00\x34' >&3
sleep 0.5
exec 3>&-
traced_reply "32 03 00 00" >"$work/page0"
traced_reply "32 03 00 01" >"$work/page1"
traced_reply "32 03 00 02" >"$work/page2"
traced_reply "32 01 00 00" >"$work/machine-data"
traced_reply "32 04 00 00" >"$work/parameters"
for file in page0 page1 page2 machine-data parameters; do
  [ "$(stat -c %s "$work/$file")" = 134 ] || { echo "no $file in the trace"; exit 1; }
done

# --- The corpora -----------------------------------------------------------
seeds="$here"
rm -rf "$seeds"/{machine_config,program_files,save_file,parameter_file,message_file,key_script,reply_receiver,status_reply}
mkdir -p "$seeds"/{machine_config,program_files,save_file,parameter_file,message_file,key_script,reply_receiver,status_reply}

cp "$vxwork/mach.cfg" "$seeds/machine_config/mach.cfg"
cp "$vxwork/save.vxw" "$seeds/save_file/program-started.vxw"
cp "$work/demo-save.vxw" "$seeds/save_file/language-only.vxw"
cp "$vxwork/prametrs.vxw" "$seeds/parameter_file/never-received.vxw"
# As the console keeps the block once the unit sent it: valid word 1.
{ tail -c +5 "$work/parameters" | head -c 128; printf '\x01\x00'; } >"$seeds/parameter_file/received.vxw"

# Settings, slot, length of the program file, the program, its machine data.
{ printf '\x00\x00\x75'; cat "$vxwork/PRG_00.USR"; tail -c +5 "$work/machine-data" | head -c 128; } \
  >"$seeds/program_files/grams-with-machine-data"
{ printf '\x0D\x09\x75'; cat "$vxwork/PRG_09.USR"; } >"$seeds/program_files/accumulation-pounds"

cp "$build/ZELO_NL.MSG" "$seeds/message_file/ZELO_NL.MSG"
printf '1\tProgramma\n15\tPagina %%d van 9\n254\tUSB stick aan\n275\tProgramma %%02d\\n%%s\\nopstarten?\n' \
  >"$work/small.txt"
"$build/zelo-msgc" "$work/small.txt" "$seeds/message_file/small.MSG" >/dev/null

cp "$source_dir/scripts/demo_keys.txt" "$seeds/key_script/demo_keys.txt"
printf 'F2\nEnter\ntype 12,5\nAlt+5\naltup\nCtrl+F1\ncode 529\nwait 20\n# comment\nsnap a.png\ndump b\nawait c\nrepeat 3\nEsc\nwait 5\nend repeat\nrepeat\nrepeat 2\nEnd\nend repeat\nend repeat\nquit\n' \
  >"$seeds/key_script/every_step.txt"

# Page, screen (0 main, 2 test, 12 Info), switches (0x48: log on with -l),
# lanes, line and bucket screens (0x26: bucket 4 selected, the test value a
# weight), the reply.
{ printf '\x00\x00\x00\x0A\x00'; cat "$work/page0"; } >"$seeds/status_reply/page0-main"
{ printf '\x01\x0C\x00\x0A\x00'; cat "$work/page1"; } >"$seeds/status_reply/page1-info"
{ printf '\x01\x02\x00\x0A\x26'; cat "$work/page1"; } >"$seeds/status_reply/page1-test"
{ printf '\x02\x00\x48\x0A\x00'; cat "$work/page2"; } >"$seeds/status_reply/page2-log"

# A status reply a byte a millisecond, the silence, a reset, then the
# acknowledgement byte and the silence.
{
  od -An -v -tx1 "$work/page0" | tr -s ' \n' '\n' | sed '/^$/d' | while read -r byte; do printf '01 %s\n' "$byte"; done
  printf '44 B0 80 01 A5 44 B0\n'
} | hex_bytes >"$seeds/reply_receiver/page0-then-ack"
echo "seeds written under $seeds"
