#!/bin/bash
# Wine on a display with a window manager, for the desktop checks.
#   wine-desktop.sh template PREFIX            boots a prefix to copy from and waits for it
#   wine-desktop.sh start TEMPLATE STATE WM    the display (xvfb-env.sh) and a copy of the
#                                              prefix beside STATE, with its own wineserver
#   wine-desktop.sh stop STATE                 stops both
# A prefix's processes keep the display they started on, so each display gets its own.
set -euo pipefail

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

template() {
  local prefix=$1
  rm -rf "$prefix"
  mkdir -p "$prefix"
  export WINEPREFIX=$prefix
  # No window is shown while it boots; the registry is on disk once the server is gone.
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i </dev/null >"$prefix.log" 2>&1
  wineserver -w
}

start() {
  local template=$1 state=$2 wm=$3
  bash "$here/../common/xvfb-env.sh" start "$state" "$wm"
  local prefix
  prefix=$(dirname "$state")/wineprefix
  rm -rf "$prefix"
  # The system files are shared (nothing writes them); the registry, which the wineserver
  # rewrites, is a copy of its own.
  cp -al "$template" "$prefix"
  local file
  for file in "$prefix"/*.reg "$prefix/.update-timestamp"; do
    cp --remove-destination "$template/${file##*/}" "$file"
  done
  echo "WINEPREFIX=$prefix" >>"$state"
  WINEPREFIX=$prefix wineserver -p </dev/null >>"$state.wineserver.log" 2>&1
}

stop() {
  local state=$1
  [[ -f $state ]] || return 0
  local prefix
  prefix=$(sed -n 's/^WINEPREFIX=//p' "$state")
  [[ -n $prefix ]] && { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
  bash "$here/../common/xvfb-env.sh" stop "$state"
}

case ${1:-} in
  template) template "$2" ;;
  start) start "$2" "$3" "$4" ;;
  stop) stop "$2" ;;
  *)
    echo "usage: $0 template PREFIX | start TEMPLATE STATE WM | stop STATE" >&2
    exit 2
    ;;
esac
