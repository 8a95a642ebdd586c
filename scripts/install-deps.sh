#!/bin/bash
# Installs the Debian packages that a task needs, skipping what is already there.
#   install-deps.sh [build|test|run|run-linux|run-windows|all]     (default: all)
#     build        the host and fuzz builds           (deps-build.txt)
#     test         everything scripts/test.sh does    (every list)
#     run-linux    scripts/run.sh, the native program: building and running it (deps-linux),
#                  nothing of its tests; "run" means the same
#     run-windows  scripts/run.sh windows, under Wine (deps-build, deps-win32)
# Without a DISPLAY, the run modes add the run script's virtual screen and screenshot tools.
# A list that does not exist yet is skipped.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Only the run script's virtual screen and screenshots need these.
screen=(xvfb imagemagick x11-xserver-utils)
run_only=()
if [[ -z ${DISPLAY:-} ]]; then run_only=("${screen[@]}"); fi

usage() {
  echo "usage: $0 [build|test|run|run-linux|run-windows|all]" >&2
  exit 2
}

# The packages named in a list file: one a line, '#' starts a comment.
read_list() {
  local file=$1
  [[ -f $file ]] || return 0
  sed -e 's/#.*//' -e 's/[[:space:]]//g' "$file" | grep -v '^$' || true
}

mode=${1:-all}
lists=()
extra=()
case $mode in
  build) lists=(deps-build.txt) ;;
  test) lists=(deps-build.txt deps-win32.txt deps-linux.txt deps-x11.txt deps-package.txt) ;;
  run | run-linux)
    lists=(deps-linux.txt)
    extra=("${run_only[@]}")
    ;;
  run-windows)
    lists=(deps-build.txt deps-win32.txt)
    extra=("${run_only[@]}")
    ;;
  all)
    lists=(deps-build.txt deps-win32.txt deps-linux.txt deps-x11.txt deps-package.txt)
    extra=("${screen[@]}")
    ;;
  *) usage ;;
esac

wanted=()
# A here-string, not a process substitution: a fresh chroot may have no /dev/fd yet.
for list in "${lists[@]}"; do
  while IFS= read -r pkg; do
    if [[ -n $pkg ]]; then wanted+=("$pkg"); fi
  done <<<"$(read_list "$here/$list")"
done
wanted+=("${extra[@]}")

installed() {
  dpkg -s "$1" 2>/dev/null | grep -q '^Status: install ok installed'
}

missing=()
declare -A seen=()
for pkg in "${wanted[@]}"; do
  [[ -n ${seen[$pkg]:-} ]] && continue
  seen[$pkg]=1
  installed "$pkg" || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#seen[@]} packages for '$mode' are installed"
  exit 0
fi

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages and no sudo to install them; as root run:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# Another package manager run (a fresh machine's first boot, unattended upgrades) can hold
# the locks for minutes: wait for it rather than fail. apt waits for dpkg's lock itself and
# says so; its update does not wait for the package lists' lock, so it is asked again.
lock_wait=900
apt=(apt-get -o "DPkg::Lock::Timeout=$lock_wait")

update() {
  local deadline=$((SECONDS + lock_wait)) out said=
  while ! out=$("${as_root[@]}" env LC_ALL=C "${apt[@]}" update 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    if [[ -z $said ]]; then
      echo "install-deps: another package manager run holds the lock; waiting for it" \
        "(at most $((lock_wait / 60)) minutes)" >&2
      said=1
    fi
    sleep 2
  done
  printf '%s\n' "$out"
}

echo "install-deps: installing ${missing[*]}"
update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"

still=()
for pkg in "${missing[@]}"; do installed "$pkg" || still+=("$pkg"); done
if ((${#still[@]})); then
  echo "install-deps: still missing after install: ${still[*]}" >&2
  exit 1
fi
