#!/usr/bin/env bash
# The Debian package of the console, as a plant PC gets it:
#
#  1. built (target deb) in the RelWithDebInfo build ./run uses, so the
#     programs come from there when they are up to date;
#  2. lintian finds no error and no warning beyond those overridden with a
#     reason in packaging/debian/lintian-overrides;
#  3. the file list, the conffile, the version (the console's own) and the
#     dependencies dpkg-shlibdeps found; a manual page per program; every
#     setting of the README's table in /etc/zelo/zelo.env;
#  4. installed with dpkg into a throwaway root (dpkg --root with
#     --force-script-chrootless: the maintainer scripts run on this machine
#     with DPKG_ROOT set and act only on that root): the user zelo in dialout,
#     the settings root's alone, the service enabled, /var/lib/zelo the
#     user's; systemd-analyze verify of the installed unit in that root;
#  5. the unit's own command lines and environment, read from the installed
#     unit, run by hand as the user zelo with the panel's display replaced by
#     the headless one, against the simulated unit on a pseudo-terminal given
#     to the group dialout as the udev rule does: kill -9 of the console is a
#     failure by the unit's SuccessExitStatus, and Restart=always starts
#     it again (the restart is emulated here: no systemd runs in the tests);
#     SIGTERM to zelo-session (KillMode=mixed) ends it within TimeoutStopSec
#     as a success, save.vxw written;
#  6. an upgrade to a package of a higher version keeps production.db,
#     /var/lib/zelo, the edited settings and the user; remove keeps the
#     settings and the data; purge removes the settings and keeps
#     production.db.
#
# Not run: systemd itself (starting, restarting and stopping the service,
# enabling it at boot, the display wait on a real X display), the udev rule
# on a real adapter, and the maintainer scripts' systemctl and udevadm
# calls, which are skipped under DPKG_ROOT.
#
#   tests/packaging/package_test.sh SOURCE_DIR BUILD_DIR
#
# Exit code 77 (skipped) when a tool is missing; scripts/install_deps.sh
# --test installs them all.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir="$2"

for tool in cmake cpack dpkg dpkg-deb dpkg-query dpkg-shlibdeps lintian help2man systemd-analyze systemd-sysusers \
  deb-systemd-helper setpriv; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install_deps.sh --test installs it)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing into a throwaway root with dpkg and running as the user zelo need root"
  exit 77
fi

scratch=$(mktemp -d)
chmod 0755 "$scratch"
sim_pid=""
session_pid=""
cleanup() {
  if [ -n "$session_pid" ]; then
    pkill -KILL -P "$session_pid" 2>/dev/null || true
    kill -KILL "$session_pid" 2>/dev/null || true
  fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
step() { echo "--- $*"; }
sum_of() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1 || echo "missing"; }

