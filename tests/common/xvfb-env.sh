#!/bin/bash
# A private X display for the tests, with or without a window manager.
#   xvfb-env.sh start STATE [WM]   starts the display (and WM) and writes the settings
#   xvfb-env.sh stop STATE         stops them and removes STATE
#   xvfb-env.sh run STATE COMMAND  runs a client of the display
#   xvfb-env.sh list               the WM names start takes
# WM is one of the names below; "none" or nothing is a bare Xvfb. openbox+picom is a
# manager with a compositor beside it that draws shadows. mutter-wayland, kwin-wayland and
# sway are Wayland compositors: the display is then their Xwayland, not an Xvfb.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
managers=(none openbox xfwm4 metacity fluxbox icewm i3 mutter kwin marco picom openbox+picom
  mutter-wayland kwin-wayland sway)

# The private home, runtime folder and session bus settings every manager gets, so that
# nothing of the caller's desktop is read or changed.
wm_env() {
  local dir=$1
  mkdir -p "$dir/home/.config" "$dir/home/.cache" "$dir/home/.local/share"
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache
  export XDG_DATA_HOME=$dir/home/.local/share XDG_RUNTIME_DIR=$dir/run
  unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XAUTHORITY
  # KDE's and GNOME's programs pick their platform from these otherwise.
  export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11 GDK_BACKEND=x11
}

# Starts one program in a session of its own (its process group is stopped as a whole)
# and records the group; its output goes to the log.
spawn() {
  local state=$1 log=$2
  shift 2
  setsid "$@" </dev/null >>"$log" 2>&1 &
  echo "WM_PIDS+=($!)" >>"$state"
}

fail() {
  local state=$1 what=$2
  echo "$what did not start on ${DISPLAY:-no display}:" >&2
  local log
  for log in "$state".*.log; do
    [[ -f $log ]] || continue
    echo "--- $log" >&2
    tail -n 40 "$log" >&2
  done
  stop "$state"
  return 1
}

# The display numbers to try, from FLONKIE_TEST_DISPLAYS=FIRST-LAST, which keeps a run's
# displays apart from another run's on the same machine; nothing when it is unset.
display_numbers() {
  local range=${FLONKIE_TEST_DISPLAYS:-}
  [[ -z $range ]] && return 0
  if [[ ! $range =~ ^([0-9]+)-([0-9]+)$ ]] || ((BASH_REMATCH[1] > BASH_REMATCH[2])); then
    echo "FLONKIE_TEST_DISPLAYS=$range is not a range of display numbers such as 200-299" >&2
    return 1
  fi
  seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
}

