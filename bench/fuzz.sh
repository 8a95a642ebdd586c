#!/bin/bash
# A long fuzz run: each fuzz target, optimised and with its sanitizers, searches for
# SECONDS from a copy of its seeds (region blocks, layouts, and layouts loaded into forms),
# all targets side by side. Prints the executions
# (total and per second) of each target and fails on any finding.
#   bench/fuzz.sh [SECONDS]   default 900 (over 15 million executions a target here); builds the fuzz preset first
set -Eeuo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-900}
build=$bench_root/build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target region_fuzz layout_fuzz load_fuzz >/dev/null

work=$bench_out/fuzz
rm -rf "$work"
targets=(region layout load)
fuzzers=()
cleanup() {
  local p
  for p in "${fuzzers[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/findings"
  cp "$bench_root/tests/fuzz/corpus/$t"/* "$work/$t/corpus/"
  dict=()
  words=$t
  [[ $t == load ]] && words=layout  # the loader reads layouts too
  [[ -f $bench_root/tests/fuzz/$words.dict ]] && dict=(-dict="$bench_root/tests/fuzz/$words.dict")
  "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$t/findings/" "${dict[@]}" \
    "$work/$t/corpus" >"$work/$t/log" 2>&1 &
  fuzzers+=($!)
done
echo "fuzzing ${targets[*]} for $seconds s each, side by side (logs in $work)"
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${fuzzers[$i]}" || rc=$?
  if ((rc != 0)) || [[ -n $(ls -A "$work/$t/findings") ]]; then
    echo "  ${t}_fuzz: found a problem (exit $rc); inputs in $work/$t/findings" >&2
    failed=1
  fi
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$work/$t/log")
  rate=$(awk '/stat::average_exec_per_sec:/ {print $2}' "$work/$t/log")
  report "fuzz.${t}.executions" runs "10000000" "${runs:-0}"
  report "fuzz.${t}.executions_per_second" "exec/s" "" "${rate:-0}"
done
fuzzers=()
print_results
exit "$failed"
