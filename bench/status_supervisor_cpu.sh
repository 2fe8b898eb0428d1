#!/usr/bin/env bash
# The CPU of the status bar's and the supervisor's threads, in percent of one
# core, against the whole simulator's over the same time (the baseline), in
# two phases of 20 seconds: idle on a still screen (the switch on Off), and
# a busy world where the battery's level changes every half second (the
# charger model) so that the bar redraws its charge each second. The goal:
# both threads together under 1 % of one core. Their drawing happens in the
# GUI thread, which the whole simulator's figure includes.
# Usage: bench/status_supervisor_cpu.sh [path/to/orvobar-sim]  (default: build/default's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${1:-$root/build/default/orvobar-sim}
seconds=20
threads=(StatusBarSrv Supervisor)
source "$root/bench/support/sim_cpu.sh"

# Both figures over one phase of `seconds` while `busy` (a function) runs.
measure() {
  local busy=$1 threads_before whole_before
  threads_before=$(sim_thread_ns "${threads[@]}")
  whole_before=$(sim_thread_ns)
  "$busy"
  echo "$(($(sim_thread_ns "${threads[@]}") - threads_before)) $(($(sim_thread_ns) - whole_before))"
}

idle() { sleep "$seconds"; }

battery_changing() {
  local level=60 end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    sim_ctl battery level "$level"
    level=$((level == 60 ? 70 : 60))
    sleep 0.5
  done
}

sim_start "Starting Orvo"
sim_ctl switch off
sim_await "Starting Software Power Off"
sleep 2
read -r idle_threads idle_whole < <(measure idle)
read -r busy_threads busy_whole < <(measure battery_changing)

report() {
  local name=$1 threads_ns=$2 whole_ns=$3 t w
  t=$(sim_ns_percent "$threads_ns" "$seconds")
  w=$(sim_ns_percent "$whole_ns" "$seconds")
  awk -v n="$name" -v t="$t" -v w="$w" -v tn="$threads_ns" -v wn="$whole_ns" 'BEGIN {
    printf "%-26s status bar + supervisor %6.3f%% of one core (%.3f of the 1%% goal); whole simulator %6.3f%%", n, t, t / 1, w
    if(wn > 0) printf "; their share %.3f", tn / wn
    printf "\n"
  }'
}
report "idle (Off, still screen):" "$idle_threads" "$idle_whole"
report "battery changing:" "$busy_threads" "$busy_whole"
