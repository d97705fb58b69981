#!/usr/bin/env bash
# The kiosk, as zelo-console.service runs it on a panel PC, with the panel
# replaced by a compositor's headless output (no screen, no input devices):
#
#  1. the packages built (target deb, in the build DebianPackage uses) and
#     installed into a throwaway root (the console's, and the tools' for the
#     simulated unit);
#  2. the installed unit's ExecStart (cage, and in it zelo-session and the
#     console on Wayland) run as the user zelo with the unit's environment,
#     against the simulated unit;
#  3. once the console draws, the panel is taken through the compositor
#     (grim) and compared pixel by pixel with the console's own picture of
#     its screen (panel_picture_check): the screen fills the panel as large
#     as fits, centred, with black bars;
#  4. the unit's ExecStop ends it: zelo-session and the console first, with
#     a clean stop (no "ERROR STOP"), save.vxw written and the production
#     record closed; cage ends with its last client.
#
# cage 0.1.4 (Debian 12) composes nothing onto a headless output with the
# software renderer: the panel stays black there, which the test says.
# The picture is then taken with the same command line under sway's
# headless output (the same wlroots), where the console's window is
# composed; without sway that comparison is skipped, with the reason.
#
#   tests/packaging/kiosk_test.sh SOURCE_DIR BUILD_DIR PANEL_PICTURE_CHECK
#
# Exit code 77 (skipped) with the reason when a tool is missing or the
# compositor cannot start here.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir="$2"
picture_check="$3"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
for tool in cmake dpkg dpkg-deb setpriv unshare cage grim Xwayland; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install_deps.sh --test installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "installing into a throwaway root and running as the user zelo need root"

