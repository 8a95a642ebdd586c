#!/bin/bash
# What the drifting mascot costs at rest, side by side with the least a program can do:
# a bare window of the same size and outline, started at a random place and moved every
# 100 ms. Each program runs on its own Xvfb (and under Wine in its own prefix with its own
# wineserver), so the servers' work can be charged to the program that caused it.
#   bench/idle.sh [SECONDS] [RUNS]   default 60 s, 3 runs; needs build/linux/flonkie
#                                    (cmake --workflow --preset linux) and, for the Windows
#                                    half, build/windows/flonkie.exe, Wine and mingw-w64
# Environment: BENCH_HALVES ("linux wine" by default, or either alone), and
# BENCH_LINUX_EXE / BENCH_WINDOWS_EXE to measure other builds (say, an older commit's).
# Prints min / median / max over the runs of each figure, the ratios taken within a run,
# then one "result figure=... min=... median=... max=..." line per figure. The figures
# are what a user could feel: CPU in ms per minute (schedstat run time summed over all
# threads) alone and with the X server's (and wineserver's) share, wakeups per second
# (voluntary sleeps of all threads; a laptop's battery), and memory from smaps_rollup:
# RSS, PSS (depends on what else runs) and Private_Dirty (what the program itself makes).
# Start-up to mapped is bench/startup.sh.
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-60}
runs=${2:-3}
settle=3
native=${BENCH_LINUX_EXE:-$bench_root/build/linux/flonkie}
windows=${BENCH_WINDOWS_EXE:-$bench_root/build/windows/flonkie.exe}
halves=${BENCH_HALVES:-linux wine}
outline=$bench_root/resources/FLONKREGION.rgn
if [[ " $halves " == *" linux "* && ! -x $native ]]; then
  echo "idle.sh: $native missing: cmake --workflow --preset linux" >&2
  exit 1
fi

pids=()
prefixes=()
cleanup() {
  local p
  # Each prefix's wineserver ends its programs; it must still be up to do so.
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in mascot floor; do stop_display "$p"; done
  rm -rf "$bench_out/runtime"
}
trap cleanup EXIT

declare -A values
record() { values[$1]+=" $2"; }

# Awk arithmetic for a figure: ratio A B, ms NS, or plain numbers.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }
# ms per minute from nanoseconds over the measured seconds; per second from a count.
per_minute() { awk -v n="$1" -v s="$seconds" 'BEGIN {printf "%.1f", n / 1e6 * 60 / s}'; }
per_second() { awk -v n="$1" -v s="$seconds" 'BEGIN {printf "%.2f", n / s}'; }

