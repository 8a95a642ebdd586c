#!/bin/bash
# Runs a Windows program on the private display and prefix that wine-env.sh set up:
#   wine-run.sh STATE PROGRAM.exe ARGS...
set -euo pipefail
state=$1
shift
if [[ ! -f $state ]]; then
  echo "no Wine environment ($state); the wine_env_start test sets it up" >&2
  exit 1
fi
# shellcheck disable=SC1090
source "$state"
export DISPLAY WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
