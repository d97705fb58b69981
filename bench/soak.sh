#!/usr/bin/env bash
# A long run of the console against the simulated weighing unit on a faulty
# line, played by a key script that goes round the screens for the whole
# time and writes values to the unit, then a report of what happened:
#
#   bench/soak.sh MINUTES FAULT_RATE [BUILD_DIR]
#
#   MINUTES     how long the console runs (a decimal fraction is allowed)
#   FAULT_RATE  0..1: every fault kind of weighunit-sim at this rate (replies
#               dropped, corrupted, one byte short, noisy or garbage, and the
#               occasional block trickled in slower than the console waits)
#   BUILD_DIR   where zelo and weighunit-sim are (default build/); with a
#               sanitizer build a report of the sanitizers fails the run
#
#   SOAK_SEED   seed of the simulator's faults and production (default 13)
#   SOAK_KEEP=1 keep the work directory also when the run passes
#
# The unit runs at the real line speed (--baud-pace) with its production
# on. bench/soak_keys.txt is the operator; every minute the unit also asks
# for its parameter block. Figures reported at the end:
#
# - exchanges: frames the unit received, and replies it sent, per second;
# - faults: what the unit put into its replies (its report on SIGTERM)
#   beside the six link counters the console shows when it is stopped;
# - commands: each command the console queued (ZELO_QUEUE_LOG) and what
#   became of it, against the frames in the unit's trace;
# - resident memory (VmRSS) after the first round and at the end, and the
#   highest; CPU time of the console and its share of the run.
# Everything the run leaves is in its work directory: the traces, the queue
# log, the console's output, the last screen (end.png), RSS samples.
#
# The run fails (exit status 1) when:
# - the console ends before it is stopped, or does not end through its
#   clean stop (exit status 0, the counters without "ERROR STOP") within 30 s of SIGTERM (a sanitizer
#   report or a leak changes the exit status too);
# - the unit receives no frame for 30 s (the poll hangs), or the key script
#   neither queues a command nor begins a round for 120 s (the screens hang);
# - a command is lost while the link was up: the console reported it sent
#   or executed and the unit never received that frame, it was given up
#   while the link was up, or nothing became of it while the console went on.
#   Commands refused because the link was down when they were queued, or
#   given up after the link stayed down for the limit (5 s), are the
#   specified behaviour and are only counted;
# - the fault counts do not reconcile (rule below);
# - resident memory at the end is more than max(8 MB, 25 %) above the figure
#   after the first round (every screen has been shown once by then; a short
#   run that has not ended a round by half time compares from there). An
#   AddressSanitizer build keeps freed memory aside for a while and grows by
#   that; long runs for the memory figure use a build without it.
#
# Reconciling the counts. Each reply the unit sends is judged once, so each
# injected fault hits one reply. The console counts a link error once per
# reply that fails: `time` (a silence that ended a reply of any length but
# 133 or 134 bytes), `min1` (133 bytes), `chck` (bad checksum), `stat`,
# `full`, `line`. A drop, a short reply, a corrupted reply or a garbage reply
# in place of a status block is always one counted error (a garbage reply to
# a queued command is the exception: the command is tried again at once).
# Noise after a good reply either stays unnoticed or spoils the next reply
# (one error), faults on acknowledgements and requested blocks fail that
# transfer (none or one error), and a trickled block costs its give-up and
# may spoil the next replies while its rest still comes in (6 at most). So
# with the certain faults as L and everything that may add one as U:
#     L - 2  <=  counted  <=  U + 2
# (a fault just before the stop may still wait for its silence, and the
# first reply may meet the start-up of the line). Not every failed reply is
# counted (an overflow of the buffer is not), so the resynchronisations are
# checked as well: the console sends the byte 'x' before each frame it sends
# again, and the unit's trace shows each. One fault explains at most one, a
# command whose two tries both failed one more (the poll request after it),
# a trickled block six, and the first poll of all has one:
#     resynchronisations  <=  faults + failed twice + 6 trickled + 2
# More means the console fell out of step with the unit's replies.
set -uo pipefail

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 2 ] && [ $# -le 3 ] || usage
minutes=$1
rate=$2
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${3:-$repo/build}
[ -d "$build" ] || build=$repo/$build
seed=${SOAK_SEED:-13}

awk -v m="$minutes" 'BEGIN { exit !(m ~ /^[0-9]+(\.[0-9]+)?$/ && m > 0) }' || usage
awk -v r="$rate" 'BEGIN { exit !(r ~ /^[0-9]+(\.[0-9]+)?$/ && r >= 0 && r <= 1) }' || usage
for program in zelo weighunit-sim; do
  [ -x "$build/$program" ] || { echo "soak: $build/$program not found (build first)" >&2; exit 2; }
done

duration_s=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 + 0.5 }')
work=$(mktemp -d "${TMPDIR:-/tmp}/zelo-soak.XXXXXX")
link=$work/ttyUNIT
control=$work/control
trace=$work/trace.txt
queue_log=$work/queue.log
round_mark=$work/round.txt
rss_log=$work/rss.txt
tick=$(getconf CLK_TCK)

