#!/usr/bin/env bash
# Builds and runs the benchmarks of the plain build; each prints its ratios
# against its baseline at the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target benchmarks
"$root/build/default/bench/orvo_bench" --benchmark_min_time=0.5 "$@"