# Waits up to SECONDS for the command to succeed.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# 1. The package, built from the RelWithDebInfo build.
step "building the package in $build_dir"
launcher=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The build type ./run gives it too; a build of another kind is made this one.
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
nice -n 5 cmake --build "$build_dir" --target deb -j 2 >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  echo "FAIL: the package did not build"
  exit 1
}
build_dir=$(cd "$build_dir" && pwd)
console_version=$("$build_dir/zelo" --version | awk '{ print $2 }')
release=$(sed -n 's/^ZELO_PACKAGE_RELEASE:STRING=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build_dir/zelo-console_${console_version}-${release}_${arch}.deb"
[ -f "$deb" ] || {
  ls "$build_dir"/*.deb
  echo "FAIL: no package $deb for the console's version $console_version"
  exit 1
}
# The same programs with a higher Debian revision, for the upgrade.
next_release=$((release + 1))
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -D CPACK_DEBIAN_PACKAGE_RELEASE="$next_release" \
  -D CPACK_OUTPUT_FILE_PREFIX="$scratch" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb_next="$scratch/zelo-console_${console_version}-${next_release}_${arch}.deb"
[ -f "$deb_next" ] || fail "no package of the higher version $console_version-$next_release"

# 2. lintian.
step "lintian"
if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
  fail "lintian reports errors or warnings that are not overridden with a reason:"
  grep -v "running with root privileges" "$scratch/lintian.log" || true
fi
if grep -qE "^[EW]: " "$scratch/lintian.log"; then fail "lintian: $(grep -E '^[EW]: ' "$scratch/lintian.log")"; fi

# 3. What is in it.
step "contents"
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$scratch/contents"
expect_entry() {
  grep -qxF -- "$1" "$scratch/contents" || fail "the package lacks: $1"
}
for program in zelo weighunit-sim zelo-session zelo-log zelo-report zelo-msgc; do
  expect_entry "-rwxr-xr-x root/root ./usr/bin/$program"
  expect_entry "-rw-r--r-- root/root ./usr/share/man/man1/$program.1.gz"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/man/man1/$program.1.gz" | gzip -dc >"$scratch/page" ||
    fail "the manual page of $program does not unpack"
  upper=$(echo "$program" | tr '[:lower:]' '[:upper:]')
  grep -qF ".TH $upper \"1\"" "$scratch/page" || fail "the manual page of $program has no title: $(head -3 "$scratch/page")"
  grep -qF "$program \\- " "$scratch/page" || fail "the manual page of $program has no NAME line"
  # Its description is the program's --help: the page without roff's fonts
  # and escapes holds the usage line.
  "$build_dir/$program" --help >"$scratch/help"
  sed -e 's/\\f[BIRP]//g' -e 's/\\[,/]//g' -e 's/\\-/-/g' "$scratch/page" >"$scratch/page.txt"
  grep -qF -- "$(head -1 "$scratch/help")" "$scratch/page.txt" ||
    fail "the manual page of $program does not carry its --help: $(head -1 "$scratch/help")"
done
for file in ZELO_NL.MSG ZELO_GB.MSG ZELO_D.MSG; do
  expect_entry "-rw-r--r-- root/root ./usr/share/zelo-console/$file"
  cmp -s <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/zelo-console/$file") "$build_dir/$file" ||
    fail "$file differs from the build's"
done
for file in README.md copyright changelog.Debian.gz; do
  expect_entry "-rw-r--r-- root/root ./usr/share/doc/zelo-console/$file"
done
expect_entry "-rw------- root/root ./etc/zelo/zelo.env"
expect_entry "-rw-r--r-- root/root ./lib/systemd/system/zelo-console.service"
expect_entry "-rw-r--r-- root/root ./lib/udev/rules.d/60-zelo-console.rules"
expect_entry "-rw-r--r-- root/root ./usr/lib/sysusers.d/zelo-console.conf"
expect_entry "-rwxr-xr-x root/root ./usr/libexec/zelo-console/zelo-prepare-root"
[ "$(dpkg-deb -f "$deb" Version)" = "$console_version-$release" ] ||
  fail "version $(dpkg-deb -f "$deb" Version), the console says $console_version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libsqlite3-0 libmosquitto1 libssl3 systemd; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/zelo/zelo.env ||
  fail "/etc/zelo/zelo.env is not a conffile"
# The settings file names every setting of the README's table, commented.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./etc/zelo/zelo.env >"$scratch/zelo.env"
variables=$(sed -n '/^| Variable | Meaning |/,/^$/p' "$source_dir/README.md" | grep -oE '`(ZELO_[A-Z0-9_]+|USB)' | tr -d '`' | sort -u)
[ -n "$variables" ] || fail "no variables table in the README"
for variable in $variables; do
  [ "$variable" = ZELO_SESSION ] && continue # zelo-session's own, named in a comment
  grep -qE "^#$variable=" "$scratch/zelo.env" || fail "zelo.env does not name $variable"
done
if grep -vE '^(#|$)' "$scratch/zelo.env" >/dev/null; then fail "zelo.env sets something: $(grep -vE '^(#|$)' "$scratch/zelo.env")"; fi

# 4. Installed into a throwaway root.
step "installing into a throwaway root"
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
touch "$root/var/lib/dpkg/status"
# The groups a Debian system has (dialout among them), no user zelo.
grep -v '^zelo:' /etc/group >"$root/etc/group"
grep -v '^zelo:' /etc/passwd >"$root/etc/passwd"
dpkg_root() {
  dpkg --root="$root" --force-script-chrootless --force-depends --log="$scratch/dpkg.log" "$@" >>"$scratch/dpkg.out" 2>&1 || {
    cat "$scratch/dpkg.out"
    return 1
  }
}
installed_version() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version} ${db:Status-Abbrev}' zelo-console 2>/dev/null; }
dpkg_root -i "$deb" || fail "dpkg -i into the throwaway root"
[ "$(installed_version)" = "$console_version-$release ii " ] || fail "installed: $(installed_version)"
zelo_entry=$(grep '^zelo:' "$root/etc/passwd" || true)
[ -n "$zelo_entry" ] || fail "postinst made no user zelo"
zelo_uid=$(echo "$zelo_entry" | cut -d: -f3)
zelo_gid=$(grep '^zelo:' "$root/etc/group" | cut -d: -f3)
[ "$(echo "$zelo_entry" | cut -d: -f6,7)" = "/var/lib/zelo:/usr/sbin/nologin" ] || fail "user zelo: $zelo_entry"
[ "$zelo_uid" -lt 1000 ] || fail "zelo is no system user: uid $zelo_uid"
grep -E '^dialout:' "$root/etc/group" | cut -d: -f4 | tr ',' '\n' | grep -qx zelo || fail "zelo is not in dialout"
[ "$(stat -c '%a %U %G' "$root/etc/zelo/zelo.env")" = "600 root root" ] ||
  fail "zelo.env: $(stat -c '%a %U %G' "$root/etc/zelo/zelo.env")"
[ "$(stat -c '%a %u' "$root/var/lib/zelo")" = "750 $zelo_uid" ] || fail "/var/lib/zelo: $(stat -c '%a %u' "$root/var/lib/zelo")"
[ -L "$root/etc/systemd/system/graphical.target.wants/zelo-console.service" ] ||
  fail "the service is not enabled for graphical.target"

step "systemd-analyze verify of the installed unit"
unit="$root/lib/systemd/system/zelo-console.service"
# The targets the unit names come from this machine's systemd.
cp -rn /lib/systemd/system/. "$root/lib/systemd/system/"
if ! systemd-analyze verify --root="$root" --man=no zelo-console.service >"$scratch/verify.log" 2>&1 ||
  [ -s "$scratch/verify.log" ]; then
  fail "systemd-analyze verify: $(cat "$scratch/verify.log")"
fi

# 5. The unit's command lines and environment, by hand.
step "running the unit's command lines by hand as the user zelo"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(unit_value User)" = zelo ] || fail "the unit does not run as zelo"
[ "$(unit_value Restart)" = always ] || fail "Restart=$(unit_value Restart)"
[ "$(unit_value KillMode)" = mixed ] || fail "KillMode=$(unit_value KillMode)"
success_codes="0 $(unit_value SuccessExitStatus)"
stop_timeout=$(unit_value TimeoutStopSec | tr -d s)
state_dir="/var/lib/$(unit_value StateDirectory)"
environment=(env -i PATH=/usr/bin:/bin HOME="$root$state_dir")
while read -r assignment; do
  environment+=("$assignment")
done < <(unit_value Environment)
# EnvironmentFile=, as systemd reads it: its assignments after the unit's.
while read -r assignment; do
  environment+=("$assignment")
done < <(grep -vE '^(#|$)' "$root$(unit_value EnvironmentFile)" || true)
printf '%s\n' "${environment[@]}" | grep -qx "ZELO_ROOT=$state_dir" || fail "the unit's ZELO_ROOT is not its StateDirectory"
printf '%s\n' "${environment[@]}" | grep -qx "ZELO_FULLSCREEN=1" || fail "the unit does not ask for full screen"
# What differs here: the root's paths, the headless display for the panel,
# the simulated unit for the adapter.
environment+=(ZELO_ROOT="$root$state_dir" ZELO_DISPLAY=headless ZELO_COM1="$scratch/ttyZELO"
  ZELO_MESSAGE_DIR="$root/usr/share/zelo-console" ZELO_SNAPSHOT="$root$state_dir/last-screen.png")
dialout_gid=$(grep '^dialout:' "$root/etc/group" | cut -d: -f3)
as_zelo=(setpriv --reuid="$zelo_uid" --regid="$zelo_gid" --groups="$dialout_gid")
exec_start_pre="$root$(unit_value ExecStartPre)"
exec_start="$root$(unit_value ExecStart)"

"$root/usr/bin/weighunit-sim" --link "$scratch/ttyZELO" --trace "$scratch/trace" >"$scratch/sim.log" 2>&1 &
sim_pid=$!
wait_for 20 grep -q ready "$scratch/sim.log" || fail "the simulated unit did not start: $(cat "$scratch/sim.log")"
# The udev rule's doing for an adapter: the device is the group dialout's.
device=$(readlink -f "$scratch/ttyZELO")
chgrp "$dialout_gid" "$device"
chmod 0660 "$device"

vxwork="$root$state_dir/vxwork"
start_service() {
  "${as_zelo[@]}" "${environment[@]}" "$exec_start_pre" || return 1
  : >"$scratch/trace"
  "${as_zelo[@]}" "${environment[@]}" "$exec_start" </dev/null >>"$scratch/journal" 2>&1 &
  session_pid=$!
  # Up when the unit has answered it and save.vxw is there.
  wait_for 30 grep -q '^TX ' "$scratch/trace" && wait_for 30 test -f "$vxwork/save.vxw"
}
console_of_session() { pgrep -P "$session_pid" -x zelo; }
is_success() {
  local code
  for code in $success_codes; do [ "$code" = "$1" ] && return 0; done
  return 1
}

start_service || fail "the console did not start under the unit's command lines: $(cat "$scratch/journal")"
for file in ZELO_NL.MSG ZELO_GB.MSG ZELO_D.MSG; do
  cmp -s "$root/usr/share/zelo-console/$file" "$vxwork/$file" || fail "ExecStartPre did not put $file in vxwork"
done
[ "$(stat -c %u "$vxwork/save.vxw")" = "$zelo_uid" ] || fail "save.vxw is not the user zelo's"
wait_for 30 test -f "$vxwork/production.db" || fail "no production.db"

step "kill -9 of the console"
console_pid=$(console_of_session || true)
[ -n "$console_pid" ] || fail "zelo-session runs no console"
kill -KILL "$console_pid"
status=0
wait "$session_pid" || status=$?
session_pid=""
if is_success "$status"; then
  fail "zelo-session ended with $status after the console was killed: systemd would not restart it"
else
  echo "zelo-session ended with exit code $status, a failure: Restart=always starts the service again"
  start_service || fail "the console did not start again: $(tail -20 "$scratch/journal")"
  new_console=$(console_of_session || true)
  [ -n "$new_console" ] && [ "$new_console" != "$console_pid" ] || fail "no new console after the restart"
fi

step "SIGTERM (systemctl stop)"
# The last of the console's exit duties (after the serial port, save.vxw,
# the log and the production record) writes ZELO_SNAPSHOT: seen here only.
snapshot="$root$state_dir/last-screen.png"
rm -f "$snapshot"
started=$(date +%s)
kill -TERM "$session_pid"
status=0
wait "$session_pid" || status=$?
session_pid=""
took=$(($(date +%s) - started))
is_success "$status" || fail "zelo-session ended with $status on SIGTERM: a failure to systemd, which would restart it"
[ "$took" -le "$stop_timeout" ] || fail "the stop took $took s, beyond TimeoutStopSec=$stop_timeout"
grep -q "ended on request" "$scratch/journal" || fail "the console did not say it ended on request"
grep -q "^ERROR STOP" "$scratch/journal" || fail "no link counters and stop line in the journal"
[ -f "$snapshot" ] || fail "the console's exit duties did not run to the end"
# save.vxw whole (the console rewrites it on the way out when it changed,
# and never leaves half a file); the production record closed (its
# write-ahead log folded into production.db); no temporary file left.
[ "$(stat -c '%s %u' "$vxwork/save.vxw" 2>/dev/null)" = "512 $zelo_uid" ] || fail "save.vxw: $(ls -l "$vxwork")"
[ ! -e "$vxwork/production.db-wal" ] || fail "production.db was not closed"
leftovers=$(find "$root$state_dir" -name '*.tmp*' -o -name '*~' | head -3)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
if pgrep -u "$zelo_uid" -x zelo >/dev/null; then fail "a console is left running"; fi

# 6. Upgrade, remove, purge.
step "upgrade to $console_version-$next_release"
database_sum=$(sum_of "$vxwork/production.db")
save_sum=$(sum_of "$vxwork/save.vxw")
echo "ZELO_PACK_RETENTION_MONTHS=24" >>"$root/etc/zelo/zelo.env"
settings_sum=$(sum_of "$root/etc/zelo/zelo.env")
dpkg_root -i "$deb_next" || fail "dpkg -i of the higher version"
[ "$(installed_version)" = "$console_version-$next_release ii " ] || fail "after the upgrade: $(installed_version)"
[ "$(sum_of "$vxwork/production.db")" = "$database_sum" ] || fail "the upgrade changed production.db"
[ "$(sum_of "$vxwork/save.vxw")" = "$save_sum" ] || fail "the upgrade changed save.vxw"
[ "$(sum_of "$root/etc/zelo/zelo.env")" = "$settings_sum" ] || fail "the upgrade changed the edited zelo.env"
[ "$(grep '^zelo:' "$root/etc/passwd" | cut -d: -f3)" = "$zelo_uid" ] || fail "the upgrade changed the user zelo"

step "remove"
dpkg_root -r zelo-console || fail "dpkg -r"
[ ! -e "$root/usr/bin/zelo" ] || fail "remove left the console"
[ "$(sum_of "$root/etc/zelo/zelo.env")" = "$settings_sum" ] || fail "remove touched zelo.env"
[ "$(sum_of "$vxwork/production.db")" = "$database_sum" ] || fail "remove touched production.db"

step "purge"
dpkg_root -P zelo-console || fail "dpkg -P"
[ ! -e "$root/etc/zelo" ] || fail "purge left $(ls -A "$root/etc/zelo")"
[ "$(sum_of "$vxwork/production.db")" = "$database_sum" ] || fail "purge touched production.db"
[ -f "$vxwork/save.vxw" ] || fail "purge removed the console's files"
grep -q "production.db is a legal record" "$scratch/dpkg.out" || fail "purge did not say it kept /var/lib/zelo"
[ ! -e "$root/etc/systemd/system/graphical.target.wants/zelo-console.service" ] || fail "purge left the service enabled"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); the console's output (the journal under systemd):"
  cat "$scratch/journal"
  exit 1
fi
echo "the package builds, is lintian clean, installs, runs as its unit says, upgrades, is removed and purged"