# Measures one side for SECONDS: CPU of each named group of processes, then memory.
#   measure SIDE GROUP=PIDS...   e.g. measure mascot process="1 2" server="3"
# Records SIDE.cpu.GROUP (ns) and SIDE.mem.FIELD.GROUP (kB) in sampled.
declare -A sampled
measure_start() {
  local side=$1 group
  shift
  for group in "$@"; do
    # shellcheck disable=SC2086
    sampled[$side.start.${group%%=*}]=$(cpu_ns ${group#*=})
    # shellcheck disable=SC2086
    sampled[$side.sleeps.${group%%=*}]=$(sleeps ${group#*=})
  done
}
measure_end() {
  local side=$1 group name field
  shift
  for group in "$@"; do
    name=${group%%=*}
    # shellcheck disable=SC2086
    sampled[$side.cpu.$name]=$(($(cpu_ns ${group#*=}) - sampled[$side.start.$name]))
    # shellcheck disable=SC2086
    sampled[$side.wakeups.$name]=$(($(sleeps ${group#*=}) - sampled[$side.sleeps.$name]))
    for field in Private_Dirty Pss Rss; do
      # shellcheck disable=SC2086
      sampled[$side.mem.$field.$name]=$(smaps_kb "$field" ${group#*=})
    done
  done
}

# Records the CPU figures of one run: each combination of groups, mascot against floor.
record_cpu() {
  local half=$1 label groups a b g
  shift
  for label in "$@"; do
    groups=${label#*=}
    a=0 b=0
    for g in ${groups//+/ }; do
      a=$((a + ${sampled[mascot.cpu.$g]}))
      b=$((b + ${sampled[floor.cpu.$g]}))
    done
    record "$half.cpu.${label%%=*}.mascot_ms_per_min" "$(per_minute "$a")"
    record "$half.cpu.${label%%=*}.floor_ms_per_min" "$(per_minute "$b")"
    record "$half.cpu.${label%%=*}.ratio" "$(ratio "$a" "$b")"
  done
}

# Wakeups per second of the program's own process, mascot and floor, and the difference.
record_wakeups() {
  local half=$1 a=${sampled[mascot.wakeups.process]} b=${sampled[floor.wakeups.process]}
  record "$half.wakeups.mascot_per_s" "$(per_second "$a")"
  record "$half.wakeups.floor_per_s" "$(per_second "$b")"
  record "$half.wakeups.extra_per_s" "$(per_second $((a - b)))"
}

record_mem() {
  local half=$1 field=$2 group=$3 a b
  a=${sampled[mascot.mem.$field.$group]}
  b=${sampled[floor.mem.$field.$group]}
  record "$half.mem.${field,,}.$group.mascot_kb" "$a"
  record "$half.mem.${field,,}.$group.floor_kb" "$b"
  record "$half.mem.${field,,}.$group.ratio" "$(ratio "$a" "$b")"
}

linux_run() {
  local rt=$bench_out/runtime
  rm -rf "$rt" && mkdir -p "$rt/mascot/config" && chmod 700 "$rt/mascot"
  start_display mascot
  local mx=$XVFB_PID md=$DISPLAY
  start_display floor
  local fx=$XVFB_PID fd=$DISPLAY
  DISPLAY=$md XDG_RUNTIME_DIR=$rt/mascot XDG_CONFIG_HOME=$rt/mascot/config "$native" &
  local m=$!
  DISPLAY=$fd "$bench_out/floor_xlib" "$outline" &
  local f=$!
  pids+=("$m" "$f")
  sleep "$settle"
  measure_start mascot process="$m" server="$mx"
  measure_start floor process="$f" server="$fx"
  sleep "$seconds"
  measure_end mascot process="$m" server="$mx"
  measure_end floor process="$f" server="$fx"
  kill "$m" "$f"
  wait "$m" "$f" 2>/dev/null || true
  stop_display mascot
  stop_display floor
  record_cpu linux process=process with_x_server=process+server
  record_wakeups linux
  for field in Private_Dirty Pss Rss; do record_mem linux "$field" process; done
}

# Processes of a Wine prefix: every one started with it in its environment.
prefix_pids() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$1" && echo "${p#/proc/}"
  done
  return 0
}

# The process Wine runs for a program of ours: named after it, in the prefix. The kernel
# keeps only the first 15 characters of a process's name.
wine_pid() {
  local pid
  for pid in $(pgrep -x "${2:0:15}"); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$1" && echo "$pid"
  done
  return 0
}

new_prefix() {
  local prefix=$1
  [[ -f $prefix/system.reg ]] && return
  echo "  (making Wine prefix $prefix)"
  WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
  # No window manager runs here; managed windows would wait for one.
  WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
}

# Starts a program on its own display, prefix and wineserver; sets started_* in the caller.
wine_start() {
  local side=$1 program=$2
  shift 2
  local prefix=$bench_out/wine-$side
  prefixes+=("$prefix")
  new_prefix "$prefix"
  start_display "$side"
  started_xvfb=$XVFB_PID
  # One wineserver of our own, in the foreground so its process is ours to measure.
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w
  WINEPREFIX=$prefix wineserver -f -p &
  started_server=$!
  pids+=("$started_server")
  WINEPREFIX=$prefix wine "$program" "$@" >/dev/null 2>&1 &
  pids+=($!)
  local name
  name=$(basename "$program")
  # shellcheck disable=SC2016  # evaluated at each try
  wait_for 60 eval '[[ -n $(wine_pid "$prefix" "$name") ]]' || {
    echo "idle.sh: $name did not start under Wine" >&2
    return 1
  }
  started_pid=$(wine_pid "$prefix" "$name")
  started_prefix=$prefix
}

wine_run() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local m mx ms mp f fx fs fp
  wine_start mascot "$windows"
  m=$started_pid mx=$started_xvfb ms=$started_server mp=$started_prefix
  wine_start floor "$bench_out/floor_win32.exe" "Z:$outline"
  f=$started_pid fx=$started_xvfb fs=$started_server fp=$started_prefix
  sleep "$settle"
  local mall fall
  mall=$(prefix_pids "$mp" | tr '\n' ' ')
  fall=$(prefix_pids "$fp" | tr '\n' ' ')
  measure_start mascot process="$m" wineserver="$ms" x="$mx" prefix="$mall"
  measure_start floor process="$f" wineserver="$fs" x="$fx" prefix="$fall"
  sleep "$seconds"
  measure_end mascot process="$m" wineserver="$ms" x="$mx" prefix="$mall"
  measure_end floor process="$f" wineserver="$fs" x="$fx" prefix="$fall"
  WINEPREFIX=$mp wineserver -k || true
  WINEPREFIX=$fp wineserver -k || true
  stop_display mascot
  stop_display floor
  record_cpu wine process=process with_wineserver=process+wineserver \
    with_servers=process+wineserver+x whole_prefix=prefix+x
  record_wakeups wine
  for field in Private_Dirty Pss Rss; do record_mem wine "$field" process; done
  record_mem wine Pss prefix
}

cc -O2 $(floor_flags) -o "$bench_out/floor_xlib" "$bench_root/bench/floor_xlib.c" -lX11 -lXext
wine_ok=
if [[ " $halves " == *" wine "* && -f $windows ]] && command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc >/dev/null
then
  x86_64-w64-mingw32-gcc -O2 $(floor_flags) -mwindows -Wl,--file-alignment,4096 -o "$bench_out/floor_win32.exe" \
    "$bench_root/bench/floor_win32.c"
  wine_ok=1
fi
# A freshly linked binary's pages count as private and dirty until they reach the disk.
sync
unset WAYLAND_DISPLAY SESSION_MANAGER

for ((run = 1; run <= runs; ++run)); do
  if [[ " $halves " == *" linux "* ]]; then
    echo "run $run of $runs: Linux, X11 backend against floor_xlib ($seconds s)"
    linux_run
  fi
  if [[ -n $wine_ok ]]; then
    echo "run $run of $runs: Windows build under Wine against floor_win32.exe ($seconds s)"
    wine_run
  fi
done
[[ -n $wine_ok || " $halves " != *" wine "* ]] ||
  echo "Windows build under Wine: skipped (needs build/windows/flonkie.exe, wine, mingw-w64)"

# What each figure aims at, where there is an aim.
declare -A aims=(
  [linux.cpu.with_x_server.ratio]=1.2 [linux.wakeups.extra_per_s]=1
  [linux.mem.rss.process.mascot_kb]=12288 [linux.mem.private_dirty.process.mascot_kb]=2048
  [wine.cpu.with_servers.ratio]=1.15 [wine.mem.rss.process.ratio]=1.15
)
echo
echo "min / median / max over $runs runs; ratios are mascot / floor within one run"
for figure in $(printf '%s\n' "${!values[@]}" | sort); do
  unit=${figure##*_}
  [[ $figure == *_per_min ]] && unit=ms/min
  [[ $figure == *_per_s ]] && unit=/s
  [[ $figure == *.ratio ]] && unit=x
  # shellcheck disable=SC2086
  report "$figure" "$unit" "${aims[$figure]:-}" ${values[$figure]}
done
print_results
