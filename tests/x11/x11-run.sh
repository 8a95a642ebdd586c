#!/bin/bash
# Runs a program on the private display that xvfb-env.sh set up:
#   x11-run.sh STATE PROGRAM ARGS...
set -euo pipefail
state=$1
shift
if [[ ! -f $state ]]; then
  echo "no X display ($state); the fixture's start test sets it up" >&2
  exit 1
fi
DISPLAY=""
# shellcheck disable=SC1090
source "$state"
# Nothing of the desktop the tests were started from leaks in.
unset WAYLAND_DISPLAY SESSION_MANAGER GDK_SCALE FLONKIE_SCALE
export DISPLAY
exec "$@"
