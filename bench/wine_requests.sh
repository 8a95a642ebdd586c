#!/bin/bash
# Wineserver requests per tick of the Windows program at rest and of the bare Win32
# floor: each round trip to the wineserver is work for both processes, and unlike CPU
# time the count does not depend on what else the machine is doing. Each program runs
# alone in its prefix, on its own display, with a tracing wineserver.
#   bench/wine_requests.sh [SECONDS]   default 15; needs build/windows/flonkie.exe, Wine
#                                      and mingw-w64; BENCH_WINDOWS_EXE measures another
# Prints the requests per tick of each, the commonest requests, the ratio, and
# "result" lines.
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-15}
windows=${BENCH_WINDOWS_EXE:-$bench_root/build/windows/flonkie.exe}
outline=$bench_root/resources/FLONKREGION.rgn
[[ -f $windows ]] || { echo "wine_requests.sh: $windows missing" >&2; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
x86_64-w64-mingw32-gcc -O2 $(floor_flags) -mwindows -Wl,--file-alignment,4096 -o "$bench_out/floor_win32.exe" "$bench_root/bench/floor_win32.c"

server=
cleanup() {
  if [[ -n $server ]]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  stop_display requests
}
trap cleanup EXIT

# Traces one program for SECONDS; prints "TICKS PER_TICK" and the commonest requests.
trace() {
  local side=$1
  shift
  prefix=$bench_out/wine-$side
  if [[ ! -f $prefix/system.reg ]]; then
    WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
    WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      >/dev/null 2>&1
  fi
  start_display requests
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w
  WINEPREFIX=$prefix wineserver -d1 -f -p 2>"$bench_out/requests-$side.trace" &
  server=$!
  WINEPREFIX=$prefix timeout "$seconds" wine "$@" >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -k || true
  wait "$server" || true
  server=
  stop_display requests
  python3 "$bench_root/bench/wine_requests.py" "$bench_out/requests-$side.trace"
}

{ read -r mt mascot; mascot_top=$(cat); } < <(trace mascot "$windows")
{ read -r ft floor; floor_top=$(cat); } < <(trace floor "$bench_out/floor_win32.exe" "Z:$outline")
echo "wineserver requests per tick, mascot ($mt ticks):"
echo "$mascot_top"
echo "floor ($ft ticks):"
echo "$floor_top"
report wine.requests_per_tick.mascot req "" "$mascot"
report wine.requests_per_tick.floor req "" "$floor"
report wine.requests_per_tick.ratio x "" "$(awk -v a="$mascot" -v b="$floor" 'BEGIN {printf "%.3f", a / b}')"
print_results