scratch=$(mktemp -d)
chmod 0755 "$scratch"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    pkill -KILL -P "$pid" 2>/dev/null || true
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
step() { echo "--- $*"; }
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# 1. The package, installed into a throwaway root.
step "building the package in $build_dir"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice -n 5 cmake --build "$build_dir" --target deb -j 2 >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  echo "FAIL: the package did not build"
  exit 1
}
build_dir=$(cd "$build_dir" && pwd)
version=$("$build_dir/zelo" --version | awk '{ print $2 }')
release=$(sed -n 's/^ZELO_PACKAGE_RELEASE:STRING=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build_dir/zelo-console_${version}-${release}_$arch.deb"
tools_deb="$build_dir/zelo-console-tools_${version}-${release}_$arch.deb"

step "installing into a throwaway root"
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
touch "$root/var/lib/dpkg/status"
grep -v '^zelo:' /etc/group >"$root/etc/group"
grep -v '^zelo:' /etc/passwd >"$root/etc/passwd"
dpkg --root="$root" --force-script-chrootless --force-depends --log="$scratch/dpkg.log" -i "$deb" "$tools_deb" >"$scratch/dpkg.out" 2>&1 || {
  cat "$scratch/dpkg.out"
  echo "FAIL: dpkg -i into the throwaway root"
  exit 1
}
zelo_uid=$(awk -F: '$1 == "zelo" { print $3 }' "$root/etc/passwd")
zelo_gid=$(awk -F: '$1 == "zelo" { print $3 }' "$root/etc/group")
dialout_gid=$(awk -F: '$1 == "dialout" { print $3 }' "$root/etc/group")
as_zelo=(setpriv --reuid="$zelo_uid" --regid="$zelo_gid" --groups="$dialout_gid")

# 2. The unit's command line and environment, with the root's paths.
unit="$root/lib/systemd/system/zelo-console.service"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
exec_start=$(unit_value ExecStart)
exec_stop=$(unit_value ExecStop)
runtime_dir="/run/$(unit_value RuntimeDirectory)"
[[ "$exec_start" == *"/usr/bin/cage -- /usr/bin/zelo-session \$ZELO_OPTIONS" ]] ||
  fail "ExecStart does not run zelo-session in cage with ZELO_OPTIONS: $exec_start"
[[ "$exec_start" == *"XDG_RUNTIME_DIR=$runtime_dir "* ]] || fail "cage does not get the unit's runtime directory: $exec_start"
state_dir="$root/var/lib/zelo"
cache_dir="$root/var/cache/$(unit_value CacheDirectory)"
mkdir -p "$state_dir" "$cache_dir"
chown "$zelo_uid:$zelo_gid" "$state_dir" "$cache_dir"
# Without ZELO_OPTIONS systemd leaves $ZELO_OPTIONS out.
command_line() {
  local run=$1
  echo "$exec_start" | sed -e "s|XDG_RUNTIME_DIR=$runtime_dir|XDG_RUNTIME_DIR=$run|" \
    -e "s| /usr/bin/zelo-session| $root/usr/bin/zelo-session|" -e 's| \$ZELO_OPTIONS||'
}
environment=(env -i PATH=/usr/bin:/bin HOME="$state_dir")
while read -r assignment; do
  environment+=("$(echo "$assignment" | sed -e "s|=/var/|=$root/var/|")")
done < <(unit_value Environment)
printf '%s\n' "${environment[@]}" | grep -qx "SDL_VIDEODRIVER=wayland" || fail "the unit does not put SDL on Wayland"
printf '%s\n' "${environment[@]}" | grep -qx "ZELO_FULLSCREEN=1" || fail "the unit does not ask for full screen"

"$root/usr/bin/weighunit-sim" --link "$scratch/ttyZELO" --production off >"$scratch/sim.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q ready "$scratch/sim.log" || fail "the simulated unit did not start: $(cat "$scratch/sim.log")"
device=$(readlink -f "$scratch/ttyZELO")
chgrp "$dialout_gid" "$device"
chmod 0660 "$device"

# The console snaps its screen when told, right after the panel was taken,
# with the screen as it was (production off: nothing changes on it).
shots="$scratch/shots"
mkdir -p "$shots"
chown "$zelo_uid" "$shots"
cat >"$scratch/keys.txt" <<KEYS
wait 2000
snap $shots/drawing.png
repeat
await $shots/panel-taken
snap $shots/console.png
await $shots/next
wait 1
end repeat
KEYS
chmod 0644 "$scratch/keys.txt"

# The panel through the compositor ($1 its runtime directory, $2 its
# display) against the console's picture; the check's exit code.
compare_panel() {
  local run=$1 display=$2 name=$3
  rm -f "$shots/console.png" "$shots/next"
  env XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$display" "${as_zelo[@]}" grim "$shots/panel-$name.png" ||
    return 2
  touch "$shots/panel-taken"
  wait_for 20 test -f "$shots/console.png" || return 2
  rm -f "$shots/panel-taken"
  touch "$shots/next"
  local status=0
  "$picture_check" "$shots/panel-$name.png" "$shots/console.png" >"$scratch/check-$name.txt" 2>&1 || status=$?
  cat "$scratch/check-$name.txt"
  return "$status"
}

# Starts the command line under a compositor as zelo; its output in $2.
start_as_zelo() {
  local output=$1
  shift
  rm -f "$shots/drawing.png"
  # The unit's PrivateTmp=: a /tmp/.X11-unix of its own for Xwayland, which
  # cage starts, rather than this machine's.
  unshare --mount --propagation private \
    sh -c 'mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 zelo-x11 /tmp/.X11-unix && exec "$@"' sh \
    "${as_zelo[@]}" "${environment[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman ZELO_COM1="$scratch/ttyZELO" \
    ZELO_KEYS="$scratch/keys.txt" ZELO_SNAPSHOT="$shots/end.png" "$@" </dev/null >"$output" 2>&1 &
  pids+=($!)
  started_pid=$!
}

step "cage: the unit's ExecStart"
cage_run="$scratch/run-cage"
mkdir -m 0700 "$cage_run"
chown "$zelo_uid" "$cage_run"
read -r -a cage_command <<<"$(command_line "$cage_run")"
start_as_zelo "$scratch/cage.out" "${cage_command[@]}"
cage_pid=$started_pid
if ! wait_for 60 test -f "$shots/drawing.png"; then
  kill -0 "$cage_pid" 2>/dev/null || skip "cage cannot start here: $(cat "$scratch/cage.out")"
  fail "the console did not draw under cage within a minute: $(cat "$scratch/cage.out")"
fi
picture_status=0
compare_panel "$cage_run" wayland-0 cage || picture_status=$?
picture_checked=no
case "$picture_status" in
  0) picture_checked=cage ;;
  3) echo "cage composes nothing onto the headless output with the software renderer: the picture is taken under sway" ;;
  *) fail "under cage the panel is not the console's screen (see above)" ;;
