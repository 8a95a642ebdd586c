#!/bin/bash
# Installs what is missing, builds the Windows program and starts the mascot under Wine.
# With $DISPLAY set it appears there; without one it runs on a private virtual screen
# and a screenshot is taken a few seconds after start. Ctrl-C ends it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh run
cmake --preset windows
cmake --build --preset windows --target flonkie
exe=$root/build/windows/flonkie.exe

export WINEPREFIX=${FLONKIE_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/flonkie/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
wine_pid=""
state=""
cleanup() {
  trap - EXIT INT TERM
  if [[ -n $wine_pid ]]; then kill "$wine_pid" 2>/dev/null || true; fi
  # Ends every Windows process of this prefix, and its wineserver.
  wineserver -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [[ -n $state ]]; then rm -rf "$state"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

boot_prefix() {
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "run: creating the Wine prefix $WINEPREFIX (first start only)"
    wineboot -i >/dev/null 2>&1
  fi
}
mkdir -p "$WINEPREFIX"

if [[ -n ${DISPLAY:-} ]]; then
  boot_prefix
  echo "run: starting Flonkie on $DISPLAY (Ctrl-C or its menu's Exit ends it)"
  wine "$exe" &
  wine_pid=$!
  wait "$wine_pid" || true
  wine_pid=""
  exit 0
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/flonkie-run.XXXXXX")
# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$state/display" \
  </dev/null >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $state/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s $state/display ]]; then
  echo "run: Xvfb did not start:" >&2
  cat "$state/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(head -n1 "$state/display")
echo "run: virtual screen $DISPLAY (1280x800)"

wineserver -p
boot_prefix
wine "$exe" </dev/null >"$state/wine.log" 2>&1 &
wine_pid=$!

shot=${FLONKIE_SCREENSHOT:-$root/build/screenshots/flonkie-$(date +%Y%m%d-%H%M%S).png}
mkdir -p "$(dirname "$shot")"
sleep 5
if ! kill -0 "$wine_pid" 2>/dev/null; then
  echo "run: flonkie.exe ended early:" >&2
  cat "$state/wine.log" >&2
  exit 1
fi
import -display "$DISPLAY" -window root "$shot"
echo "run: screenshot: $shot"
echo "run: Flonkie is running on the virtual screen; Ctrl-C ends it"
wait "$wine_pid" || true
wine_pid=""