sim_pid=
console_pid=
finish() {
  [ -n "$console_pid" ] && kill -KILL "$console_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2>/dev/null
  wait 2>/dev/null
}
trap finish EXIT
trap 'exit 130' INT TERM

failures=()
fail() { failures+=("$1"); }

# --- the unit -------------------------------------------------------------
"$build/weighunit-sim" --link "$link" --control "$control" --trace "$trace" --baud-pace \
  --fault-rate "$rate" --seed "$seed" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q ready "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$work/sim.out" || { cat "$work/sim.err" >&2; echo "soak: the simulator did not start" >&2; exit 1; }

# --- the console ----------------------------------------------------------
mkdir -p "$work/root/vxwork"
cp "$build"/ZELO_*.MSG "$work/root/vxwork/" 2>/dev/null
sed "s|@ROUND@|$round_mark|" "$here/soak_keys.txt" >"$work/keys.txt"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/lsan_suppressions.txt}
ZELO_ROOT=$work/root ZELO_DISPLAY=headless ZELO_KEYS=$work/keys.txt ZELO_COM1=$link \
  ZELO_QUEUE_LOG=$queue_log ZELO_SNAPSHOT=$work/end.png ZELO_SERVICE_PASSWORD= ZELO_FULLSCREEN= USB= \
  "$build/zelo" >"$work/console.out" 2>&1 &
console_pid=$!
start_s=$SECONDS
echo "soak: $minutes min at fault rate $rate, seed $seed, $build, work in $work"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ print $12 + $13 }'; }
trace_size() { stat -c %s "$trace" 2>/dev/null || echo 0; }
mtime() { stat -c %Y "$1" 2>/dev/null || echo 0; }

rounds=0
last_mark=0
last_progress_s=$start_s
last_queue_size=0
baseline_rss=
baseline_at=
last_trace_size=0
last_frame_s=$start_s
next_sample_s=$start_s
next_request_s=$((start_s + 60))
crashed=
while [ $((SECONDS - start_s)) -lt "$duration_s" ]; do
  sleep 1
  now=$SECONDS
  if ! kill -0 "$console_pid" 2>/dev/null; then
    wait "$console_pid"
    crashed="the console ended by itself after $((now - start_s)) s (exit status $?)"
    console_pid=
    break
  fi
  # The key script goes on: the mark is written as a round begins (so the
  # round before has ended), and commands are queued all through a round.
  mark=$(mtime "$round_mark")
  queue_size=$(stat -c %s "$queue_log" 2>/dev/null || echo 0)
  if [ "$mark" != "$last_mark" ]; then
    [ "$last_mark" != 0 ] && rounds=$((rounds + 1))
    last_mark=$mark
    last_progress_s=$now
  fi
  if [ "$queue_size" != "$last_queue_size" ]; then
    last_queue_size=$queue_size
    last_progress_s=$now
  fi
  # Memory is compared from the end of the first round on, when every screen
  # has been shown once; a short run that has not ended one by half time
  # starts there.
  if [ -z "$baseline_rss" ] && { [ "$rounds" -ge 1 ] || [ $((2 * (now - start_s))) -ge "$duration_s" ]; }; then
    baseline_rss=$(rss_kb "$console_pid")
    if [ "$rounds" -ge 1 ]; then baseline_at="after the first round"; else baseline_at="at half time"; fi
    echo "$((now - start_s)) $baseline_rss baseline" >>"$rss_log"
  fi
  if [ "$now" -ge "$next_sample_s" ]; then
    echo "$((now - start_s)) $(rss_kb "$console_pid")" >>"$rss_log"
    next_sample_s=$((now + 5))
    # Every frame the unit receives goes into its trace.
    size=$(trace_size)
    if [ "$size" -gt "$last_trace_size" ]; then
      last_trace_size=$size
      last_frame_s=$now
    fi
  fi
  if [ $((now - last_frame_s)) -ge 30 ]; then
    fail "hang: the unit received no frame for 30 s (at $((now - start_s)) s)"
    break
  fi
  if [ $((now - last_progress_s)) -ge 120 ]; then
    fail "hang: the key script queued nothing and began no round for 120 s (at $((now - start_s)) s)"
    break
  fi
  if [ "$now" -ge "$next_request_s" ]; then
    timeout 5 sh -c "echo 'request parameters on' >'$control'" 2>/dev/null
    next_request_s=$((now + 60))
  fi
