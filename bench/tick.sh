#!/bin/bash
# Instructions per tick of the real Linux program at rest on a private Xvfb, counted by
# callgrind: one profile part per tick (cut where the mascot's tick handler starts), so
# each part holds all the process did from one tick to the next.
#   bench/tick.sh [SECONDS]   default 30; needs build/linux/flonkie and valgrind
# Prints instructions per tick for the whole process and for the program's own
# functions (those defined in its own libraries, not the toolkit's or the system's),
# the median and the worst tick, and one "result" line per figure. The first ticks
# (start-up, first paint) are reported apart.
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-30}
warmup=10
native=$(realpath "$bench_root/build/linux/flonkie")
build=$bench_root/build/linux
command -v valgrind >/dev/null || { echo "tick.sh: needs valgrind" >&2; exit 1; }
[[ -x $native ]] || { echo "tick.sh: $native missing: cmake --workflow --preset linux" >&2; exit 1; }

work=$bench_out/tick
rm -rf "$work" && mkdir -p "$work/runtime/config" && chmod 700 "$work/runtime"
vg=
cleanup() {
  if [[ -n $vg ]]; then kill "$vg" 2>/dev/null || true; fi
  stop_display tick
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

start_display tick
unset WAYLAND_DISPLAY SESSION_MANAGER
# Bound at start so no tick pays for a first call through the linker.
LD_BIND_NOW=1 XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/runtime/config \
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  --dump-before='TF_Flonkie::TimeProc*' "$native" 2>"$work/valgrind.log" &
vg=$!
wanted=$((warmup + seconds * 10 + 1))
parts() { find "$work" -name 'callgrind.out.*' | wc -l; }
# shellcheck disable=SC2016  # evaluated at each try
wait_for $((seconds * 3 + 120)) eval '(( $(parts) >= '"$wanted"' ))' || {
  echo "tick.sh: only $(parts) ticks came in time; see $work/valgrind.log" >&2
  exit 1
}
kill "$vg"
wait "$vg" 2>/dev/null || true
vg=

python3 "$bench_root/bench/callgrind_ticks.py" "$work/callgrind.out" "$work/own-symbols" \
  "$native" >"$work/ticks"
# Part N holds what ran from tick N-1 to tick N; part 1 is the start-up.
awk -v w="$warmup" '$1 <= w {s += $2} END {printf "  start-up and first %d ticks: %d instructions\n", w - 1, s}' "$work/ticks"
awk -v w="$warmup" '$1 > w' "$work/ticks" >"$work/steady"
echo "$(wc -l <"$work/steady") ticks at rest (parts $((warmup + 1)) on), instructions per tick:"
mean() { awk -v c="$1" '{s += $c} END {printf "%.0f", s / NR}' "$work/steady"; }
column() { awk -v c="$1" '{print $c}' "$work/steady"; }
# shellcheck disable=SC2046
{
  report tick.whole_process.mean instr "2400" $(mean 2)
  report tick.whole_process.per_tick instr "" $(column 2)
  report tick.own_code.mean instr "" $(mean 3)
  report tick.own_code.per_tick instr "" $(column 3)
  report tick.ticks_above_3000 ticks "0" "$(awk '$2 > 3000' "$work/steady" | wc -l)"
}
echo "  (per_tick: the cheapest, the median and the worst tick)"
print_results
