#!/usr/bin/env bash
# The Debian package of the console, as a plant PC gets it:
#
#  1. built (target deb) in the RelWithDebInfo build ./run uses, so the
#     programs come from there when they are up to date: zelo-console,
#     zelo-console-tools and their -dbgsym packages; and again with
#     ZELO_PACKAGE_RELEASE one higher, for the upgrade;
#  2. lintian (also pedantic) finds no error and no warning beyond those
#     overridden with a reason in packaging/debian/lintian-overrides;
#  3. the file lists, the conffiles, the version (the console's own, the
#     newest entry of the changelog), the dependencies dpkg-shlibdeps found;
#     a manual page per program, laid out as paragraphs and option lists
#     (man --warnings); every setting of the README's table in
#     /etc/zelo/zelo.env; systemd-analyze security of the unit under 3;
#  4. installed with dpkg into a throwaway root (dpkg --root with
#     --force-script-chrootless: the maintainer scripts run on this machine
#     with DPKG_ROOT set and act only on that root): the user zelo in dialout,
#     the settings root's alone, the service enabled, /var/lib/zelo the
#     user's; systemd-analyze verify of the installed unit in that root;
#  5. the unit's own command lines and environment, read from the installed
#     unit, run by hand: ExecStartPre=+ (systemd-tmpfiles) as root, the rest
#     as the user zelo, with the panel's compositor left out and its display
#     replaced by the headless one (tests/packaging/kiosk_test.sh runs the
#     compositor), against the simulated unit on a pseudo-terminal given to
#     the group dialout as the udev rule does. A fresh installation starts
#     in Dutch; kill -9 of the console is a failure and Restart=always
#     starts it again (emulated here: no systemd runs in the tests); a
#     production.db copied in by hand as root is given back to zelo before
#     the start and recorded into; a state tree zelo cannot write is a
#     failed start with the reason; a plant's own message file is kept;
#     SIGTERM to zelo-session (as ExecStop sends it) ends it within
#     TimeoutStopSec with exit code 0 and no "ERROR STOP", save.vxw
#     written;
#  6. an upgrade to a package of a higher version keeps production.db,
#     /var/lib/zelo, the edited settings and the user; remove keeps the
#     settings and the data and masks nothing; purge removes the settings
#     and keeps production.db.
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

for tool in cmake cpack dpkg dpkg-deb dpkg-query dpkg-shlibdeps lintian help2man man systemd-analyze systemd-sysusers \
  systemd-tmpfiles deb-systemd-helper setpriv; do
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
tools_deb="$build_dir/zelo-console-tools_${console_version}-${release}_${arch}.deb"
dbgsym_debs=("$build_dir/zelo-console-dbgsym_${console_version}-${release}_${arch}.ddeb"
  "$build_dir/zelo-console-tools-dbgsym_${console_version}-${release}_${arch}.ddeb")
for file in "$tools_deb" "${dbgsym_debs[@]}"; do [ -f "$file" ] || fail "no package $file"; done
# The same programs with a higher Debian revision, for the upgrade: the
# build configured with ZELO_PACKAGE_RELEASE one higher, then back.
next_release=$((release + 1))
cmake -S "$source_dir" -B "$build_dir" -DZELO_PACKAGE_RELEASE="$next_release" >/dev/null
nice -n 5 cmake --build "$build_dir" --target deb -j 2 >"$scratch/build-next.log" 2>&1 || {
  cat "$scratch/build-next.log"
  fail "the package of release $next_release did not build"
}
cmake -S "$source_dir" -B "$build_dir" -DZELO_PACKAGE_RELEASE="$release" >/dev/null
deb_next="$scratch/zelo-console_${console_version}-${next_release}_${arch}.deb"
tools_deb_next="$scratch/zelo-console-tools_${console_version}-${next_release}_${arch}.deb"
mv "$build_dir/zelo-console_${console_version}-${next_release}_${arch}.deb" "$deb_next" ||
  fail "no package of the higher version $console_version-$next_release"
mv "$build_dir/zelo-console-tools_${console_version}-${next_release}_${arch}.deb" "$tools_deb_next" ||
  fail "no tools package of the higher version $console_version-$next_release"