start_xvfb() {
  local state=$1 numbers number
  numbers=$(display_numbers) || return 1
  if [[ -z $numbers ]]; then
    try_xvfb "$state" "" && return 0
  else
    for number in $numbers; do
      [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
      # Another run may take the same number first: then the next one.
      try_xvfb "$state" ":$number" && return 0
    done
    echo "no display of $FLONKIE_TEST_DISPLAYS was free" >&2
  fi
  echo "Xvfb did not start:" >&2
  if [[ -f $state.xvfb.log ]]; then cat "$state.xvfb.log" >&2; fi
  return 1
}

# Starts Xvfb on that display, or on any free one when none is given.
try_xvfb() {
  local state=$1 number=$2
  # Xvfb writes the display's number to the descriptor once it takes connections (and
  # picks a free one itself when given none). -noreset: made anew each time its last client
  # left, it turned away, now and then on a loaded machine, the first client to come next
  # (x11_guard_places: 1 run in 12 under load without it, none in 36 with it).
  local fdfile=$state.display
  : >"$fdfile"
  setsid Xvfb ${number:+"$number"} -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$fdfile" </dev/null >"$state.xvfb.log" 2>&1 &
  local xvfb=$!
  local display=""
  for _ in $(seq 200); do
    display=$(head -n1 "$fdfile")
    [[ -n $display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z $display ]]; then
    kill "$xvfb" 2>/dev/null || true
    return 1
  fi
  {
    echo "XVFB_PID=$xvfb"
    echo "DISPLAY=:$display"
  } >>"$state"
  # With -displayfd Xvfb writes no lock file. One in its name keeps a Wayland compositor's
  # Xwayland off the number and its socket file, as X servers keep off each other's.
  local lock=/tmp/.X$display-lock
  if (set -o noclobber && printf '%10d\n' "$xvfb" >"$lock") 2>/dev/null; then
    echo "XVFB_LOCK=$lock" >>"$state"
  fi
  export DISPLAY=:$display
}

# A Wayland compositor with its Xwayland: the display and cookie are what it hands to a
# program it starts, which writes them down and stays as long as the session.
start_wayland() {
  local state=$1 wm=$2 dir
  dir=$(dirname "$state")
  local report=$dir/report.sh found=$state.session
  cat >"$report" <<'SH'
#!/bin/sh
{
  echo "DISPLAY=$DISPLAY"
  echo "XAUTHORITY=$XAUTHORITY"
  echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
  echo "SWAYSOCK=${SWAYSOCK:-}"
} >"$FLONKIE_WM_REPORT.part"
mv "$FLONKIE_WM_REPORT.part" "$FLONKIE_WM_REPORT"
# Held while the session lasts, for a compositor that ends with its command; "once" where
# the compositor lets it go on its own, out of the reach of the group stop ends.
[ "${1:-}" = once ] || exec sleep infinity
SH
  chmod +x "$report"
  rm -f "$found"
  export FLONKIE_WM_REPORT=$found
  unset DISPLAY
  # Its Xwayland takes a display number that looks free and first removes that number's
  # socket file, whoever's it is: its files go to a folder of its own, and clients reach
  # it through the abstract socket, which it cannot take from a live server. Where no mount
  # namespace is to be had (a chroot, a container whose root is no mount point), the lock
  # files of the displays started here keep it off them.
  local own=(unshare --mount --propagation private sh -c
    'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' sh)
  if ((EUID != 0)) || ! "${own[@]}" true 2>/dev/null; then own=(); fi
  case $wm in
    mutter-wayland)
      spawn "$state" "$state.wm.log" "${own[@]}" dbus-run-session -- mutter --headless --wayland \
        --virtual-monitor 1280x800 --wayland-display "flonkie-$$" -- "$report"
      ;;
    sway)
      # It refuses to run as root: as an unprivileged user then, with a runtime folder of
      # that user's; its Xwayland lets that user in, and the report lets root in too.
      local user=(env) runtime=$XDG_RUNTIME_DIR
      if ((EUID == 0)); then
        runtime=$dir/sway-run
        mkdir -p "$runtime"
        chown nobody "$runtime" "$dir"
        chmod 700 "$runtime"
        user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$runtime")
      fi
      cat >"$dir/sway.config" <<CONFIG
