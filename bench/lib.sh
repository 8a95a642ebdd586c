#!/bin/bash
# Shared by the scripts in bench/: private displays, per-process CPU and memory, and
# min / median / max reports. Sourced, never run.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_out=$bench_root/build/bench
mkdir -p "$bench_out"

# Nothing here dies silently: a failing command names itself.
trap 'echo "$(basename "$0"): line $LINENO: \"$BASH_COMMAND\" failed (exit $?)" >&2' ERR

# Nanoseconds on a CPU, every thread of every process given, together.
cpu_ns() {
  local total=0 pid t run
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*/schedstat; do
      read -r run _ <"$t" 2>/dev/null || continue
      total=$((total + run))
    done
  done
  echo "$total"
}

# Times every thread of the processes given went to sleep of its own accord, together:
# each is a wakeup once it runs again.
sleeps() {
  local total=0 pid t n
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*/status; do
      n=$(awk '$1 == "voluntary_ctxt_switches:" {print $2}' "$t" 2>/dev/null || true)
      total=$((total + ${n:-0}))
    done
  done
  echo "$total"
}

# A field of /proc/PID/smaps_rollup in kB (Rss, Pss, Private_Dirty), summed over PIDs.
smaps_kb() {
  local field=$1 total=0 pid kb
  shift
  for pid in "$@"; do
    kb=$(awk -v f="$field:" '$1 == f {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# The compile flags that give a floor the mascot's speed range and tick as its build has
# them (tests/common/tunables.cpp prints them), so that a floor moves as the mascot does.
floor_flags() {
  local tool=$bench_root/build/linux/tests/x11/flonkie_tunables
  local written=$bench_root/build/windows/tunables.txt
  local text
  if [[ -x $tool ]]; then
    text=$("$tool")
  elif [[ -f $written ]]; then
    text=$(cat "$written")
  else
    echo "floor_flags: build the linux preset (or test the windows one) first" >&2
    return 1
  fi
  awk '$1 == "speed" { printf "-DFLOOR_MIN_SPEED=%d -DFLOOR_MAX_SPEED=%d ", $2, $3 }
       $1 == "tick" { printf "-DFLOOR_TICK_MS=%d", $2 }' <<<"$text"
}

# Starts a private Xvfb for NAME; exports DISPLAY and sets XVFB_PID in the caller.
start_display() {
  local state=$bench_out/displays/$1
  bash "$bench_root/tests/common/xvfb-env.sh" start "$state" >/dev/null
  # shellcheck disable=SC1090
  source "$state"
  export DISPLAY
}

stop_display() {
  bash "$bench_root/tests/common/xvfb-env.sh" stop "$bench_out/displays/$1" || true
}

# Waits up to SECONDS for a command to succeed.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# "min median max" of the numbers given.
min_median_max() {
  printf '%s\n' "$@" | sort -g | awk '
    function f(x) { return x == int(x) ? sprintf("%d", x) : sprintf("%.6g", x) }
    {v[NR] = $1}
    END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
         print f(v[1]), f(m), f(v[NR])}'
}

# One figure, for people and for scripts:
#   report FIGURE UNIT AIM VALUES...   prints an aligned line and a "result" line
report() {
  local figure=$1 unit=$2 aim=$3
  shift 3
  local min median max
  read -r min median max < <(min_median_max "$@")
  printf '  %-44s %10s / %10s / %10s %-3s %s\n' "$figure" "$min" "$median" "$max" "$unit" \
    "${aim:+(aim $aim)}"
  printf 'result figure=%s unit=%s min=%s median=%s max=%s runs=%d\n' "$figure" "$unit" \
    "$min" "$median" "$max" "$#" >>"$bench_results"
}

# Where report collects the machine-readable lines; printed together at the end.
bench_results=$(mktemp)
print_results() {
  echo
  cat "$bench_results"
  rm -f "$bench_results"
}