rm -f "$build_dir"/*-dbgsym_"${console_version}-${next_release}"_*.ddeb

# The version of a package is the newest entry of its changelog; a
# rebuild's changelog has its own entry above the first one.
changelog_versions() {
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - "./usr/share/doc/$2/changelog.Debian.gz" | gzip -dc |
    sed -n 's/^zelo-console (\([^)]*\)).*/\1/p' | tr '\n' ' '
}
for pair in "$deb zelo-console $release" "$tools_deb zelo-console-tools $release" \
  "$deb_next zelo-console $next_release" "$tools_deb_next zelo-console-tools $next_release"; do
  read -r file package revision <<<"$pair"
  [ "$(dpkg-deb -f "$file" Version)" = "$console_version-$revision" ] ||
    fail "$file: version $(dpkg-deb -f "$file" Version)"
  versions=$(changelog_versions "$file" "$package")
  [ "${versions%% *}" = "$console_version-$revision" ] ||
    fail "$package $console_version-$revision: its changelog starts with ${versions%% *}"
done
[[ "$(changelog_versions "$deb_next" zelo-console)" == "$console_version-$next_release $console_version-1 "* ]] ||
  fail "the rebuild's changelog does not keep the first entry under its own: $(changelog_versions "$deb_next" zelo-console)"

# 2. lintian.
step "lintian"
if ! lintian --pedantic --fail-on error,warning "$deb" "$tools_deb" "${dbgsym_debs[@]}" >"$scratch/lintian.log" 2>&1; then
  fail "lintian reports errors or warnings that are not overridden with a reason:"
  grep -v "running with root privileges" "$scratch/lintian.log" || true
fi
if grep -qE "^[EWP]: " "$scratch/lintian.log"; then fail "lintian: $(grep -E '^[EWP]: ' "$scratch/lintian.log")"; fi

# 3. What is in it.
step "contents"
{
  dpkg-deb -c "$deb" | awk '{ print "console", $1, $2, $6 }'
  dpkg-deb -c "$tools_deb" | awk '{ print "tools", $1, $2, $6 }'
} >"$scratch/contents"
expect_entry() {
  grep -qxF -- "$1" "$scratch/contents" || fail "the package lacks: $1"
}
for program in zelo zelo-session zelo-log zelo-report weighunit-sim zelo-msgc; do
  case "$program" in
    weighunit-sim | zelo-msgc) package=tools package_file="$tools_deb" ;;
    *) package=console package_file="$deb" ;;
  esac
  expect_entry "$package -rwxr-xr-x root/root ./usr/bin/$program"
  expect_entry "$package -rw-r--r-- root/root ./usr/share/man/man1/$program.1.gz"
  dpkg-deb --fsys-tarfile "$package_file" | tar -xOf - "./usr/share/man/man1/$program.1.gz" >"$scratch/page.gz" ||
    fail "the manual page of $program does not unpack"
  gzip -dc "$scratch/page.gz" >"$scratch/page"
  # Paragraphs and an option list, as man shows them, without a warning.
  man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/page.gz" 2>&1 >/dev/null || true)
  [ -z "$man_warnings" ] || fail "man --warnings on the page of $program: $man_warnings"
  grep -q '^\.\(PP\|TP\)' "$scratch/page" ||
    fail "the manual page of $program runs its text together: no paragraph or option list"
  if "$build_dir/$program" --help | grep -qE '^  -'; then
    grep -q '^\.TP' "$scratch/page" || fail "the manual page of $program shows its options as running text"
  fi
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
  expect_entry "console -rw-r--r-- root/root ./usr/share/zelo-console/$file"
  cmp -s <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/zelo-console/$file") "$build_dir/$file" ||
    fail "$file differs from the build's"
done
for file in README.md copyright changelog.Debian.gz; do
  expect_entry "console -rw-r--r-- root/root ./usr/share/doc/zelo-console/$file"
done
for file in copyright changelog.Debian.gz; do
  expect_entry "tools -rw-r--r-- root/root ./usr/share/doc/zelo-console-tools/$file"
