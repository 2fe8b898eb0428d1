# Shell helpers of the simulator CPU scripts: start orvobar-sim on a fresh
# data folder, drive it with orvobar-ctl, and measure the CPU it uses.
# Source it after setting `sim` (the simulator's path); it sets `work`,
# `pid` and `ctl`, and stops the simulator when the script exits.

[ -x "$sim" ] || { echo "$(basename "$0"): no simulator at $sim (build it first)" >&2; exit 1; }
ctl="$(dirname "$sim")/orvobar-ctl"

work=$(mktemp -d)
pid=""
sim_cpu_cleanup() {
  [ -n "$pid" ] && kill -INT "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap sim_cpu_cleanup EXIT

# Starts the simulator and waits (at most 10 s) until `text` is in its log.
sim_start() {
  local text=$1
  "$sim" --data "$work/data" >"$work/log" 2>&1 &
  pid=$!
  sim_await "$text"
}

# Waits (at most 10 s) until `text` is in the log.
sim_await() {
  local text=$1
  for _ in $(seq 100); do
    grep -q "$text" "$work/log" && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
    sleep 0.1
  done
  echo "$(basename "$0"): no \"$text\" in 10 s" >&2
  exit 1
}

sim_ctl() {
  "$ctl" --data "$work/data" "$@" >/dev/null
}

# utime and stime: fields 14 and 15 of /proc/PID/stat, counted after the
# command name, which may hold blanks.
sim_cpu_ticks() {
  local stat
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# Nanoseconds on the CPU (the scheduler's own count, finer than a clock
# tick) of the simulator's threads whose names (as the host kernel sets them
# from the firmware's task names) are among the arguments; with none, of all
# its threads.
sim_thread_ns() {
  local total=0 task name run
  for task in /proc/"$pid"/task/*; do
    name=$(<"$task/comm") || continue
    if [ $# -gt 0 ]; then
      local found=0
      for wanted in "$@"; do [ "$name" = "$wanted" ] && found=1; done
      [ "$found" = 1 ] || continue
    fi
    read -r run _ <"$task/schedstat" || continue
    total=$((total + run))
  done
  echo "$total"
}

# Nanoseconds as percent of one core over `seconds`.
sim_ns_percent() {
  awk -v used="$1" -v s="$2" 'BEGIN { printf "%.3f", 100 * used / 1e9 / s }'
}

# The CPU the simulator uses over `seconds`, in percent of one core.
sim_cpu_percent() {
  local seconds=$1 before after
  before=$(sim_cpu_ticks)
  sleep "$seconds"
  after=$(sim_cpu_ticks)
  awk -v used=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.2f", 100 * used / hz / s }'
}
