#!/bin/bash
# A private X display and Wine prefix for the Windows tests.
#   wine-env.sh start STATE PREFIX   starts Xvfb and a persistent wineserver, boots a fresh
#                                    prefix and writes the settings to STATE
#   wine-env.sh stop STATE           stops both and removes STATE
set -euo pipefail

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

start() {
  local state=$1 prefix=$2
  local dir
  dir=$(dirname "$state")
  mkdir -p "$dir"
  [[ -f $state ]] && stop "$state"

  # Xvfb picks a free display itself and writes its number to the descriptor.
  local fdfile=$dir/xvfb.display
  : >"$fdfile"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  local xvfb=$!
  local display=""
  for _ in $(seq 200); do
    display=$(head -n1 "$fdfile")
    [[ -n $display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z $display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  {
    echo "XVFB_PID=$xvfb"
    echo "DISPLAY=:$display"
    echo "WINEPREFIX=$prefix"
  } >"$state"

  export DISPLAY=:$display WINEPREFIX=$prefix
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # Kept up between the tests, so each Wine start is cheap.
  wineserver -p </dev/null >>"$dir/wineserver.log" 2>&1
  wineboot -i </dev/null >"$dir/wineboot.log" 2>&1
  # No window manager runs on this display; managed windows would wait for one in vain.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null \
    >>"$dir/wineboot.log" 2>&1
  echo "Wine prefix $prefix on display :$display"
}

stop() {
  local state=$1
  [[ -f $state ]] || return 0
  local XVFB_PID DISPLAY WINEPREFIX
  # shellcheck disable=SC1090
  source "$state"
  export WINEPREFIX DISPLAY
  wineserver -k 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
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