xwayland force
output HEADLESS-1 resolution 1024x768 bg #336699 solid_color
exec sh -c "/usr/bin/python3 $here/xhost_user.py root; exec $report once"
CONFIG
      echo "SWAY_RUNTIME=$runtime" >>"$state"
      echo "SWAY_USER=$( ((EUID == 0)) && echo nobody)" >>"$state"
      spawn "$state" "$state.wm.log" "${own[@]}" "${user[@]}" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        FLONKIE_WM_REPORT="$found" sway -c "$dir/sway.config"
      ;;
    kwin-wayland)
      # The installed binary carries a file capability (CAP_SYS_RESOURCE) that a container
      # without it in its bounding set refuses to execute; a plain copy runs the same code.
      cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
      spawn "$state" "$state.wm.log" "${own[@]}" dbus-run-session -- "$dir/kwin_wayland" --virtual \
        --xwayland --width 1280 --height 800 --socket "flonkie-$$" "$report"
      ;;
  esac
  local group
  group=$(sed -n 's/^WM_PIDS+=(\(.*\))$/\1/p' "$state" | tail -n1)
  for _ in $(seq 1200); do
    [[ -f $found ]] && break
    kill -0 -- "-$group" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -f $found ]]; then
    end_groups "$group"
    return 1
  fi
  # The display's socket file is in the compositor's folder; the one of that name in
  # /tmp/.X11-unix may be another's, or a dead server's that refuses every connection,
  # and a client that takes the file before the abstract socket (python3-xlib) would go
  # there: the clients run where the compositor's folder is (the "run" verb).
  ((${#own[@]})) && echo "X11_FOLDER_PID=$group" >>"$state"
  cat "$found" >>"$state"
  # shellcheck disable=SC1090
  source "$found"
  export DISPLAY
  if [[ -n $XAUTHORITY ]]; then export XAUTHORITY; else unset XAUTHORITY; fi
}

start() {
  local state=$1 wm=${2:-none}
  local dir
  dir=$(dirname "$state")
  mkdir -p "$dir"
  [[ -f $state ]] && stop "$state"
  rm -f "$state".*.log
  echo "WM=$wm" >"$state"
  echo "WM_PIDS=()" >>"$state"

  wm_env "$dir"
  case $wm in
    mutter-wayland | kwin-wayland | sway)
      # Its Xwayland can lose the display number it chose to a server starting at the same
      # moment (the abstract socket is shared by every mount namespace); it then ends.
      local try
      for try in 1 2 3; do
        start_wayland "$state" "$wm" && break
        ((try < 3)) || fail "$state" "$wm"
        echo "$wm ended before its session started; again" >&2
      done
      ;;
    *) start_xvfb "$state" ;;
  esac

  local ready=(--manager)
  case $wm in
    none) ready=() ;;
    openbox) spawn "$state" "$state.wm.log" openbox --sm-disable ;;
    xfwm4) spawn "$state" "$state.wm.log" dbus-run-session -- xfwm4 --compositor=on --replace ;;
    metacity) spawn "$state" "$state.wm.log" dbus-run-session -- metacity --replace ;;
    fluxbox) spawn "$state" "$state.wm.log" fluxbox ;;
    icewm) spawn "$state" "$state.wm.log" icewm ;;
    i3) spawn "$state" "$state.wm.log" i3 -c "$here/i3.config" ;;
    mutter) spawn "$state" "$state.wm.log" dbus-run-session -- mutter --x11 --replace --sm-disable ;;
    kwin) spawn "$state" "$state.wm.log" dbus-run-session -- kwin_x11 --replace ;;
    marco) spawn "$state" "$state.wm.log" dbus-run-session -- marco --replace ;;
    picom)
      spawn "$state" "$state.cm.log" picom --config /dev/null --backend xrender
      ready=(--compositor)
      ;;
    openbox+picom)
      spawn "$state" "$state.wm.log" openbox --sm-disable
      spawn "$state" "$state.cm.log" picom --config /dev/null --backend xrender --shadow
      ready=(--manager --compositor)
      ;;
    mutter-wayland | kwin-wayland | sway) ;;
    *)
      echo "unknown window manager '$wm'; one of: ${managers[*]}" >&2
      stop "$state"
      return 2
      ;;
  esac
  if ((${#ready[@]})); then
    (run "$state" /usr/bin/python3 "$here/wm_ready.py" "${ready[@]}" --timeout 90) \
      2>>"$state.ready.log" || fail "$state" "$wm"
  fi
  echo "X display $DISPLAY${wm:+ with $wm}"
}

# Ends each process group, then whatever of it is left once it had time to go.
end_groups() {
  local pid
  for pid in "$@"; do kill -- "-$pid" 2>/dev/null || true; done
  for _ in $(seq 100); do
    local alive=0
    for pid in "$@"; do kill -0 -- "-$pid" 2>/dev/null && alive=1; done
    ((alive)) || return 0
    sleep 0.05
  done
  for pid in "$@"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
}

# Runs a client of the display where its socket file is the display's own.
run() {
  local state=$1
  shift
  local pid
  pid=$(sed -n 's/^X11_FOLDER_PID=//p' "$state")
  [[ -z $pid ]] && exec "$@"
  if [[ ! -e /proc/$pid/ns/mnt ]]; then
    echo "the compositor of $state has ended" >&2
    return 1
  fi
  # Entering a mount namespace resets the root to the namespace's own: keep the compositor's
  # (inside a chroot, the chroot), and take the working directory by name once inside.
  exec nsenter --mount="/proc/$pid/ns/mnt" --root="/proc/$pid/root" --wdns="$PWD" -- "$@"
}

stop() {
  local state=$1
  [[ -f $state ]] || return 0
  # shellcheck disable=SC2034  # set by the state file, not read here
  local XVFB_PID="" XVFB_LOCK="" WM="" DISPLAY="" XAUTHORITY=""
  local -a WM_PIDS=()
  # shellcheck disable=SC1090
  source "$state"
  ((${#WM_PIDS[@]})) && end_groups "${WM_PIDS[@]}"
  [[ -n $XVFB_PID ]] && end_groups "$XVFB_PID"
  rm -f "$state" "$state.display" "$state.session" ${XVFB_LOCK:+"$XVFB_LOCK"}
}

case ${1:-} in
  start) start "$2" "${3:-}" ;;
  stop) stop "$2" ;;
  run) run "${@:2}" ;;
  list) echo "${managers[*]}" ;;
  *)
    echo "usage: $0 start STATE [WM] | stop STATE | run STATE COMMAND... | list" >&2
    exit 2
    ;;
esac
