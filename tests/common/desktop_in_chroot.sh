#!/bin/bash
# One desktop check the way a package builder runs the suite: inside a chroot. The chroot is
# the machine's own root with the source tree (its build included) seen at /srv/flonkie, a
# place the machine's root does not have, as a builder's chroot holds a tree the machine lacks.
#   desktop_in_chroot.sh SOURCE STATE WM CHECK...
# It brings up WM's display (STATE), runs CHECK as a client of it, then takes it down. STATE,
# CHECK's arguments and FLONKIE_TUNABLES may name paths under SOURCE; they are taken there.
set -euo pipefail
if ((EUID != 0)); then
  echo "a chroot and its mounts take root: skipped"
  exit 77
fi
if [[ -z ${FLONKIE_IN_OWN_MOUNTS:-} ]]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "no mount namespace to be had here: skipped"
    exit 77
  fi
  # The mounts below go with this namespace.
  exec unshare --mount --propagation private env FLONKIE_IN_OWN_MOUNTS=1 bash "$0" "$@"
fi
source=$(realpath "$1")
shift
inside=/srv/flonkie
args=()
for arg in "$@"; do args+=("${arg/#"$source"/$inside}"); done
state=${args[0]}
wm=${args[1]}
check=("${args[@]:2}")
root=$(mktemp -d "${TMPDIR:-/tmp}/flonkie-chroot.XXXXXX")
trap 'umount -R -l "$root"; rmdir "$root"' EXIT
mount --rbind / "$root"
mount -t tmpfs -o mode=755 tmpfs "$root/srv"
mkdir "$root$inside"
mount --rbind "$source" "$root$inside"
tunables=${FLONKIE_TUNABLES:-}
export FLONKIE_TUNABLES=${tunables/#"$source"/$inside}
env=$inside/tests/common/xvfb-env.sh
chroot "$root" /bin/bash -c "cd '$inside' || exit
  bash '$env' start '$state' '$wm' || exit
  bash '$env' run '$state' \"\$@\"
  rc=\$?
  bash '$env' stop '$state'
  exit \$rc" - "${check[@]}"
