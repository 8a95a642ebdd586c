#!/bin/bash
# Installs what is missing, builds everything and runs every test:
# the host tests, the fuzzers, the Windows build and its tests under Wine, then the
# native Linux build and its tests.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

steps=(deps host fuzz windows linux)
declare -A result=() took=()
current=""
step_start=$SECONDS

# The Windows tests bring up Xvfb and a wineserver and stop them themselves; this makes
# sure of it when a run is cut short or fails half-way.
stop_wine() {
  local state=build/windows/wine/state
  if [[ -f $state ]]; then
    bash tests/win32/wine-env.sh stop "$state" || true
  fi
  if [[ -d build/windows/wineprefix ]] && command -v wineserver >/dev/null; then
    WINEPREFIX=$root/build/windows/wineprefix wineserver -k 2>/dev/null || true
  fi
  # The package tests and the contract suite keep a Wine prefix and a display of their own.
  for state in build/windows/wine-package/state build/windows/tests/contract/wine/state; do
    if [[ -f $state ]]; then bash tests/win32/wine-env.sh stop "$state" || true; fi
  done
  local display
  for display in build/linux/tests/packaging/deb/display/state build/linux/tests/x11/display-*/state \
    build/linux/tests/x11/desktop-*/state; do
    if [[ -f $display ]]; then bash tests/common/xvfb-env.sh stop "$display" || true; fi
  done
  # The desktop checks: a window manager, a display and for Wine a wineserver each.
  for display in build/windows/tests/win32/desktop-*/state; do
    if [[ -f $display ]]; then bash tests/win32/wine-desktop.sh stop "$display" || true; fi
  done
}

summary() {
  local rc=$?
  trap - EXIT INT TERM
  if [[ -n $current && -z ${result[$current]:-} ]]; then
    result[$current]=FAILED
    took[$current]="$((SECONDS - step_start)) s"
  fi
  stop_wine
  echo
  echo "==================== test summary ===================="
  local step
  for step in "${steps[@]}"; do
    printf '  %-8s %-8s %s\n' "$step" "${result[$step]:-not run}" "${took[$step]:-}"
  done
  if ((rc == 0)); then
    echo "All steps passed."
  else
    echo "FAILED at step '$current' (exit $rc)."
  fi
  exit "$rc"
}
trap summary EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_step() {
  local name=$1
  shift
  current=$name
  echo
  echo "==================== $name: $* ===================="
  step_start=$SECONDS
  "$@"
  took[$name]="$((SECONDS - step_start)) s"
  result[$name]=passed
}

run_step deps bash scripts/install-deps.sh test
run_step host cmake --workflow --preset host
# The two fuzzers run side by side with the rest of the suite.
run_step fuzz env CTEST_PARALLEL_LEVEL="$(nproc)" cmake --workflow --preset fuzz
run_step windows cmake --workflow --preset windows
run_step linux cmake --workflow --preset linux
current=""
