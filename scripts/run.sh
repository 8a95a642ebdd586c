#!/bin/bash
# Installs what is missing, builds the mascot and starts it: the native Linux program,
# or with the argument "windows" the Windows program under Wine.
# With $DISPLAY set it appears there; without one it runs on a private virtual screen
# and a screenshot is taken a few seconds after start. Ctrl-C ends it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
target=${1:-linux}
case $target in
  linux | windows) ;;
  *)
    echo "usage: $0 [linux|windows]" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh "run-$target"
# Without the tests, which want packages the run list leaves out; the test script's workflow
# configures them again.
cmake --preset "$target" -DBUILD_TESTING=OFF
cmake --build --preset "$target" --target flonkie

if [[ $target == windows ]]; then
  export WINEPREFIX=${FLONKIE_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/flonkie/wineprefix}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  program=(wine "$root/build/windows/flonkie.exe")
else
  program=("$root/build/linux/flonkie")
fi

xvfb_pid=""
app_pid=""
state=""
cleanup() {
  trap - EXIT INT TERM
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
  # Ends every Windows process of this prefix, and its wineserver.
  if [[ $target == windows ]]; then wineserver -k 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [[ -n $state ]]; then rm -rf "$state"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

prepare() {
  [[ $target == windows ]] || return 0
  wineserver -p
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "run: creating the Wine prefix $WINEPREFIX (first start only)"
    wineboot -i >/dev/null 2>&1
  fi
}

if [[ -n ${DISPLAY:-} ]]; then
  prepare
  echo "run: starting Flonkie on $DISPLAY (Ctrl-C or its menu's Exit ends it)"
  "${program[@]}" &
  app_pid=$!
  wait "$app_pid" || true
  app_pid=""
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
prepare
"${program[@]}" </dev/null >"$state/program.log" 2>&1 &
app_pid=$!
sleep 1
# A desktop colour instead of black, so the character shows as it would on a desktop
# (set while the program is connected: the server forgets it when its last client leaves).
xsetroot -solid '#3a6ea5' 2>/dev/null || true

shot=${FLONKIE_SCREENSHOT:-$root/build/screenshots/flonkie-$(date +%Y%m%d-%H%M%S).png}
mkdir -p "$(dirname "$shot")"
sleep 5
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "run: Flonkie ended early:" >&2
  cat "$state/program.log" >&2
  exit 1
fi
import -display "$DISPLAY" -window root "$shot"
echo "run: screenshot: $shot"
echo "run: Flonkie is running on the virtual screen; Ctrl-C ends it"
wait "$app_pid" || true
app_pid=""
