#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: the plain host build and
# the address+undefined and thread sanitizer builds. Pass preset names to run
# only those (default, asan, tsan).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/tools/setup.sh"

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan)

for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