esac

step "the unit's ExecStop: zelo-session and the console first, then cage"
stop_command=$(echo "$exec_stop" | sed -e "s|^/usr/|$root/usr/|" -e "s|\$MAINPID|$cage_pid|")
started=$(date +%s)
# shellcheck disable=SC2086
"${as_zelo[@]}" $stop_command
wait_for 30 bash -c "! kill -0 $cage_pid 2>/dev/null" || fail "cage did not end with its last client"
took=$(($(date +%s) - started))
[ "$took" -le "$(unit_value TimeoutStopSec | tr -d s)" ] || fail "the stop took $took s"
grep -q "^STOPPED$" "$scratch/cage.out" || fail "the console did not end with its clean stop: $(tail -20 "$scratch/cage.out")"
if grep -q "ERROR STOP" "$scratch/cage.out"; then fail "a clean stop logged ERROR STOP"; fi
[ -f "$state_dir/vxwork/save.vxw" ] || fail "save.vxw was not written"
[ ! -e "$state_dir/vxwork/production.db-wal" ] || fail "the production record was not closed"
[ -f "$shots/end.png" ] || fail "the console's exit duties did not run to the end"

if [ "$picture_checked" = no ] && [ "$failures" -eq 0 ]; then
  command -v sway >/dev/null ||
    skip "the console ran and stopped under cage, but cage composes nothing on a headless output here and sway, for the picture, is not installed"
  step "sway: the same command line on its headless output, for the picture"
  sway_run="$scratch/run-sway"
  mkdir -m 0700 "$sway_run"
  chown "$zelo_uid" "$sway_run"
  # cage's part of the command line is sway's configuration here.
  session_command=$(command_line "$sway_run" | sed -e 's|.*/usr/bin/cage -- ||')
  # sway starts it apart from itself: its process id is written down, so
  # that the stop reaches this session alone (sway's configuration reads
  # "$$" as "$").
  printf 'output HEADLESS-1 resolution 1280x720\nexec sh -c %s\n' \
    "'echo \$\$\$\$ >$shots/session.pid; exec $session_command'" >"$scratch/sway.conf"
  chmod 0644 "$scratch/sway.conf"
  start_as_zelo "$scratch/sway.out" env XDG_RUNTIME_DIR="$sway_run" sway -c "$scratch/sway.conf"
  sway_pid=$started_pid
  wait_for 60 test -f "$shots/drawing.png" || skip "sway cannot start here: $(cat "$scratch/sway.out")"
  display=$(basename "$(ls "$sway_run"/wayland-[0-9] | head -1)")
  compare_panel "$sway_run" "$display" sway || fail "under sway the panel is not the console's screen (see above)"
  picture_checked=sway
  sway_session=$(cat "$shots/session.pid")
  kill -TERM "$sway_session" || true
  wait_for 30 bash -c "! kill -0 $sway_session 2>/dev/null" || fail "zelo-session did not end under sway"
  kill -TERM "$sway_pid" 2>/dev/null || true
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); the output under cage:"
  cat "$scratch/cage.out"
  exit 1
fi
echo "the installed kiosk runs the console under cage, ends it cleanly, and the panel shows its screen (checked under $picture_checked)"
