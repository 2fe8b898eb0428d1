#!/usr/bin/env bash
# Starts the simulator, lets it idle for 10 seconds after start-up and prints
# the CPU it used meanwhile, in percent of one core; then stops it.
# Usage: bench/idle_cpu.sh [path/to/orvobar-sim]  (default: build/default's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${1:-$root/build/default/orvobar-sim}
idle_seconds=10

[ -x "$sim" ] || { echo "idle_cpu: no simulator at $sim (build it first)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -INT "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --data "$work/data" >"$work/log" 2>&1 &
pid=$!

# Start-up first, bounded.
for _ in $(seq 100); do
  grep -q "Startup complete" "$work/log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
  sleep 0.1
done
grep -q "Startup complete" "$work/log" || { echo "idle_cpu: no start-up in 10 s" >&2; exit 1; }

# utime and stime: fields 14 and 15 of /proc/PID/stat, counted after the
# command name, which may hold blanks.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$idle_seconds"
after=$(cpu_ticks)

awk -v used=$((after - before)) -v hz="$ticks_per_second" -v seconds="$idle_seconds" 'BEGIN {
  printf "orvobar-sim idle CPU: %.2f%% of one core over %d s\n", 100 * used / hz / seconds, seconds
}'
