#!/bin/bash
# Instructions per tick of the real Linux program at rest on a private Xvfb, counted by
# callgrind: one profile part per tick (cut where the mascot's tick handler starts), so
# each part holds all the process did from one tick to the next.
#   bench/tick.sh [SECONDS]   default 30; needs build/linux/flonkie, valgrind and xdotool
# Prints instructions per tick for the whole process and for the program's own
# functions (those defined in its own libraries, not the toolkit's or the system's),
# the median and the worst tick, and one "result" line per figure. The first ticks
# (start-up, first paint) are reported apart. Beside them, the distinct lines and pages of
# code a tick runs, for the mascot and for bench/floor_xlib.c cut at its move: after
# 100 ms asleep none of it is cached, and each line fetched afresh costs far more CPU
# time than the instructions on it. A diagnostic, with no aims: a tick's cost to a user is
# its wakeup and system calls, which bench/idle.sh measures, not its instructions.
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-30}
warmup=10
native=$(realpath "$bench_root/build/linux/flonkie")
build=$bench_root/build/linux
command -v valgrind >/dev/null || { echo "tick.sh: needs valgrind" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "tick.sh: needs xdotool (bash scripts/install-deps.sh test)" >&2; exit 1; }
[[ -x $native ]] || { echo "tick.sh: $native missing: cmake --workflow --preset linux" >&2; exit 1; }

work=$bench_out/tick
rm -rf "$work" && mkdir -p "$work/runtime/config" && chmod 700 "$work/runtime"
vg=
cleanup() {
  local p
  for p in $vg; do kill "$p" 2>/dev/null || true; done
  stop_display tick
  stop_display tick-floor
}
trap cleanup EXIT

# The program's own functions: everything its own libraries and entry point define.
{
  find "$build" -name 'libflonkie_*.a' -not -path '*/_deps/*'
  find "$build/platform" -name 'main.cpp.o'
} | while read -r object; do
  nm -C --defined-only "$object" 2>/dev/null |
    awk '$2 ~ /^[TtWw]$/ {sub(/^[0-9a-f]+ [A-Za-z] /, ""); print}'
done | sort -u >"$work/own-symbols"

floor=$bench_out/floor_xlib
cc -O2 $(floor_flags) -o "$floor" "$bench_root/bench/floor_xlib.c" -lX11 -lXext
unset WAYLAND_DISPLAY SESSION_MANAGER
# Each on its own display, a profile part per tick; bound at start so that no tick pays
# for a first call through the linker.
profile() {
  local name=$1 cut=$2
  shift 2
  LD_BIND_NOW=1 XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/runtime/config \
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --dump-instr=yes \
    --compress-pos=no --dump-before="$cut" "$@" 2>"$work/$name.log" &
  vg+=" $!"
}
start_display tick
# The pointer waits in a corner: at the screen's centre, where it starts, the drift
# crosses it in some runs, and each crossing's events (the floor asks for none) land in
# a tick of their own.
xdotool mousemove 0 0
profile callgrind 'TF_Flonkie::TimeProc*' "$native"
start_display tick-floor
profile floor XMoveWindow "$floor" "$bench_root/resources/FLONKREGION.rgn"
wanted=$((warmup + seconds * 10 + 1))
parts() { find "$work" -name "$1.out.*" | wc -l; }
for name in callgrind floor; do
  # shellcheck disable=SC2016  # evaluated at each try
  wait_for $((seconds * 3 + 120)) eval '(( $(parts '"$name"') >= '"$wanted"' ))' || {
    echo "tick.sh: only $(parts "$name") ticks came in time; see $work/$name.log" >&2
    exit 1
  }
done
# shellcheck disable=SC2086
kill $vg
wait 2>/dev/null || true
vg=

python3 "$bench_root/bench/callgrind_ticks.py" "$work/callgrind.out" "$work/own-symbols" \
  "$native" >"$work/ticks"
python3 "$bench_root/bench/callgrind_ticks.py" "$work/floor.out" /dev/null "$floor" \
  | awk -v w="$warmup" '$1 > w' >"$work/floor-steady"
# Part N holds what ran from tick N-1 to tick N; part 1 is the start-up.
awk -v w="$warmup" '$1 <= w {s += $2} END {printf "  start-up and first %d ticks: %d instructions\n", w - 1, s}' "$work/ticks"
awk -v w="$warmup" '$1 > w' "$work/ticks" >"$work/steady"
echo "$(wc -l <"$work/steady") ticks at rest (parts $((warmup + 1)) on), instructions per tick:"
mean() { awk -v c="$1" '{s += $c} END {printf "%.0f", s / NR}' "$work/steady"; }
column() { awk -v c="$1" '{print $c}' "${2:-$work/steady}"; }
# shellcheck disable=SC2046
{
  report tick.whole_process.mean instr "" $(mean 2)
  report tick.whole_process.per_tick instr "" $(column 2)
  report tick.own_code.mean instr "" $(mean 3)
  report tick.own_code.per_tick instr "" $(column 3)
  report tick.ticks_above_3000 ticks "" "$(awk '$2 > 3000' "$work/steady" | wc -l)"
  report tick.floor.whole_process.per_tick instr "" $(column 2 "$work/floor-steady")
  report tick.code_lines.per_tick lines "" $(column 4)
  report tick.floor.code_lines.per_tick lines "" $(column 4 "$work/floor-steady")
  report tick.code_pages.per_tick pages "" $(column 5)
  report tick.floor.code_pages.per_tick pages "" $(column 5 "$work/floor-steady")
}
echo "  (per_tick: the cheapest, the median and the worst tick)"
print_results
