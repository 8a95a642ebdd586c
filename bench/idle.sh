#!/bin/bash
# What the drifting mascot costs at rest, side by side with the least a program can do:
# a bare window moved every 100 ms. Prints resident memory (VmRSS) and CPU time (all
# threads' schedstat) over the same stretch of time, and the ratios.
#   bench/idle.sh [SECONDS]    default 60; needs build/linux/flonkie (cmake --workflow
#                              --preset linux) and, for the Windows half,
#                              build/windows/flonkie.exe and Wine
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out=$root/build/bench
native=$root/build/linux/flonkie
windows=$root/build/windows/flonkie.exe
mkdir -p "$out"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  bash "$root/tests/common/xvfb-env.sh" stop "$out/display/state" || true
}
trap cleanup EXIT

# Nanoseconds on a CPU, every thread of the process together.
cpu_ns() {
  local total=0 t run
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" || continue
    total=$((total + run))
  done
  echo "$total"
}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# The process Wine runs for a program of ours: named after it, in our prefix (other
# Wine programs of the same name may be running on the machine).
wine_pid() {
  local pid
  for pid in $(pgrep -x "$1"); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return
    fi
  done
}

# Runs both for the same stretch after a settling second or three, then reports.
compare() {
  local name=$1 pid=$2 floor_name=$3 floor_pid=$4 goal_cpu=$5 goal_rss=$6
  sleep 3
  local a0 b0 a1 b1
  a0=$(cpu_ns "$pid")
  b0=$(cpu_ns "$floor_pid")
  sleep "$seconds"
  a1=$(cpu_ns "$pid")
  b1=$(cpu_ns "$floor_pid")
  local ra rb
  ra=$(rss_kb "$pid")
  rb=$(rss_kb "$floor_pid")
  awk -v n="$name" -v f="$floor_name" -v s="$seconds" -v ca=$((a1 - a0)) -v cb=$((b1 - b0)) \
    -v ra="$ra" -v rb="$rb" -v gc="$goal_cpu" -v gr="$goal_rss" 'BEGIN {
      printf "  %-22s CPU %8.1f ms in %d s   VmRSS %7d kB\n", n, ca / 1e6, s, ra
      printf "  %-22s CPU %8.1f ms in %d s   VmRSS %7d kB\n", f, cb / 1e6, s, rb
      printf "  ratio                  CPU %8.2fx (aim <= %s)   VmRSS %6.2fx (aim <= %s)\n",
             (cb > 0 ? ca / cb : 0), gc, (rb > 0 ? ra / rb : 0), gr
    }'
}

bash "$root/tests/common/xvfb-env.sh" start "$out/display/state" >/dev/null
# shellcheck disable=SC1091
source "$out/display/state"
export DISPLAY
unset WAYLAND_DISPLAY SESSION_MANAGER
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config

echo "Linux, X11 backend ($seconds s, Xvfb $DISPLAY)"
cc -O2 -o "$out/floor_xlib" "$root/bench/floor_xlib.c" -lX11
"$native" &
pids+=($!)
native_pid=$!
"$out/floor_xlib" &
pids+=($!)
compare "build/linux/flonkie" "$native_pid" "floor_xlib" "$!" 1.5 3

if [[ -f $windows ]] && command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc >/dev/null
then
  echo "Windows build under Wine ($seconds s)"
  x86_64-w64-mingw32-gcc -O2 -mwindows -o "$out/floor_win32.exe" "$root/bench/floor_win32.c"
  export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wineboot -i >/dev/null 2>&1
    # No window manager runs here; managed windows would wait for one.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  wineserver -p
  wine "$windows" >/dev/null 2>&1 &
  pids+=($!)
  wine "$out/floor_win32.exe" >/dev/null 2>&1 &
  pids+=($!)
  # Wine runs each program as a process named after it.
  for _ in $(seq 100); do
    exe_pid=$(wine_pid flonkie.exe)
    floor_pid=$(wine_pid floor_win32.exe)
    [[ -n $exe_pid && -n $floor_pid ]] && break
    sleep 0.2
  done
  pids+=("$exe_pid" "$floor_pid")
  compare "build/windows/flonkie.exe" "$exe_pid" "floor_win32.exe" "$floor_pid" 1.1 1.1
  echo "  (the wineserver's share of the work is in neither figure)"
else
  echo "Windows build under Wine: skipped (needs build/windows/flonkie.exe, wine, mingw-w64)"
fi
rm -rf "$runtime"
