#!/bin/bash
# What the drifting mascot costs under a compositing manager, side by side with another
# build: each on its own Xvfb with the manager, measured over the same seconds, the
# program's CPU, the X server's and the manager's (every process of its group).
#   bench/compositor.sh OTHER_EXE [SECONDS] [RUNS]   default 30 s, 3 runs; compares
#                                                    build/linux/flonkie with OTHER_EXE
# Environment: BENCH_LINUX_EXE for another build than build/linux/flonkie, BENCH_WM for
# another manager than mutter (any name tests/common/xvfb-env.sh takes).
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

other=${1:?usage: bench/compositor.sh OTHER_EXE [SECONDS] [RUNS]}
seconds=${2:-30}
runs=${3:-3}
settle=3
this=${BENCH_LINUX_EXE:-$bench_root/build/linux/flonkie}
wm=${BENCH_WM:-mutter}
for exe in "$this" "$other"; do
  [[ -x $exe ]] || { echo "compositor.sh: $exe missing" >&2; exit 1; }
done

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in this other; do
    bash "$bench_root/tests/common/xvfb-env.sh" stop "$bench_out/displays/cm-$p" || true
  done
}
trap cleanup EXIT

declare -A values
record() { values[$1]+=" $2"; }
ms() { awk -v n="$1" 'BEGIN {printf "%.1f", n / 1e6}'; }

# The processes of a side's display: server, manager (each group it started), program.
declare -A server manager program
start_side() {
  local side=$1 exe=$2 state=$bench_out/displays/cm-$1
  bash "$bench_root/tests/common/xvfb-env.sh" start "$state" "$wm" >/dev/null
  local XVFB_PID="" DISPLAY="" WM_PIDS=()
  # shellcheck disable=SC1090
  source "$state"
  server[$side]=$XVFB_PID
  local group members=""
  for group in "${WM_PIDS[@]}"; do members+=" $(pgrep -g "$group" | tr '\n' ' ')"; done
  manager[$side]=$members
  local home=$bench_out/cm-home-$side
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  DISPLAY=$DISPLAY HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config \
    "$exe" >/dev/null 2>&1 &
  program[$side]=$!
  pids+=($!)
}

for ((run = 1; run <= runs; ++run)); do
  start_side this "$this"
  start_side other "$other"
  sleep "$settle"
  declare -A start=()
  for side in this other; do
    # shellcheck disable=SC2086
    start[$side.program]=$(cpu_ns ${program[$side]})
    start[$side.server]=$(cpu_ns ${server[$side]})
    # shellcheck disable=SC2086
    start[$side.manager]=$(cpu_ns ${manager[$side]})
  done
  sleep "$seconds"
  for side in this other; do
    # shellcheck disable=SC2086
    record "$side.program" "$(ms $(($(cpu_ns ${program[$side]}) - ${start[$side.program]})))"
    record "$side.server" "$(ms $(($(cpu_ns ${server[$side]}) - ${start[$side.server]})))"
    # shellcheck disable=SC2086
    record "$side.manager" "$(ms $(($(cpu_ns ${manager[$side]}) - ${start[$side.manager]})))"
  done
  cleanup
  pids=()
done

echo "CPU in ms over $seconds s under $wm, min / median / max of $runs runs"
echo "  this: $this"
echo "  other: $other"
for figure in program server manager; do
  for side in this other; do
    # shellcheck disable=SC2086
    report "$side $figure CPU" ms "" ${values[$side.$figure]}
  done
done
print_results