done
elapsed_s=$((SECONDS - start_s))

# --- the end --------------------------------------------------------------
end_rss=
cpu_s=
console_status=
if [ -n "$crashed" ]; then
  fail "crash: $crashed"
else
  end_rss=$(rss_kb "$console_pid")
  cpu_s=$(awk -v t="$(cpu_ticks "$console_pid")" -v hz="$tick" 'BEGIN { printf "%.1f", t / hz }')
  echo "$elapsed_s $end_rss end" >>"$rss_log"
  kill -TERM "$console_pid"
  for _ in $(seq 300); do
    kill -0 "$console_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$console_pid" 2>/dev/null; then
    fail "hang: the console did not end within 30 s of SIGTERM"
    kill -KILL "$console_pid"
  fi
  wait "$console_pid"
  console_status=$?
  console_pid=
  [ "$console_status" = 0 ] || fail "the console ended with exit status $console_status, not 0 (its clean stop)"
fi
kill -TERM "$sim_pid"
wait "$sim_pid"
sim_pid=

grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/console.out" &&
  fail "a sanitizer reported an error (see console.out)"

# --- figures --------------------------------------------------------------
counter() { grep '@ line:' "$work/console.out" | tail -1 | grep -o "$1:[0-9]*" | cut -d: -f2; }
injected() { sed -n 's/^weighunit-sim faults: //p' "$work/sim.err" | grep -o "\b$1=[0-9]*" | cut -d= -f2; }
c_line=$(counter line); c_time=$(counter time); c_chck=$(counter chck)
c_stat=$(counter stat); c_min1=$(counter min1); c_full=$(counter full)
have_counters=1
[ -n "$c_time" ] || { have_counters=; fail "the console did not show its link counters"; }

