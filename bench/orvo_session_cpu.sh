#!/usr/bin/env bash
# The CPU of the simulator while the owner uses the Orvo timer, in percent of
# one core, each phase over 10 seconds: the baseline (the switch on Off, a
# still screen), a running session (both displays animating: the indicator,
# the progress bar, the timer card's copy of the front) and a paused one.
# Goals: a session under 10 %, a paused one under 2 %; the ratios to the
# goals and to the baseline follow.
# Usage: bench/orvo_session_cpu.sh [path/to/orvobar-sim]  (default: build/default's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${1:-$root/build/default/orvobar-sim}
seconds=10
source "$root/bench/support/sim_cpu.sh"

sim_start "Starting Orvo"
sim_ctl switch off
sim_await "Starting Software Power Off"
sleep 2
baseline=$(sim_cpu_percent "$seconds")

# Back to Orvo; START: the overview, then the countdown.
sim_ctl switch orvo
sleep 2
sim_ctl click ok
sim_await "Started"
sleep 3
session=$(sim_cpu_percent "$seconds")

sim_ctl click start
sim_await "Paused"
sleep 2
paused=$(sim_cpu_percent "$seconds")

awk -v b="$baseline" -v s="$session" -v p="$paused" -v hz="$(getconf CLK_TCK)" -v sec="$seconds" 'BEGIN {
  # One clock tick over the phase: a baseline below it has no ratio.
  floor = 100 / hz / sec
  printf "baseline (Off, still screen): %6.2f%% of one core\n", b
  printf "session running:              %6.2f%%  (%.2f of the 10%% goal", s, s / 10
  if(b >= floor) printf ", %.1fx the baseline", s / b
  printf ")\nsession paused:               %6.2f%%  (%.2f of the 2%% goal", p, p / 2
  if(b >= floor) printf ", %.1fx the baseline", p / b
  printf ")\n"
}'
