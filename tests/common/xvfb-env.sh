#!/bin/bash
# A private X display for the tests, with or without a window manager.
#   xvfb-env.sh start STATE [openbox]   starts Xvfb (and openbox) and writes the settings
#   xvfb-env.sh stop STATE              stops them and removes STATE
set -euo pipefail

start() {
  local state=$1 wm=${2:-}
  local dir
  dir=$(dirname "$state")
  mkdir -p "$dir"
  [[ -f $state ]] && stop "$state"

  # Xvfb picks a free display itself and writes its number to the descriptor.
  local fdfile=$state.display
  : >"$fdfile"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" \
    </dev/null >"$state.xvfb.log" 2>&1 &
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
    cat "$state.xvfb.log" >&2
    return 1
  fi
  {
    echo "XVFB_PID=$xvfb"
    echo "DISPLAY=:$display"
  } >"$state"
  export DISPLAY=:$display

  if [[ $wm == openbox ]]; then
    setsid openbox --sm-disable </dev/null >"$state.wm.log" 2>&1 &
    echo "WM_PID=$!" >>"$state"
    # Managing once it names itself on the root window.
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || {
      echo "openbox did not start:" >&2
      cat "$state.wm.log" >&2
      return 1
    }
  fi
  echo "X display :$display${wm:+ with $wm}"
}

stop() {
  local state=$1
  [[ -f $state ]] || return 0
  local XVFB_PID="" WM_PID="" DISPLAY=""
  # shellcheck disable=SC1090
  source "$state"
  [[ -n $WM_PID ]] && kill "$WM_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  rm -f "$state" "$state.display"
}

case ${1:-} in
  start) start "$2" "${3:-}" ;;
  stop) stop "$2" ;;
  *)
    echo "usage: $0 start STATE [openbox] | stop STATE" >&2
    exit 2
    ;;
esac