# Faults in the trace, by the kind of reply they hit (the frame just before).
read -r rx tx l_faults noise_after other_faults trickles all_faults resyncs doubles < <(awk '
  /^RX / {
    rx++
    command = $2 == "32" ? "block" : $3
    # The second try of a command (not a poll) whose first answer was spoiled.
    frame = substr($0, 4)
    second_try = frame == last_frame && last_faulted && command != "01" && command != "block"
    last_frame = frame
    last_faulted = 0
    next
  }
  /^TX / { tx++; next }
  /^SKIP / { for (i = 2; i <= NF; i++) if ($i == "78") resyncs++; next }
  /^FAULT / {
    kind = $2
    status = command == "block" || command ~ /^(01|07|0D|0E|11|12)$/
    queued = command ~ /^(07|0D|0E)$/
    all++
    last_faulted = 1
    if (second_try) doubles++
    if (kind == "trickle") trickle++
    else if (kind == "noise") noise++
    else if (status && !(kind == "garbage" && queued)) certain++
    else other++
  }
  END { print rx + 0, tx + 0, certain + 0, noise + 0, other + 0, trickle + 0, all + 0, resyncs + 0, doubles + 0 }
' "$trace")

# The commands: every outcome the console logged, and the frames it says it
# delivered found in order among the frames the unit received.
touch "$queue_log"
read -r queued delivered refused given_up_down given_up_esc in_flight lost < <(awk '
  FNR == NR {
    event = $2; why = $3; frame = $4 " " $5 " " $6 " " $7 " " $8 " " $9 " " $10
    if (event == "QUEUED") {
      if (open) { lost++; print "lost: nothing became of " open_frame > "/dev/stderr" }
      open = 1; open_frame = frame; queued++; next
    }
    if (!open || frame != open_frame) { lost++; print "lost: an outcome for a frame not queued: " $0 > "/dev/stderr" }
    open = 0
    if (event == "SENT" || event == "EXECUTED") { delivered++; wanted[++wanted_count] = frame }
    else if (event == "REFUSED") refused++
    else if (event == "GIVEN-UP" && why == "link-down") given_up_down++
    else if (event == "GIVEN-UP" && why == "esc") given_up_esc++
    else { lost++; print "lost: " $0 > "/dev/stderr" }
    next
  }
  /^RX 31 / { if (found < wanted_count && substr($0, 4) == wanted[found + 1]) found++ }
  END {
    for (i = found + 1; i <= wanted_count; i++) { lost++; print "lost: delivered but never received: " wanted[i] > "/dev/stderr" }
    print queued + 0, delivered + 0, refused + 0, given_up_down + 0, given_up_esc + 0, open + 0, lost + 0
  }
' "$queue_log" "$trace" 2>"$work/lost.txt")

first_rss=${baseline_rss:-}
max_rss=$(awk '{ if ($2 > m) m = $2 } END { print m + 0 }' "$rss_log" 2>/dev/null)

echo
echo "soak report: $elapsed_s s, fault rate $rate, seed $seed"
awk -v rx="$rx" -v tx="$tx" -v s="$elapsed_s" -v r="$rounds" 'BEGIN {
  printf "  exchanges     %d frames received by the unit, %d replies sent (%.2f a second); %d key-script rounds\n", rx, tx, rx / (s > 0 ? s : 1), r }'
echo "  injected      $(sed -n 's/^weighunit-sim faults: //p' "$work/sim.err")"
echo "  counted       line=$c_line time=$c_time chck=$c_chck stat=$c_stat min1=$c_min1 full=$c_full"
if [ -n "$have_counters" ]; then
  counted=$((c_line + c_time + c_chck + c_stat + c_min1 + c_full))
  low=$((l_faults - 2))
  high=$((l_faults + noise_after + other_faults + 6 * trickles + 2))
  resync_limit=$((all_faults + doubles + 6 * trickles + 2))
  echo "  reconciled    counted $counted; certain faults $l_faults, noise $noise_after, on acknowledgements," \
    "requested blocks and queued commands $other_faults, trickled $trickles: expected $low..$high"
  echo "                by kind: time $c_time ~ drop $(injected drop) + garbage $(injected garbage)," \
    "min1 $c_min1 ~ short $(injected short), chck $c_chck ~ corrupt $(injected corrupt) + noise"
  echo "                resynchronisations $resyncs for $all_faults faults, $doubles commands failed twice" \
    "(at most $resync_limit)"
  [ "$counted" -ge "$low" ] && [ "$counted" -le "$high" ] ||
    fail "the counts do not reconcile: the console counted $counted, expected $low..$high"
  [ "$resyncs" -le "$resync_limit" ] ||
    fail "the console resynchronised $resyncs times for $all_faults faults: it fell out of step with the unit"
fi
echo "  commands      queued $queued, delivered $delivered, refused with the link down $refused," \
  "given up after the link stayed down $given_up_down, given up with Esc $given_up_esc," \
  "in flight at the stop $in_flight, lost $lost"
[ "$lost" = 0 ] || fail "$lost command(s) lost while the link was up (see $work/lost.txt)"
echo "  memory        VmRSS ${baseline_at:-at the start} ${first_rss:-?} kB, at the end ${end_rss:-?} kB, highest $max_rss kB"
if [ -n "$cpu_s" ]; then
  awk -v c="$cpu_s" -v s="$elapsed_s" 'BEGIN { printf "  cpu           %.1f s of %d s (%.1f %%)\n", c, s, 100 * c / (s > 0 ? s : 1) }'
fi
if [ -n "$first_rss" ] && [ -n "$end_rss" ]; then
  awk -v a="$first_rss" -v b="$end_rss" 'BEGIN { limit = a * 0.25; if (limit < 8192) limit = 8192; exit !(b - a > limit) }' &&
    fail "memory grew from $first_rss kB to $end_rss kB"
fi

if [ ${#failures[@]} -eq 0 ]; then
  echo "soak: PASS"
  [ "${SOAK_KEEP:-}" = 1 ] || rm -rf "$work"
  exit 0
fi
for failure in "${failures[@]}"; do echo "soak: FAIL: $failure"; done
echo "soak: the run is kept in $work"
exit 1