done
expect_entry "console -rw------- root/root ./etc/zelo/zelo.env"
expect_entry "console drwx------ root/root ./etc/zelo/credentials/"
expect_entry "console -rw-r--r-- root/root ./etc/pam.d/zelo-console"
expect_entry "console -rw-r--r-- root/root ./lib/systemd/system/zelo-console.service"
expect_entry "console -rw-r--r-- root/root ./lib/systemd/system/zelo-console-desktop.service"
expect_entry "console -rw-r--r-- root/root ./lib/udev/rules.d/60-zelo-console.rules"
expect_entry "console -rw-r--r-- root/root ./usr/lib/sysusers.d/zelo-console.conf"
expect_entry "console -rw-r--r-- root/root ./usr/lib/tmpfiles.d/zelo-console.conf"
expect_entry "console -rwxr-xr-x root/root ./usr/libexec/zelo-console/zelo-prepare-root"
expect_entry "console -rwxr-xr-x root/root ./usr/libexec/zelo-console/zelo-stop-session"
# The debugging symbols: one file per program, by its build id.
for pair in "${dbgsym_debs[0]} 4" "${dbgsym_debs[1]} 2"; do
  read -r file count <<<"$pair"
  [ "$(dpkg-deb -c "$file" | grep -c '/usr/lib/debug/.build-id/.*\.debug$')" = "$count" ] ||
    fail "$file does not hold the symbols of $count programs: $(dpkg-deb -c "$file")"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libsqlite3-0 libmosquitto1 libssl3 systemd cage xwayland libpam-systemd; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
tools_depends=$(dpkg-deb -f "$tools_deb" Depends)
[[ "$tools_depends" == *libc6* && "$tools_depends" != *libsdl2* ]] || fail "the tools' Depends: $tools_depends"
for conffile in /etc/zelo/zelo.env /etc/pam.d/zelo-console /etc/zelo/credentials/README; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx "$conffile" || fail "$conffile is not a conffile"
done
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
installed_version() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version} ${db:Status-Abbrev}' "${1:-zelo-console}" 2>/dev/null; }
dpkg_root -i "$deb" "$tools_deb" || fail "dpkg -i into the throwaway root"
[ "$(installed_version)" = "$console_version-$release ii " ] || fail "installed: $(installed_version)"
[ "$(installed_version zelo-console-tools)" = "$console_version-$release ii " ] ||
  fail "installed: $(installed_version zelo-console-tools)"
zelo_entry=$(grep '^zelo:' "$root/etc/passwd" || true)
[ -n "$zelo_entry" ] || fail "postinst made no user zelo"
zelo_uid=$(echo "$zelo_entry" | cut -d: -f3)
zelo_gid=$(grep '^zelo:' "$root/etc/group" | cut -d: -f3)
[ "$(echo "$zelo_entry" | cut -d: -f6,7)" = "/var/lib/zelo:/usr/sbin/nologin" ] || fail "user zelo: $zelo_entry"
[ "$zelo_uid" -lt 1000 ] || fail "zelo is no system user: uid $zelo_uid"
for group in dialout video render input; do
  grep -E "^$group:" "$root/etc/group" | cut -d: -f4 | tr ',' '\n' | grep -qx zelo || fail "zelo is not in $group"
done
[ "$(stat -c '%a %U %G' "$root/etc/zelo/zelo.env")" = "600 root root" ] ||
  fail "zelo.env: $(stat -c '%a %U %G' "$root/etc/zelo/zelo.env")"
[ "$(stat -c '%a %u' "$root/var/lib/zelo")" = "750 $zelo_uid" ] || fail "/var/lib/zelo: $(stat -c '%a %u' "$root/var/lib/zelo")"
[ -L "$root/etc/systemd/system/graphical.target.wants/zelo-console.service" ] ||
  fail "the service is not enabled for graphical.target"

step "systemd-analyze verify and security of the installed units"
unit="$root/lib/systemd/system/zelo-console.service"
# The targets the units name come from this machine's systemd, and so do
# the programs of other packages their command lines start.
cp -rn /lib/systemd/system/. "$root/lib/systemd/system/"
for program in /bin/systemd-tmpfiles /usr/bin/env /usr/bin/cage; do
  [ -e "$program" ] || continue
  mkdir -p "$root$(dirname "$program")"
  cp -n "$program" "$root$program"
