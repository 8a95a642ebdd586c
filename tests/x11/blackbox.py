#!/usr/bin/env python3
"""The finished Linux program, run on the current X display and looked at from outside.

usage: blackbox.py FLONKIE FLONKREGION_RGN
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom
from Xlib.ext import shape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xlook import (check, d, drift_steps, exit_code, interior, points, position,  # noqa: E402
                   prop, region_block, root, screen, send_delete, shape_points, summary,
                   viewable, wait_for, windows_of, xdotool, xwininfo_extents)
import xlook  # noqa: E402

flonkie, region_file = sys.argv[1:3]


def grab_point(w, rects):
    """The window's place and a point of the picture on it that is on the screen, as
    near the screen's centre as the picture allows (it may have to drift into view)."""
    candidates = interior(rects)
    centre = (screen[0] // 2, screen[1] // 2)

    def pick():
        x, y = position(w)
        on = [(px, py) for px, py in candidates
              if 30 <= x + px < screen[0] - 30 and 30 <= y + py < screen[1] - 30]
        if not on:
            return None
        return (x, y), min(on, key=lambda p: abs(x + p[0] - centre[0]) + abs(y + p[1] - centre[1]))

    return wait_for(pick, timeout=90)


def start(env):
    return xlook.start(flonkie, env)


def check_mascot(proc, env):
    found = wait_for(lambda: [w for w in windows_of(proc.pid, "TF_Flonkie") if viewable(w)])
    if not check("the mascot window appears", found):
        return None
    w = found[0]
    check("its caption is Flonkie", prop(w, "_NET_WM_NAME") == b"Flonkie")

    bounds, rects = region_block(region_file)
    check("the outline's extents are the region block's bounds (xwininfo)",
          xwininfo_extents(w) == bounds, f"{xwininfo_extents(w)} vs {bounds}")
    expected = points(rects)
    check("the visible outline is the region block", shape_points(w, shape.SK.Bounding) == expected)
    check("clicks pass outside the outline too", shape_points(w, shape.SK.Input) == expected)

    states = {d.get_atom_name(a) for a in (prop(w, "_NET_WM_STATE", Xatom.ATOM) or [])}
    want = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
    check("it stays on top and out of the taskbar and the pager", want <= states, f"{states}")
    shown = [x for x in windows_of(proc.pid) if viewable(x)]
    check("no other window of the program shows", shown == [w],
          f"{[prop(x, 'WM_WINDOW_ROLE') for x in shown]}")

    steps, odd = drift_steps(w)
    check("it drifts up and to the right by 2 or 3 pixels a tick",
          len(steps) >= 10 and not odd and len(set(steps)) == 1 and steps[0] in (2, 3),
          f"steps {steps}, odd moves {odd}")

    # A drag over the picture: down, then towards the screen's centre in steps, then up.
    (x0, y0), (px, py) = grab_point(w, rects)
    sx = 12 if x0 + px < screen[0] // 2 else -12
    sy = 15 if y0 + py < screen[1] // 2 else -15
    xdotool("mousemove", x0 + px, y0 + py)
    xdotool("mousedown", 1)
    for i in range(1, 11):
        xdotool("mousemove", x0 + px + sx * i, y0 + py + sy * i)
        time.sleep(0.02)
    xdotool("mouseup", 1)
    time.sleep(0.05)
    x1, y1 = position(w)
    check("dragging it moves it with the pointer",
          abs(x1 - x0 - 10 * sx) <= 6 and abs(y1 - y0 - 10 * sy) <= 6,
          f"from {(x0, y0)} to {(x1, y1)}, pointer moved {(10 * sx, 10 * sy)}")
    return w


def check_menu_autostart(w, env):
    entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "Flonkie.desktop")
    for choose_on in (True, False):
        (x, y), (px, py) = grab_point(w, region_block(region_file)[1])
        xdotool("mousemove", x + px, y + py, "click", 3)
        time.sleep(0.4)
        # Title, web page, (rule), Load at start-up.
        xdotool("key", "--delay", "60", "Down", "Down", "Down", "Return")
        if choose_on:
            made = wait_for(lambda: os.path.exists(entry), timeout=10)
            text = open(entry).read() if made else ""
            check("the menu's start-up entry writes an autostart entry for this program",
                  f'\nExec="{os.path.realpath(flonkie)}"\n' in text, text)
        else:
            gone = wait_for(lambda: not os.path.exists(entry), timeout=10)
            check("choosing it again removes the entry", gone)


def main():
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        # As under a Wayland session: the program still takes the X display (XWayland).
        env = {**os.environ, "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "wayland-0",
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "HOME": home}

        bare = {k: v for k, v in env.items() if k != "DISPLAY"}
        done = subprocess.run([flonkie], env=bare, capture_output=True, text=True, timeout=30)
        check("without an X display it says so and ends with exit code 1",
              done.returncode == 1 and "DISPLAY" in done.stderr, f"{done}")

        first = start(env)
        try:
            w = check_mascot(first, env)
            if w is None:
                return
            check_menu_autostart(w, env)

            # A second start, watched for any window it makes.
            root.change_attributes(event_mask=X.SubstructureNotifyMask)
            d.sync()
            while d.pending_events():
                d.next_event()
            second = start(env)
            code = exit_code(second)
            d.sync()
            created = []
            while d.pending_events():
                e = d.next_event()
                if e.type == X.CreateNotify:
                    created.append(e.window.id)
            root.change_attributes(event_mask=0)
            check("a second start exits with code 1", code == 1, f"exit {code}")
            check("a second start makes no window", not created, f"{created}")

            # The window manager's close: the About box first, then the end.
            send_delete(w)
            about = wait_for(lambda: [a for a in windows_of(first.pid, "TF_About") if viewable(a)],
                             timeout=10)
            if about:
                check("closing shows the About box", prop(about[0], "_NET_WM_NAME") == b"About")
                check("and hides the mascot", not viewable(w))
                states = {d.get_atom_name(a)
                          for a in (prop(about[0], "_NET_WM_STATE", Xatom.ATOM) or [])}
                check("the About box keeps out of the taskbar",
                      "_NET_WM_STATE_SKIP_TASKBAR" in states, f"{states}")
                if os.environ.get("FLONKIE_SHOT"):
                    subprocess.run(["xwd", "-root", "-silent", "-out", os.environ["FLONKIE_SHOT"]])
                send_delete(about[0])
            code = exit_code(first)
            check("the close ends the program with exit code 1", code == 1, f"exit {code}")
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()

        for signum in (signal.SIGTERM, signal.SIGINT):
            proc = start(env)
            wait_for(lambda: [w for w in windows_of(proc.pid, "TF_Flonkie") if viewable(w)])
            proc.send_signal(signum)
            code = exit_code(proc)
            check(f"{signal.Signals(signum).name} ends the program with exit code 1", code == 1,
                  f"exit {code}")
            if proc.poll() is None:
                proc.kill()

main()
sys.exit(summary())
