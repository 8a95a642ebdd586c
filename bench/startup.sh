#!/bin/bash
# Start-up time: from exec to the first window mapped and shaped, for the Linux program
# and the bare Xlib floor, taken in turns on one private Xvfb.
#   bench/startup.sh [RUNS]   default 7; needs build/linux/flonkie
# Environment: BENCH_LINUX_EXE to time another build (say, an older commit's).
# Prints min / median / max of each, the ratio of the medians, and "result" lines.
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

runs=${1:-7}
native=${BENCH_LINUX_EXE:-$bench_root/build/linux/flonkie}
[[ -x $native ]] || { echo "startup.sh: $native missing: cmake --workflow --preset linux" >&2; exit 1; }
work=$bench_out/startup
rm -rf "$work" && mkdir -p "$work/runtime/config" && chmod 700 "$work/runtime"
trap 'stop_display startup' EXIT

cc -O2 $(floor_flags) -o "$bench_out/floor_xlib" "$bench_root/bench/floor_xlib.c" -lX11 -lXext
cc -O2 -o "$bench_out/startup_probe" "$bench_root/bench/startup_probe.c" -lX11 -lXext
start_display startup
unset WAYLAND_DISPLAY SESSION_MANAGER
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/runtime/config

mascot=() floor=()
for ((i = 0; i < runs; ++i)); do
  mascot+=("$("$bench_out/startup_probe" "$native")")
  floor+=("$("$bench_out/startup_probe" "$bench_out/floor_xlib" "$bench_root/resources/FLONKREGION.rgn")")
done
echo "exec to mapped and shaped, min / median / max of $runs:"
report startup.linux.mascot_ms ms 100 "${mascot[@]}"
report startup.linux.floor_ms ms "" "${floor[@]}"
read -r _ m _ < <(min_median_max "${mascot[@]}")
read -r _ f _ < <(min_median_max "${floor[@]}")
report startup.linux.median_ratio x 4 "$(awk -v a="$m" -v b="$f" 'BEGIN {printf "%.2f", a / b}')"
print_results