done
for name in zelo-console.service zelo-console-desktop.service; do
  if ! systemd-analyze verify --root="$root" --man=no "$name" >"$scratch/verify.log" 2>&1 ||
    [ -s "$scratch/verify.log" ]; then
    fail "systemd-analyze verify $name: $(cat "$scratch/verify.log")"
  fi
  exposure=$(systemd-analyze security --offline=true --root="$root" "$name" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  echo "systemd-analyze security $name: ${exposure:-none}"
  awk -v e="${exposure:-99}" 'BEGIN { exit !(e < 3) }' || fail "$name is exposed: ${exposure:-no score}"
done

# 5. The unit's command lines and environment, by hand.
step "running the unit's command lines by hand"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(unit_value User)" = zelo ] || fail "the unit does not run as zelo"
[ "$(unit_value Restart)" = always ] || fail "Restart=$(unit_value Restart)"
[ "$(unit_value StartLimitIntervalSec)" = 0 ] || fail "the unit gives up after some starts"
[ "$(unit_value KillMode)" = mixed ] || fail "KillMode=$(unit_value KillMode)"
[ -n "$(unit_value PAMName)" ] && [ -n "$(unit_value TTYPath)" ] || fail "the kiosk has no session on a terminal"
grep -qx "Conflicts=getty@$(basename "$(unit_value TTYPath)").service" "$unit" ||
  fail "the unit does not take its terminal from the getty"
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
printf '%s\n' "${environment[@]}" | grep -qx "XDG_CACHE_HOME=/var/cache/$(unit_value CacheDirectory)" ||
  fail "the caches are not in the unit's CacheDirectory"
# What differs here: the root's paths, the headless display for the panel,
# the simulated unit for the adapter.
environment+=(ZELO_ROOT="$root$state_dir" ZELO_DISPLAY=headless ZELO_COM1="$scratch/ttyZELO"
  ZELO_MESSAGE_DIR="$root/usr/share/zelo-console" ZELO_SNAPSHOT="$root$state_dir/last-screen.png")
dialout_gid=$(grep '^dialout:' "$root/etc/group" | cut -d: -f3)
as_zelo=(setpriv --reuid="$zelo_uid" --regid="$zelo_gid" --groups="$dialout_gid")
# ExecStartPre=+: systemd-tmpfiles as root, here on the throwaway root.
mapfile -t pre_commands < <(unit_value ExecStartPre)
[ "${pre_commands[0]}" = "+/bin/systemd-tmpfiles --create zelo-console.conf" ] ||
  fail "the first ExecStartPre is not the root's repair of the state tree: ${pre_commands[0]}"
exec_start_pre="$root${pre_commands[1]}"
# The compositor is left out (the kiosk test runs it): zelo-session as cage
# would start it, with the options of ZELO_OPTIONS (none here).
exec_start=$(unit_value ExecStart)
[[ "$exec_start" == *" -- /usr/bin/zelo-session \$ZELO_OPTIONS" ]] || fail "ExecStart: $exec_start"
exec_start="$root/usr/bin/zelo-session"
[ "$(unit_value ExecStop)" = "/usr/libexec/zelo-console/zelo-stop-session \$MAINPID" ] ||
  fail "ExecStop: $(unit_value ExecStop)"

"$root/usr/bin/weighunit-sim" --link "$scratch/ttyZELO" --trace "$scratch/trace" >"$scratch/sim.log" 2>&1 &
sim_pid=$!
wait_for 20 grep -q ready "$scratch/sim.log" || fail "the simulated unit did not start: $(cat "$scratch/sim.log")"
# The udev rule's doing for an adapter: the device is the group dialout's.
device=$(readlink -f "$scratch/ttyZELO")
chgrp "$dialout_gid" "$device"
chmod 0660 "$device"

vxwork="$root$state_dir/vxwork"
# The start as systemd makes it: the root's repair, the user's check and
# message files, then the session; 1 when a start command failed.
prepare_start() {
  systemd-tmpfiles --root="$root" --create zelo-console.conf >>"$scratch/journal" 2>&1 || return 1
  "${as_zelo[@]}" "${environment[@]}" "$exec_start_pre" >>"$scratch/journal" 2>&1
}
start_service() {
  prepare_start || return 1
  : >"$scratch/trace"
  "${as_zelo[@]}" "${environment[@]}" "$exec_start" </dev/null >>"$scratch/journal" 2>&1 &
  session_pid=$!
  # Up when the unit has answered it and save.vxw is there.
  wait_for 30 grep -q '^TX ' "$scratch/trace" && wait_for 30 test -f "$vxwork/save.vxw"
}
console_of_session() { pgrep -P "$session_pid" -x zelo; }
stop_service() {
  kill -TERM "$session_pid"
  local status=0
  wait "$session_pid" || status=$?
  session_pid=""
  return "$status"
}

start_service || fail "the console did not start under the unit's command lines: $(cat "$scratch/journal")"
for file in ZELO_NL.MSG ZELO_GB.MSG ZELO_D.MSG; do
  cmp -s "$root/usr/share/zelo-console/$file" "$vxwork/$file" || fail "ExecStartPre did not put $file in vxwork"
done
[ "$(stat -c %u "$vxwork/save.vxw")" = "$zelo_uid" ] || fail "save.vxw is not the user zelo's"
wait_for 30 test -f "$vxwork/production.db" || fail "no production.db"
# A fresh installation has all three message files and starts in Dutch.
wait_for 30 grep -q "ZELO_NL.MSG" "$vxwork/save.vxw" ||
  fail "the first start did not choose Dutch: $(tr -c '[:print:]' ' ' <"$vxwork/save.vxw" | tr -s ' ')"

step "kill -9 of the console"
console_pid=$(console_of_session || true)
[ -n "$console_pid" ] || fail "zelo-session runs no console"
kill -KILL "$console_pid"
status=0
wait "$session_pid" || status=$?
session_pid=""
if [ "$status" = 0 ]; then
  fail "zelo-session ended with 0 after the console was killed: not a failure to systemd"
else
  echo "zelo-session ended with exit code $status, a failure: Restart=always starts the service again"
  start_service || fail "the console did not start again: $(tail -20 "$scratch/journal")"
  new_console=$(console_of_session || true)
  [ -n "$new_console" ] && [ "$new_console" != "$console_pid" ] || fail "no new console after the restart"
fi
stop_service || fail "the console did not stop cleanly after the restart"

step "a production.db copied in by hand as root"
cp "$vxwork/production.db" "$scratch/production.db.bak"
rm -f "$vxwork/production.db" "$vxwork/production.db-wal" "$vxwork/production.db-shm"
cp "$scratch/production.db.bak" "$vxwork/production.db"
[ "$(stat -c %u "$vxwork/production.db")" = 0 ] || fail "the copy is not root's, the test shows nothing"
: >"$scratch/journal"
start_service || fail "the console did not start after the copy: $(cat "$scratch/journal")"
[ "$(stat -c %u:%g "$vxwork/production.db")" = "$zelo_uid:$zelo_gid" ] ||
  fail "the start did not give production.db back to zelo: $(stat -c '%U:%G' "$vxwork/production.db")"
# The console records into it: the run and the audit trail grow.
stop_service || fail "the console did not stop cleanly"
if grep -q "^production record:" "$scratch/journal"; then fail "the record is disturbed: $(cat "$scratch/journal")"; fi
"$root/usr/bin/zelo-report" --db "$vxwork/production.db" --verify >"$scratch/verify.txt" 2>&1 ||
  fail "the record after the copy: $(cat "$scratch/verify.txt")"

step "a state tree zelo cannot write"
chmod 0444 "$vxwork/production.db"
: >"$scratch/journal"
if prepare_start; then
  fail "the start went on with production.db read-only"
else
  grep -q "REFUSED TO START" "$scratch/journal" || fail "the failed start says no reason: $(cat "$scratch/journal")"
  grep -qF "$vxwork/production.db (-r--r--r--" "$scratch/journal" ||
    fail "the failed start does not name the file: $(cat "$scratch/journal")"
fi
cat "$scratch/journal"
chmod 0640 "$vxwork/production.db"

step "the plant's own message file"
printf 'the plant\047s own texts' >"$vxwork/ZELO_GB.MSG"
plant_sum=$(sum_of "$vxwork/ZELO_GB.MSG")
: >"$scratch/journal"
prepare_start || fail "the start failed: $(cat "$scratch/journal")"
[ "$(sum_of "$vxwork/ZELO_GB.MSG")" = "$plant_sum" ] || fail "the start replaced the plant's ZELO_GB.MSG"
grep -q "ZELO_GB.MSG is the plant's own message file: kept" "$scratch/journal" ||
  fail "the start did not say it kept the plant's file: $(cat "$scratch/journal")"
rm "$vxwork/ZELO_GB.MSG"
prepare_start || fail "the start failed: $(cat "$scratch/journal")"
cmp -s "$root/usr/share/zelo-console/ZELO_GB.MSG" "$vxwork/ZELO_GB.MSG" ||
  fail "the package's ZELO_GB.MSG did not come back once the plant's was removed"

step "SIGTERM (the unit's ExecStop)"
: >"$scratch/journal"
start_service || fail "the console did not start: $(cat "$scratch/journal")"
# The last of the console's exit duties (after the serial port, save.vxw,
# the log and the production record) writes ZELO_SNAPSHOT: seen here only.
snapshot="$root$state_dir/last-screen.png"
rm -f "$snapshot"
last_console=$(console_of_session || true)
started=$(date +%s)
status=0
stop_service || status=$?
took=$(($(date +%s) - started))
[ "$status" = 0 ] || fail "zelo-session ended with $status on SIGTERM: a failure to systemd"
[ "$took" -le "$stop_timeout" ] || fail "the stop took $took s, beyond TimeoutStopSec=$stop_timeout"
grep -q "stopped by the service manager" "$scratch/journal" || fail "the console did not say it was stopped"
grep -q "^STOPPED$" "$scratch/journal" || fail "no link counters and clean stop line in the journal"
if grep -q "ERROR STOP" "$scratch/journal"; then fail "a clean stop logged ERROR STOP"; fi
[ -f "$snapshot" ] || fail "the console's exit duties did not run to the end"
# save.vxw whole (the console rewrites it on the way out when it changed,
# and never leaves half a file); the production record closed (its
# write-ahead log folded into production.db); no temporary file left.
[ "$(stat -c '%s %u' "$vxwork/save.vxw" 2>/dev/null)" = "512 $zelo_uid" ] || fail "save.vxw: $(ls -l "$vxwork")"
[ ! -e "$vxwork/production.db-wal" ] || fail "production.db was not closed"
leftovers=$(find "$root$state_dir" -name '*.tmp*' -o -name '*~' | head -3)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
# (The console of this session only: other tests on this machine may run
# consoles under the same user id in roots of their own.)
if [ -n "$last_console" ] && kill -0 "$last_console" 2>/dev/null; then fail "a console is left running"; fi

# 6. Upgrade, remove, purge.
step "upgrade to $console_version-$next_release"
database_sum=$(sum_of "$vxwork/production.db")
save_sum=$(sum_of "$vxwork/save.vxw")
echo "ZELO_PACK_RETENTION_MONTHS=24" >>"$root/etc/zelo/zelo.env"
settings_sum=$(sum_of "$root/etc/zelo/zelo.env")
dpkg_root -i "$deb_next" "$tools_deb_next" || fail "dpkg -i of the higher version"
[ "$(installed_version)" = "$console_version-$next_release ii " ] || fail "after the upgrade: $(installed_version)"
[ "$(sum_of "$vxwork/production.db")" = "$database_sum" ] || fail "the upgrade changed production.db"
[ "$(sum_of "$vxwork/save.vxw")" = "$save_sum" ] || fail "the upgrade changed save.vxw"
[ "$(sum_of "$root/etc/zelo/zelo.env")" = "$settings_sum" ] || fail "the upgrade changed the edited zelo.env"
[ "$(grep '^zelo:' "$root/etc/passwd" | cut -d: -f3)" = "$zelo_uid" ] || fail "the upgrade changed the user zelo"

step "remove"
dpkg_root -r zelo-console zelo-console-tools || fail "dpkg -r"
[ ! -e "$root/usr/bin/zelo" ] || fail "remove left the console"
[ "$(sum_of "$root/etc/zelo/zelo.env")" = "$settings_sum" ] || fail "remove touched zelo.env"
[ "$(sum_of "$vxwork/production.db")" = "$database_sum" ] || fail "remove touched production.db"
masked=$(find "$root/etc/systemd/system" -maxdepth 1 -lname /dev/null -name 'zelo-console*' 2>/dev/null)
[ -z "$masked" ] || fail "remove masked $masked"

step "purge"
dpkg_root -P zelo-console zelo-console-tools || fail "dpkg -P"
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
