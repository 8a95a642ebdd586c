#!/usr/bin/env python3
"""The finished Linux program, run on the current X display and looked at from outside.

usage: blackbox.py FLONKIE FLONKREGION_RGN
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading

from Xlib import X, Xatom
from Xlib.ext import shape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, desktop_env, display_numbers, exit_code,  # noqa: E402
                          region_block, stop, usual_step, wait_until)
from tunables import Tunables  # noqa: E402
from xlook import Look, drag, interior, points, xdotool, xwininfo_extents  # noqa: E402

flonkie, region_file = sys.argv[1:3]
checks = Checks()
check = checks.check
look = Look()
screen = look.screen
tunables = Tunables()
SLOW, FAST = tunables.speeds[0], tunables.speeds[-1]


def grab_point(w, rects):
    """The window's place and a point of the picture on it that is on the screen, as
    near the screen's centre as the picture allows (it may have to drift into view)."""
    candidates = interior(rects)
    centre = (screen[0] // 2, screen[1] // 2)

    def pick():
        x, y = look.position(w)
        on = [(px, py) for px, py in candidates
              if 30 <= x + px < screen[0] - 30 and 30 <= y + py < screen[1] - 30]
        if not on:
            return None
        return (x, y), min(on, key=lambda p: abs(x + p[0] - centre[0]) + abs(y + p[1] - centre[1]))

    return wait_until(pick, 90, "a point of the picture to come on the screen")


# Root passes over a folder's mode; without this right it is held to it like anyone.
AS_USER = ["setpriv", "--bounding-set=-dac_override", "--"] if os.geteuid() == 0 else []


def start(env):
    return subprocess.Popen(AS_USER + [flonkie], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)


def mascot_of(proc):
    return look.shown_window(proc.pid, "TF_Flonkie", 30, "the mascot window")


def about_of(pid, timeout=10):
    return look.shown_window(pid, "TF_About", timeout, "the About box")


def check_mascot(proc):
    w = mascot_of(proc)
    if not check("the mascot window appears", w):
        return None
    check("its caption is Flonkie", look.prop(w, "_NET_WM_NAME") == b"Flonkie")

    bounds, rects = region_block(region_file)
    check("the outline's extents are the region block's bounds (xwininfo)",
          xwininfo_extents(w) == bounds, f"{xwininfo_extents(w)} vs {bounds}")
    expected = points(rects)
    check("the visible outline is the region block",
          look.shape_points(w, shape.SK.Bounding) == expected)
    check("clicks pass outside the outline too", look.shape_points(w, shape.SK.Input) == expected)

    want = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}

    def states():
        return look.atom_names(w, "_NET_WM_STATE")

    # A window manager may write its own view of the state; the program puts its own back.
    check("it stays on top and out of the taskbar and the pager",
          wait_until(lambda: want <= states(), 10, "the mascot's _NET_WM_STATE"), f"{states()}")
    shown = [x for x in look.windows_of(proc.pid) if look.viewable(x)]
    check("no other window of the program shows", shown == [w],
          f"{[look.prop(x, 'WM_WINDOW_ROLE') for x in shown]}")

    steps, odd = look.drift_steps(w, 2.5)
    step = usual_step(steps)
    check(f"it drifts up and to the right by {tunables.speed_text()} pixels a tick",
          len(steps) >= 10 and not odd and step in tunables.speeds,
          f"steps {steps}, odd moves {odd}")
    speed = step or 2

    # A drag over the picture: down, then towards the screen's centre in steps, then up.
    (x0, y0), (px, py) = grab_point(w, rects)
    sx = 12 if x0 + px < screen[0] // 2 else -12
    sy = 15 if y0 + py < screen[1] // 2 else -15

    def follows(dx, dy):
        x1, y1 = look.position(w)
        return abs(x1 - x0 - dx) <= 6 and abs(y1 - y0 - dy) <= 6

    def focus():
        return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                              text=True).stdout.strip()

    before = focus()
    drag(w, (px, py), [(sx, sy)] * 10, follows)
    check("dragging it moves it with the pointer", follows(10 * sx, 10 * sy),
          f"from {(x0, y0)} to {look.position(w)}, pointer moved {(10 * sx, 10 * sy)}")
    # Typing goes on to the window the user was typing in; only Alt+F4 comes to it.
    after = focus()
    check("a press on it leaves the keyboard focus where it was",
          after == before and after != str(w.id), f"before {before}, after {after}")
    return w, speed


