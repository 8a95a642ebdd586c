#!/bin/bash
# A Wayland compositor's display where /tmp/.X11-unix holds a dead server's socket file of
# the number its Xwayland takes (a server killed outright leaves one): the display must
# still start, and a client that takes the file before the abstract socket (python3-xlib)
# must reach the compositor through the "run" verb.
#   wayland_dead_socket_test.sh DIR PYTHON
# The test runs in a mount namespace whose /tmp/.X11-unix is its own, filled with dead
# socket files, and in a network namespace of its own, so that its compositors' abstract
# sockets are no one else's; without root it is skipped (77).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1 python=$2

# shellcheck source-path=SCRIPTDIR source=own_sockets.sh
source "$here/own_sockets.sh"
own_sockets "a socket folder and network of its own" --mount --propagation private --net \
  -- "$0" "$@"
# Bound and closed: nobody listens on them, and they stay.
"$python" -c 'import socket
for n in range(100):
    socket.socket(socket.AF_UNIX).bind(f"/tmp/.X11-unix/X{n}")'

rm -rf "$dir"
for wm in mutter-wayland kwin-wayland; do
  state=$dir/$wm/state
  mkdir -p "$dir/$wm"
  if ! bash "$here/xvfb-env.sh" start "$state" "$wm"; then
    check "$wm starts beside a dead socket file of its number" false
    continue
  fi
  width=$(env DISPLAY="$(sed -n 's/^DISPLAY=//p' "$state")" \
    XAUTHORITY="$(sed -n 's/^XAUTHORITY=//p' "$state")" \
    bash "$here/xvfb-env.sh" run "$state" timeout 20 "$python" -c 'import Xlib.display
print(Xlib.display.Display().screen().width_in_pixels)' 2>&1) || true
  check "a client run on $wm's display reaches it (1280 wide): $width" test "$width" = 1280
  bash "$here/xvfb-env.sh" stop "$state"
done
exit "$failed"
