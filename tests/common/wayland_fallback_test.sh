#!/bin/bash
# A Wayland compositor's display started where no mount namespace is to be had (root without
# CAP_SYS_ADMIN, as in many containers): it must come up, and its Xwayland must leave the
# socket file of a test display started before it alone.
#   wayland_fallback_test.sh DIR PYTHON
# The test itself runs in a mount namespace with a socket folder (/tmp/.X11-unix) of its
# own, so that the compositor it starts cannot reach the displays of anything else on this
# machine, and in a PID namespace, so that nothing it started outlives it; where those
# cannot be made, or without root to drop the capability, it is skipped (77). Only the
# socket folder is private: the rest of /tmp, where the tests' own files may be, stays.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1 python=$2

# shellcheck source-path=SCRIPTDIR source=own_sockets.sh
source "$here/own_sockets.sh"
own_sockets "dropping CAP_SYS_ADMIN" --mount --propagation private --pid --fork --mount-proc \
  -- "$0" "$@"

no_admin=(setpriv --bounding-set -sys_admin --inh-caps -sys_admin)
# The width of the screen that the socket file of DISPLAY leads to (python3-xlib takes the
# file when there is one).
width() {
  timeout 20 "$python" -c 'import sys, Xlib.display
print(Xlib.display.Display(sys.argv[1]).screen().width_in_pixels)' "$1" 2>&1
}

rm -rf "$dir"
mkdir -p "$dir/bare" "$dir/wayland"
trap 'bash "$here/xvfb-env.sh" stop "$dir/wayland/state"; bash "$here/xvfb-env.sh" stop "$dir/bare/state"' EXIT
bash "$here/xvfb-env.sh" start "$dir/bare/state" none
bare=$(sed -n 's/^DISPLAY=//p' "$dir/bare/state")
check "without CAP_SYS_ADMIN no mount namespace is to be had" \
  bash -c '! "$@" unshare --mount --propagation private true 2>/dev/null' sh "${no_admin[@]}"
if ! "${no_admin[@]}" bash "$here/xvfb-env.sh" start "$dir/wayland/state" kwin-wayland; then
  check "kwin-wayland starts without a mount namespace" false
  exit 1
fi
wayland=$(sed -n 's/^DISPLAY=//p' "$dir/wayland/state")
echo "the test display is $bare, the compositor's $wayland"
check "the compositor's display is its own" test "$wayland" != "$bare"
check "the compositor's display answers (1280 wide): $(width "$wayland")" \
  test "$(width "$wayland")" = 1280
check "the test display keeps its socket file" test -S "/tmp/.X11-unix/X${bare#:}"
check "the file still leads to the test display (1024 wide): $(width "$bare")" \
  test "$(width "$bare")" = 1024
exit "$failed"