def window_manager():
    return look.prop(look.root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW) is not None


def drifted_from(w, start, speed, most=8):
    """The place once it has made 1..most steps from `start`, else None."""
    x, y = look.position(w)
    k = (x - start[0]) // speed
    return (x, y) if x - start[0] == start[1] - y == k * speed and 0 < k <= most else None


def check_kept_on_the_desktop(w, speed):
    """What another program or the window manager does to the mascot does not lose it."""
    width, height = w.get_geometry().width, w.get_geometry().height
    # Another program's window, mapped over it, raised and activated.
    x, y = look.position(w)
    other = look.root.create_window(max(0, x - 50), max(0, y - 50), 400, 400, 0, X.CopyFromParent,
                               background_pixel=look.d.screen().white_pixel)
    other.set_wm_name("another program")
    other.map()
    other.configure(stack_mode=X.Above)
    look.send_message(other, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    check("it stays above another program's window raised over it",
          wait_until(lambda: look.viewable(other) and look.above(w, other), 10,
                     "the other window to show under the mascot"))
    other.destroy()
    look.d.sync()

    # Moved by another program: the drift goes on from there.
    xdotool("windowmove", w.id, 300, 500)
    check("a move by another program sticks and the drift goes on from there",
          wait_until(lambda: drifted_from(w, (300, 500), speed), 10, "a drift from 300,500"),
          f"at {look.position(w)}")

    # Put near the edges, it wraps to wholly off-screen places.
    xdotool("windowmove", w.id, screen[0] - 1, 300)
    left = wait_until(lambda: (lambda p: p if p[0] < 0 else None)(look.position(w)), 10,
                      "a wrap past the right edge")
    check("passing the right edge puts it just left of the screen, at minus its width",
          left and -width <= left[0] <= -width + 5 * speed and (left[0] + width) % speed == 0,
          f"at {left}, width {width}")
    xdotool("windowmove", w.id, 300, -height + 1)
    below = wait_until(lambda: (lambda p: p if p[1] > screen[1] else None)(look.position(w)),
                       10, "a wrap past the top edge")
    bottom = screen[1] + height
    check("passing the top edge puts it one height below the screen",
          below and bottom - 5 * speed <= below[1] <= bottom and (bottom - below[1]) % speed == 0,
          f"at {below}, screen height {screen[1]}, height {height}")

    # Minimise requests, as a key binding or a pager sends them.
    xdotool("windowmove", w.id, 300, 500)
    xdotool("windowminimize", w.id)
    look.send_message(w, "_NET_WM_STATE", [1, look.atom("_NET_WM_STATE_HIDDEN"), 0, 1])
    look.barrier()  # the minimise has been done, where a window manager does it
    check("a minimise request leaves it shown and drifting",
          wait_until(lambda: look.viewable(w) and not look.iconic(w) and
                     drifted_from(w, (300, 500), speed, 40), 10, "the mascot shown and drifting"),
          f"viewable {look.viewable(w)}, at {look.position(w)}")


def open_menu(w):
    """Right-clicks the picture and waits for the menu."""
    _, (px, py) = grab_point(w, region_block(region_file)[1])
    return look.open_menu(lambda: xdotool("mousemove", "--window", w.id, px, py, "click", 3))


def open_about(w, pid):
    open_menu(w)
    xdotool("key", "--delay", "60", *tunables.keys(tunables.title))
    return about_of(pid)


def check_about_kept(w, pid, speed):
    """The About box: centred, not on top, not minimisable, and closed by a destroy."""
    about = open_about(w, pid)
    if not check("the title item shows the About box", about):
        return
    # The frame as the window manager tells it, else its frame window; with no window
    # manager there is only the program's estimate of a frame, which is not drawn.
    ext = look.prop(about, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
    frame = look.top_level(about)
    if ext:
        g = about.get_geometry()
        (x, y), (width, height) = look.position(about), (g.width, g.height)
        x, y, width, height = x - ext[0], y - ext[2], width + ext[0] + ext[1], height + ext[2] + ext[3]
    else:
        g = frame.get_geometry()
        (x, y), (width, height) = look.position(frame), (g.width, g.height)
        x, y, width, height = x - g.border_width, y - g.border_width, width + 2 * g.border_width, \
            height + 2 * g.border_width
    slack = 2
    check("at its first showing it is centred on the desktop",
          abs(x - (screen[0] - width) // 2) <= slack and abs(y - (screen[1] - height) // 2) <= slack,
          f"frame at {(x, y)}, size {(width, height)}, extents {ext}")
    states = look.atom_names(about, "_NET_WM_STATE")
    check("it is not on top of everything", "_NET_WM_STATE_ABOVE" not in states, f"{states}")
    motif = look.prop(about, "_MOTIF_WM_HINTS") or [0, 0, 0]
    check("its frame hints offer no minimise and no maximise",
          motif[0] & 1 and not motif[1] & (1 | 8 | 16) and not (motif[0] & 2 and motif[2] & (1 | 32 | 64)),
          f"{list(motif)}")
    actions = look.atom_names(about, "_NET_WM_ALLOWED_ACTIONS")
    check("the window manager allows no maximise",
          not actions & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"},
          f"{actions}")

    xdotool("windowminimize", about.id)
    look.barrier()  # the minimise has been done, where a window manager does it
    check("minimised all the same, it is shown again",
          wait_until(lambda: look.viewable(about) and not look.iconic(about), 10,
                     "the About box shown"),
          f"WM_STATE {look.prop(about, 'WM_STATE')}")

    stopped = look.position(w)
    xdotool("windowclose", about.id)
    check("destroyed by another program, the box closes",
          wait_until(lambda: not look.windows_of(pid, "TF_About", shown=True), 10,
                     "the About box to close"))
    check("and the drift resumes",
          wait_until(lambda: drifted_from(w, stopped, speed), 10, "the drift to resume"),
          f"from {stopped} to {look.position(w)}")


def choose_autostart(w):
    open_menu(w)
    xdotool("key", "--delay", "60", *tunables.keys("Load with Windows"))


def message_boxes(mascot):
    """The program's message boxes on the screen: titled as the program, not the mascot."""
    return [b for b in look.all_windows()
            if b.id != mascot.id and look.viewable(b)
            and look.prop(b, "WM_WINDOW_ROLE") != b"TF_Flonkie"
            and b"Flonkie" in (look.prop(b, "WM_NAME"), look.prop(b, "_NET_WM_NAME"))]


def check_menu_autostart(w, env):
    folder = os.path.join(env["XDG_CONFIG_HOME"], "autostart")
    entry = os.path.join(folder, "Flonkie.desktop")
    for choose_on in (True, False):
        choose_autostart(w)
        if choose_on:
            made = wait_until(lambda: os.path.exists(entry), 10, "the autostart entry")
            text = open(entry).read() if made else ""
            check("the menu's start-up entry writes an autostart entry for this program",
                  f'\nExec="{os.path.realpath(flonkie)}"\n' in text, text)
        else:
            gone = wait_until(lambda: not os.path.exists(entry), 10,
                              "the autostart entry to go")
            check("choosing it again removes the entry", gone)

    # A folder the entry cannot be removed from: the box says so and the mark stays.
    choose_autostart(w)
    wait_until(lambda: os.path.exists(entry), 10, "the autostart entry")
    before = open(entry, "rb").read()
    os.chmod(folder, 0o500)
    try:
        choose_autostart(w)
        boxes = wait_until(lambda: message_boxes(w), 10, "the error box")
        check("a refused removal shows the error box", boxes)
        if boxes:
            look.barrier()
            box, mascot = look.stacking(boxes[0]), look.stacking(w)
            check("above the mascot", box > mascot, f"box at {box}, mascot at {mascot}")
        check("and leaves the entry as it was",
              os.path.exists(entry) and open(entry, "rb").read() == before)
        for b in boxes:
            look.send_delete(b)
        check("the box closes",
              wait_until(lambda: not message_boxes(w), 10, "the error box to close"))
    finally:
        os.chmod(folder, 0o700)
    # Still checked: the next choice removes rather than writes.
    choose_autostart(w)
    check("the mark stayed: the next choice removes the entry",
          wait_until(lambda: not os.path.exists(entry), 10, "the autostart entry to go"))


def check_destroyed_by_another_program(w, proc, speed, env):
    """Another program destroys the open popup menu, then an open error box: each simply
    closes, and the program runs on, drifting, and answers the next right-click."""
    folder = os.path.join(env["XDG_CONFIG_HOME"], "autostart")

    def menu():
        before = look.shown_top_levels()
        found = open_menu(w)
        return found and found[0], lambda: not look.popup_since(before)

    def error_box():
        # Writing the entry into a folder that takes none: "Failed to set data".
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o500)
        choose_autostart(w)
        boxes = wait_until(lambda: message_boxes(w), 10, "the error box")
        return boxes and boxes[0], lambda: not message_boxes(w)

    try:
        for what, open_it in (("the popup menu", menu), ("the error box", error_box)):
            target, closed = open_it()
            if not check(f"{what} opens for another program to destroy", target):
                continue
            xdotool("windowclose", target.id)
            check(f"{what}, destroyed by another program, closes",
                  wait_until(closed, 10, f"{what} to close"))
            check("and the program runs on", proc.poll() is None, f"exit {proc.poll()}")
            at = look.position(w)
            check("drifting", wait_until(lambda: drifted_from(w, at, speed), 10, "a drift step"),
                  f"from {at} to {look.position(w)}")
            before = look.shown_top_levels()
            check("and its next right-click opens the menu", open_menu(w))
            xdotool("key", "Escape")
            wait_until(lambda: not look.popup_since(before), 10, "the menu to close")
    finally:
        if os.path.isdir(folder):
            os.chmod(folder, 0o700)
    check("no entry was written", not os.listdir(folder), f"{os.listdir(folder)}")


def files_under(home):
    """What is under a scratch home, but its runtime folder (which the session empties)."""
    found = set()
    for top, dirs, files in os.walk(home):
        if os.path.relpath(top, home) == "run":
            dirs.clear()
            continue
        found.update(os.path.relpath(os.path.join(top, name), home) for name in dirs + files)
    return found


def check_menu_exit(env):
    """Exit, chosen in the menu by its access key: the mascot hides, the About box shows,
    and closing the box ends the program."""
    proc = start(env)
    try:
        w = mascot_of(proc)
        if not check("the program starts for its menu's Exit", w):
            return
        open_menu(w)
        xdotool("key", "--delay", "60", *tunables.keys(tunables.caption("M_Exit")))
        about = about_of(proc.pid)
        check("Exit, by its access key, shows the About box", about)
        check("and the mascot is hidden by then", not look.viewable(w))
        if about:
            look.send_delete(about)
        code = exit_code(proc, 20)
        check("closing that box ends the program with exit code 1", code == 1, f"exit {code}")
    finally:
        stop(proc)


# Every signal that would end the process by default ends it through the orderly end.
ENDING = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1,
          signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
          signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX]


class HeldDisplay:
    """A display that takes the program's connection and answers nothing until released,
    so the program is held in its start-up; then it passes everything to the real one."""

    def __init__(self, real):
        self.upstream = f"/tmp/.X11-unix/X{real.lstrip(':').split('.')[0]}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in display_numbers(range(500, 1000)):  # a free one, in the abstract namespace
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        self.display = f":{number}"
        self.listener.listen(4)
        self.connected = threading.Event()
        self.released = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connected.set()
            self.released.wait()
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            for a, b in ((client, server), (server, client)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    @staticmethod
    def _pump(src, dst):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        self.released.set()
        self.listener.close()


def signal_name(signum):
    return signal.Signals(signum).name if signum < signal.SIGRTMIN else (
        f"SIGRTMIN+{signum - signal.SIGRTMIN}")


def check_signal_ends(signum, when, env):
    """Starts the program, brings it to `when`, sends the signal: exit code 1."""
    held = HeldDisplay(os.environ["DISPLAY"]) if when == "at start-up" else None
    proc = start({**env, "DISPLAY": held.display} if held else env)
    try:
        if held:
            ready = held.connected.wait(30)
        else:
            ready = mascot_of(proc)
            if ready and when == "with the About box open":
                look.send_delete(ready)
                ready = about_of(proc.pid, 30)
        if not check(f"{signal_name(signum)} {when}: the program gets there", ready):
            return
        proc.send_signal(signum)
        if held:
            held.released.set()
        code = exit_code(proc, 20)
        check(f"{signal_name(signum)} {when} ends the program with exit code 1", code == 1,
              f"exit {code}")
    finally:
        if held:
            held.close()
        stop(proc)


def check_signals(env):
    for signum in ENDING:
        check_signal_ends(signum, "while it drifts", env)
    for signum in (signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM):
        check_signal_ends(signum, "at start-up", env)
        check_signal_ends(signum, "with the About box open", env)

    # These come from the program's own writes, whose errors tell the trouble: ignored.
    proc = start(env)
    try:
        found = mascot_of(proc)
        if not check("the program starts for SIGPIPE and SIGXFSZ", found):
            return
        for signum in (signal.SIGPIPE, signal.SIGXFSZ):
            proc.send_signal(signum)
            at = look.position(found)
            moved = wait_until(lambda: look.position(found) != at, 10, "a drift step")
            check(f"{signal_name(signum)} leaves it drifting", moved and proc.poll() is None,
                  f"exit {proc.poll()}")
        proc.send_signal(signal.SIGTERM)
        check("and it still ends as usual", exit_code(proc, 20) == 1)
    finally:
        stop(proc)


def main():
    with tempfile.TemporaryDirectory() as home:
        # As under a Wayland session: the program still takes the X display (XWayland).
        env = desktop_env(home, WAYLAND_DISPLAY="wayland-0")
        before = files_under(home)

        bare = {k: v for k, v in env.items() if k != "DISPLAY"}
        done = subprocess.run([flonkie], env=bare, capture_output=True, text=True, timeout=30)
        check("without an X display it says so and ends with exit code 1",
              done.returncode == 1 and "DISPLAY" in done.stderr, f"{done}")

        first = start({**env, "FLONKIE_TEST_SEED": str(tunables.seeds[SLOW])})
        try:
            found = check_mascot(first)
            if found is None:
                return
            w, speed = found
            check(f"started with the seed for the slowest speed, it drifts {SLOW} a tick",
                  speed == SLOW, f"{speed}")
            check_menu_autostart(w, env)
            check_kept_on_the_desktop(w, speed)
            check_about_kept(w, first.pid, speed)
            check_destroyed_by_another_program(w, first, speed, env)

            # A second start, watched for any window it makes.
            code, created = look.windows_made_during(lambda: exit_code(start(env), 20))
            check("a second start exits with code 1", code == 1, f"exit {code}")
            check("a second start makes no window", not created, f"{created}")

            # The window manager's close: the About box first, then the end.
            look.send_delete(w)
            about = about_of(first.pid)
            if about:
                check("closing shows the About box", look.prop(about, "_NET_WM_NAME") == b"About")
                check("and hides the mascot", not look.viewable(w))
                states = look.atom_names(about, "_NET_WM_STATE")
                check("the About box keeps out of the taskbar",
                      "_NET_WM_STATE_SKIP_TASKBAR" in states, f"{states}")
                if os.environ.get("FLONKIE_SHOT"):
                    subprocess.run(["xwd", "-root", "-silent", "-out", os.environ["FLONKIE_SHOT"]])
                look.send_delete(about)
            code = exit_code(first, 20)
            check("the close ends the program with exit code 1", code == 1, f"exit {code}")
        finally:
            stop(first)
        # Its error boxes have come and gone; the autostart folder is the one the user asked for.
        stray = files_under(home) - before - {"config", "config/autostart"}
        check("it left nothing in the home folder but the autostart folder", not stray,
              f"{sorted(stray)}")

        # Destroyed by another program: the end, as after Exit, and no X error.
        proc = start({**env, "FLONKIE_TEST_SEED": str(tunables.seeds[FAST])})
        found = mascot_of(proc)
        if found:
            steps, _ = look.drift_steps(found, 1.5)
            check(f"started with the seed for the fastest speed, it drifts {FAST} a tick",
                  usual_step(steps) == FAST, f"{steps}")
            xdotool("windowclose", found.id)
        code = exit_code(proc, 20)
        output = proc.stdout.read().decode(errors="replace") if code is not None else ""
        check("destroyed by another program, it ends with exit code 1 and no X error",
              code == 1 and "X Error" not in output, f"exit {code}: {output}")
        # No text is typed, so no input method is opened, and the toolkit's notice of it is
        # not passed on.
        check("it says nothing of an input method", "XOpenIM" not in output, output)
        stop(proc)

        if not window_manager():
            # Alt+F4 on the focused character, with no window manager to take the key first.
            proc = start(env)
            found = mascot_of(proc)
            if found:
                _, (px, py) = grab_point(found, region_block(region_file)[1])
                xdotool("mousemove", "--window", found.id, px, py, "click", 1)
                xdotool("key", "alt+F4")
                about = about_of(proc.pid)
                check("Alt+F4 on the character shows the About box", about)
                if about:
                    look.send_delete(about)
                code = exit_code(proc, 20)
                check("and then ends the program with exit code 1", code == 1, f"exit {code}")
            stop(proc)

        check_menu_exit(env)
        check_signals(env)


main()
checks.exit()
