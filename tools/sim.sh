#!/usr/bin/env bash
# Sets up the machine, builds the simulator, the coprocessor's program and
# the control client, and starts the simulator. Arguments go to the simulator
# (see --help).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/tools/setup.sh" >&2
cmake --preset default >/dev/null
cmake --build --preset default --target orvobar-sim orvobar-coproc orvobar-ctl >&2
exec "$root/build/default/orvobar-sim" "$@"
