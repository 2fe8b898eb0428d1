#!/usr/bin/env bash
# Starts the simulator, lets it idle for 10 seconds after start-up and prints
# the CPU it used meanwhile, in percent of one core; then stops it.
# Usage: bench/idle_cpu.sh [path/to/orvobar-sim]  (default: build/default's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${1:-$root/build/default/orvobar-sim}
idle_seconds=10
source "$root/bench/support/sim_cpu.sh"

sim_start "Startup complete"
printf "orvobar-sim idle CPU: %s%% of one core over %d s\n" "$(sim_cpu_percent "$idle_seconds")" \
  "$idle_seconds"
