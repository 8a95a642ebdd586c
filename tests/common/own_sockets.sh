# shellcheck shell=bash disable=SC2034  # failed is read by the script that sources this
# What the socket-folder tests share (sourced): the script again as root in namespaces of
# its own with a /tmp/.X11-unix of its own, and a reporter of checks.
#   own_sockets WHY UNSHARE-OPTION... -- SCRIPT ARGS...
# Without root, or where the namespaces cannot be made, the script is skipped (77).
own_sockets() {
  local why=$1
  shift
  local options=()
  while [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  shift
  if ((EUID != 0)); then
    echo "$why takes root: skipped"
    exit 77
  fi
  if [[ -z ${FLONKIE_OWN_SOCKETS:-} ]]; then
    if ! unshare "${options[@]}" true 2>/dev/null; then
      echo "no namespaces (${options[*]}) to be had here for $why: skipped"
      exit 77
    fi
    exec unshare "${options[@]}" env FLONKIE_OWN_SOCKETS=1 bash "$@"
  fi
  mkdir -p /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
}

# The script's exit status once all checks ran: 1 after any failure.
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else
    echo "FAIL $what"
    failed=1
  fi
}
