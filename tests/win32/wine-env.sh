#!/bin/bash
# A private X display and Wine prefix for the Windows tests.
#   wine-env.sh start STATE PREFIX   starts Xvfb and a persistent wineserver, boots a fresh
#                                    prefix and writes the settings to STATE
#   wine-env.sh stop STATE           stops both and removes STATE
set -euo pipefail

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

start() {
  local state=$1 prefix=$2
  local dir
  dir=$(dirname "$state")
  mkdir -p "$dir"
  [[ -f $state ]] && stop "$state"

  local display_state=$dir/display.state
  bash "$here/../common/xvfb-env.sh" start "$display_state" >/dev/null
  local DISPLAY=""
  # shellcheck disable=SC1090
  source "$display_state"
  {
    echo "DISPLAY_STATE=$display_state"
    echo "DISPLAY=$DISPLAY"
    echo "WINEPREFIX=$prefix"
  } >"$state"

  export DISPLAY WINEPREFIX=$prefix
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # Kept up between the tests, so each Wine start is cheap.
  wineserver -p </dev/null >>"$dir/wineserver.log" 2>&1
  wineboot -i </dev/null >"$dir/wineboot.log" 2>&1
  # No window manager runs on this display; managed windows would wait for one in vain.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null \
    >>"$dir/wineboot.log" 2>&1
  echo "Wine prefix $prefix on display $DISPLAY"
}

stop() {
  local state=$1
  [[ -f $state ]] || return 0
  local DISPLAY_STATE DISPLAY WINEPREFIX
  # shellcheck disable=SC1090
  source "$state"
  export WINEPREFIX DISPLAY
  wineserver -k 2>/dev/null || true
  bash "$here/../common/xvfb-env.sh" stop "$DISPLAY_STATE"
  rm -f "$state"
}

case ${1:-} in
  start) start "$2" "$3" ;;
  stop) stop "$2" ;;
  *)
    echo "usage: $0 start STATE PREFIX | stop STATE" >&2
    exit 2
    ;;
esac
