#!/usr/bin/python3
"""The finished native program as a neighbour on a desktop: what it leaves to others.

usage: wm_neighbour.py STATE PROGRAM
  STATE    the settings xvfb-env.sh wrote (display, its cookie, the window manager)
  PROGRAM  the native program
Checked: a locker's own window stays above the mascot while other windows come and go;
the focus owner is unchanged by its start and by clicks on it; Alt+F4 after a click on it
takes the Exit way (the About box) and never closes the window that was active, while
another key, another program's override-redirect window, the pointer leaving or a second
or two after the click free the keyboard, a drag leaves it free, keys typed after a click
("hello", Alt+Tab) reach the window or the manager they were meant for, whole, and a
locker started after the click still locks; the window manager's own menus and switcher
stay above it; the pixels around its outline are the desktop's (no shadow, halo or square
from a compositor).
"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
from contextlib import nullcontext

from Xlib import X, Xatom, error
from Xlib.ext import shape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import (Checks, desktop_env, hold, kill_tree, note, read_state, stop,  # noqa: E402
                          wait_until)
from xlook import Look, xdotool  # noqa: E402

state_file, program = sys.argv[1:3]
settings = read_state(state_file)
wm = settings.get("WM", "none")
managed = wm not in ("none", "picom")
# Wayland compositors: their Xwayland shows no lock screen of an X locker, and only sway's
# screen can be read (by the screencopy protocol).
wayland = wm in ("mutter-wayland", "kwin-wayland", "sway")
os.environ["DISPLAY"] = settings["DISPLAY"]
if settings.get("XAUTHORITY"):
    os.environ["XAUTHORITY"] = settings["XAUTHORITY"]
look = Look(quiet=True)
d, root = look.d, look.root
SW, SH = look.screen
checks = Checks()
TRIES = 5
# A difference in a channel beyond this is something drawn; less is a compositor's dither.
TOLERANCE = 8


def as_user(user, *command):
    """A command as an unprivileged user, where the tests run as root."""
    if user:
        return ["setpriv", f"--reuid={user}", "--regid=nogroup", "--clear-groups", *command]
    return list(command)


def in_sway(*command, env=()):
    """A command as a client of sway's session: as its user, with its runtime folder."""
    return as_user(settings.get("SWAY_USER"), "env",
                   f"XDG_RUNTIME_DIR={settings['SWAY_RUNTIME']}",
                   f"WAYLAND_DISPLAY={settings['WAYLAND_DISPLAY']}",
                   f"SWAYSOCK={settings.get('SWAYSOCK', '')}", *env, *command)


def sway_seat():
    """sway's seat as its IPC tells it; asking is also a round trip to the compositor."""
    out = subprocess.run(in_sway("swaymsg", "-r", "-t", "get_seats"), capture_output=True,
                         check=True, timeout=30).stdout
    return json.loads(out)[0]


def on_seat(*command):
    """A one-shot input tool (wtype) as a client of sway. It may end right after sending, and
    a compositor that finds the hang-up beside its last requests drops those unread: the
    connection is handed to the tool (WAYLAND_SOCKET) and held here until the compositor
    has answered a question asked after the tool ended."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.connect(os.path.join(settings["SWAY_RUNTIME"], settings["WAYLAND_DISPLAY"]))
        fd = sock.fileno()
        subprocess.run(in_sway(*map(str, command), env=[f"WAYLAND_SOCKET={fd}"]),
                       pass_fds=(fd,), check=True, timeout=30)
        sway_seat()


class SeatDevices:
    """For the checks' length, a keyboard on sway's seat, which has none (headless):
    wayvnc's, unused but there. Without it each wtype's own keyboard comes and goes, and a
    key typed on one that Xwayland has not taken yet goes nowhere. Its socket, in the
    session's runtime folder, takes no one but the session's user."""

    def __enter__(self):
        vnc = os.path.join(settings["SWAY_RUNTIME"], "vnc")
        if os.path.exists(vnc):
            os.unlink(vnc)  # an earlier session's
        self.proc = subprocess.Popen(in_sway("wayvnc", "-C", "/dev/null", "-u", vnc),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keyboard = 2  # of the seat's capabilities
        if not wait_until(lambda: sway_seat()["capabilities"] & keyboard, 20,
                          "wayvnc's keyboard on the seat"):
            raise RuntimeError(f"no keyboard on sway's seat: {sway_seat()}")
        return self

    def __exit__(self, *_):
        stop(self.proc)


def screenshot():
    """The screen as shown, (width, bytes per pixel, pixels with red first), or None."""
    if wm == "sway":
        out = subprocess.run(in_sway("grim", "-t", "ppm", "-"), capture_output=True, check=True,
                             timeout=30).stdout
        magic, size, _, data = out.split(b"\n", 3)
        assert magic == b"P6"
        return int(size.split()[0]), 3, data, (0, 1, 2)
    if wayland:
        return None
    data = root.get_image(0, 0, SW, SH, X.ZPixmap, 0xffffffff).data
    return SW, 4, data, (2, 1, 0)  # the server's pixels are blue first


def settled_screenshot():
    """The screen once a compositor has finished painting it: two pictures a moment apart
    that agree (a compositor that has just started may show black at first)."""
    shot = screenshot()
    for _ in range(10):
        if shot is None:
            return None
        hold(0.3, "the screen to settle")
        again = screenshot()
        if again[2] == shot[2]:
            return again
        shot = again
    return shot


def pixel(shot, x, y):
    width, bpp, data, order = shot
    i = (y * width + x) * bpp
    return tuple(data[i + k] for k in order)


def differs(a, b):
    return max(abs(p - q) for p, q in zip(a, b)) > TOLERANCE


class Program:
    def __init__(self, home):
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([program], env=desktop_env(home), stdout=self.log,
                                     stderr=subprocess.STDOUT)

    def windows(self, role):
        return look.windows_of(self.proc.pid, role, shown=True)

    def mascot(self):
        found = wait_until(lambda: self.windows("TF_Flonkie"), 30, "the mascot window")
        return found[0] if found else None

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-600:]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.proc.send_signal(signal.SIGCONT)
        stop(self.proc)


def outline(w):
    """The mascot's outline on the screen as a set of points: its input shape, which is
    the outline whatever visual it is drawn in."""
    x, y = look.position(w)
    points = set()
    for r in w.shape_get_rectangles(shape.SK.Input).rectangles:
        points.update((x + px, y + py) for py in range(r.y, r.y + r.height)
                      for px in range(r.x, r.x + r.width))
    return points


class Still:
    """The program stopped, so that its window holds still for a picture, and the
    compositor given time to show it there."""

    def __init__(self, proc):
        self.proc = proc

    def __enter__(self):
        self.proc.proc.send_signal(signal.SIGSTOP)
        hold(0.7, "the compositor's next frames, showing the window where it stopped")

    def __exit__(self, *_):
        self.proc.proc.send_signal(signal.SIGCONT)


def other_window(x, y, width, height, name="another program"):
    """A plain window of another client, shown (and managed, under a manager)."""
    screen = d.screen()
    other = root.create_window(x, y, width, height, 0, screen.root_depth, X.InputOutput,
                               X.CopyFromParent, background_pixel=screen.white_pixel)
    other.set_wm_name(name)
    other.set_wm_class("other", "Other")
    other.map()
    d.sync()
    wait_until(lambda: look.viewable(other) and (not managed or look.prop(other, "WM_STATE")),
               20, f"{name} to be shown")
    return other


def activate(other):
    look.send_message(other, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    look.barrier()


def focus_owner():
    focus = d.get_input_focus().focus
    active = look.prop(root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
    return (focus if isinstance(focus, int) else focus.id), list(active or [])


def exists(w):
    try:
        w.get_geometry()
        return True
    except error.XError:
        return False


def focused(other):
    """Once the other window holds the focus and is the active one."""
    activate(other)

    def settled():
        focus, active = focus_owner()
        return focus == other.id and active in ([], [other.id])

    wait_until(settled, 10, "the other window to hold the focus and be the active one")


def check_focus(home):
    other = other_window(40, 40, 300, 200)
    focused(other)
    before = focus_owner()
    with Program(home) as proc:
        w = proc.mascot()
        if checks.check("focus: the mascot appears", w, proc.output()):
            hold(2, "the mascot's start and first ticks, which must not take the focus")
            after = focus_owner()
            checks.check("focus: the mascot's start leaves the focus and the active window as"
                         " they were", after == before, f"before {before}, after {after}")
    other.destroy()
    d.sync()


def interior_point(w):
    """A point well inside the outline that is on the screen, in window coordinates."""
    x, y = look.position(w)
    inside = outline(w)
    for px, py in sorted(inside, key=lambda p: abs(p[0] - x - 108) + abs(p[1] - y - 107)):
        if all((px + dx, py + dy) in inside for dx in (-8, 8) for dy in (-8, 8)) and \
                20 <= px < SW - 20 and 20 <= py < SH - 20:
            return px - x, py - y
    return None


def clicked(proc):
    """The mascot once it has been clicked, or None when it never came on the screen."""
    w = proc.mascot()
    point = w and wait_until(lambda: interior_point(w), 60, "the mascot on the screen")
    if not point:
        return None
    # Under sway too through the X server, as its Xwayland takes it. Clicks from one-shot
    # virtual pointers on sway's seat (wlroots' virtual-pointer) reached a still window of
    # no manager's, but on the mascot over a managed window sway 1.7 mostly handed them to
    # that window or to none, the mascot moving or held still.
    xdotool("mousemove", "--window", w.id, *point, "click", 1)
    hold(0.3, "the click's focus to arrive")
    return w


# The keys as wtype types them: modifiers held (-M) and let go (-m), keys pressed (-P), let
# go (-p) or both (-k), text.
# Alt as a keyboard sends it: its key, and the modifier it sets.
WTYPE_KEYS = {"alt+F4": ["-P", "Alt_L", "-M", "alt", "-k", "F4", "-m", "alt", "-p", "Alt_L"],
              "alt+Tab": ["-M", "alt", "-k", "Tab", "-m", "alt"], "a": ["-k", "a"],
              "hello": ["hello"]}


def press(keys):
    """Keys as a user types them: under sway from a keyboard of its seat (a virtual one), so
    that the compositor's own handling of keys is part of the check; elsewhere through the
    X server, as the window manager's key grabs see a keyboard's."""
    if wm == "sway":
        on_seat("wtype", *WTYPE_KEYS[keys])
    elif keys == "hello":
        xdotool("type", "--delay", 40, keys)
    else:
        xdotool("key", keys)


class Typist:
    """Another program's window that keeps what is typed into it."""

    def __init__(self, x, y, name="another program"):
        self.w = other_window(x, y, 300, 200, name)
        self.w.change_attributes(event_mask=X.KeyPressMask)
        d.sync()

    def typed(self):
        """What came since the last look: the key events' text, in order."""
        d.sync()
        text = ""
        while d.pending_events():
            e = d.next_event()
            if e.type == X.MappingNotify:  # a virtual keyboard's own map (wtype's)
                d.refresh_keyboard_mapping(e)
            elif e.type == X.KeyPress and e.window.id == self.w.id:
                text += d.lookup_string(d.keycode_to_keysym(e.detail, 0)) or ""
        return text

    def destroy(self):
        self.w.destroy()
        d.sync()


def active():
    return (look.prop(root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW) or [0])[0]


def switched_from(typist):
    """Whether the manager made another window the active one, a moment after Alt+Tab."""
    return bool(wait_until(lambda: active() not in (0, look.top_level(typist.w).id,
                                                    typist.w.id), 3,
                           "another window to become the active one"))


def check_alt_f4(home):
    other = other_window(SW - 340, SH - 240, 300, 200)
    about, gone, seen = 0, 0, []
    for attempt in range(TRIES):
        activate(other)
        with Program(home) as proc:
            if not clicked(proc):
                seen.append(f"try {attempt + 1}: no mascot on the screen {proc.output()!r}")
                continue
            press("alt+F4")
            shown = wait_until(lambda: proc.windows("TF_About"), 10, "the About box")
            about += bool(shown)
            if not exists(other):
                gone += 1
                seen.append(f"try {attempt + 1}: the other window closed")
        if not exists(other):
            other = other_window(SW - 340, SH - 240, 300, 200)
    checks.check(f"Alt+F4: after a click on the mascot it shows the About box {TRIES} times "
                 f"of {TRIES}, and never closes the active window",
                 about == TRIES and gone == 0, f"About {about} of {TRIES}; {seen}")
    other.destroy()
    d.sync()


def check_typing_after_click(home):
    """Keys after a click on the mascot reach the window they were meant for, all of them;
    the manager's Alt+Tab switches windows."""
    second = other_window(40, SH - 240, 300, 200, "a second program")
    # The last shown: sway, which asks to be activated nothing more than urgency, focuses it
    # as it comes, and nothing here takes the focus from it there.
    typist = Typist(SW - 340, SH - 240, "the typist")
    refocus = (lambda: None) if wm == "sway" else (lambda: focused(typist.w))
    refocus()
    # What this manager does with Alt+Tab at all, the mascot not touched.
    press("alt+Tab")
    switches = switched_from(typist)
    note(f"{wm}: Alt+Tab {'switches windows' if switches else 'switches nothing here'}")
    with Program(home) as proc:
        for what, then, keys in [("the pointer still on it", None, "hello"),
                                 ("a click back into the window", "click", "hello"),
                                 ("the pointer still on it", None, "alt+Tab"),
                                 ("the pointer moved away", "away", "alt+Tab")]:
            refocus()
            typist.typed()
            if not checks.check(f"typing after a click and {what}: the mascot appears and is "
                                "clicked", clicked(proc), proc.output()):
                break
            if then:
                g = typist.w.get_geometry()
                gx, gy = look.position(typist.w)
                xdotool("mousemove", gx + g.width // 2, gy + g.height // 2,
                        *(["click", 1] if then == "click" else []))
            press(keys)
            if keys == "hello":
                got = typist_typed_settled(typist)
                checks.check(f"\"hello\" after a click and {what}: the window with the focus "
                             "gets all of it", got == "hello", f"it got {got!r}")
            elif switches:
                checks.check(f"Alt+Tab after a click and {what}: the manager switches windows",
                             switched_from(typist), f"active {active():#x}")
            else:
                note(f"Alt+Tab after a click and {what}: nothing to switch under {wm}")
    second.destroy()
    typist.destroy()


def typist_typed_settled(typist):
    """All that comes within a moment of the last key."""
    text = ""
    quiet_since = time.monotonic()
    while time.monotonic() - quiet_since < 0.6:
        more = typist.typed()
        if more:
            text += more
            quiet_since = time.monotonic()
        time.sleep(0.05)
    return text


def can_grab_keyboard():
    """Whether this client, as any other program, can take the keyboard now; it gives it
    back at once."""
    taken = root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
    if taken == X.GrabSuccess:
        d.ungrab_keyboard(X.CurrentTime)
        d.sync()
    return taken == X.GrabSuccess


def key_a():
    press("a")


def override_window():
    """Another program's own window, as its menu or tooltip is: shown above the rest, no
    manager's."""
    screen = d.screen()
    w = root.create_window(SW // 2 - 60, 20, 120, 40, 0, screen.root_depth, X.InputOutput,
                           X.CopyFromParent, background_pixel=screen.black_pixel,
                           override_redirect=True)
    w.map()
    d.sync()
    return w


def pointer_away():
    xdotool("mousemove", 5, SH - 5)


# What follows a click on the mascot, and how long the keyboard may stay held after it: a
# key, another program's window or the pointer leaving free it at once; with nothing, it is
# free well before two seconds.
AFTER_CLICK = [
    ("one other key", key_a, 0.5),
    ("another program's override-redirect window", override_window, 0.5),
    ("the pointer moved off it", pointer_away, 0.5),
    ("nothing", None, 2.0 - 0.3),  # clicked() waited 0.3 s
]


def check_keyboard_after_click(home):
    """After a click, the mascot holds the keyboard for Alt+F4 only: then it lets it go, and
    the focus stays where it was."""
    other = other_window(SW - 340, SH - 240, 300, 200)
    for what, act, seconds in AFTER_CLICK:
        focused(other)
        before = focus_owner()[0]
        with Program(home) as proc:
            if not checks.check(f"after a click and {what}: the mascot appears and is clicked",
                                clicked(proc), proc.output()):
                continue
            held = not can_grab_keyboard()  # for Alt+F4
            made = act() if act else None
            start = time.monotonic()
            free = wait_until(can_grab_keyboard, seconds,
                              "the keyboard to be free for another client")
            took = time.monotonic() - start
            note(f"after a click and {what}: the keyboard free after {took:.1f} s")
            checks.check(f"after a click and {what}: the mascot holds the keyboard, then "
                         f"another client can grab it within {seconds:.1f} s", held and free,
                         f"held after the click alone: {held}, free: {free}")
            after = focus_owner()[0]
            checks.check(f"after a click and {what}: the focus stays where it was",
                         after == before, f"before {before:#x}, after {after:#x}")
            if made:
                made.destroy()
                d.sync()
    other.destroy()
    d.sync()


def check_grab_after_drag(home):
    """A drag is no click: another program's grab 0.3 s after it succeeds."""
    with Program(home) as proc:
        w = proc.mascot()
        point = w and wait_until(lambda: interior_point(w), 60, "the mascot on the screen")
        if not checks.check("a grab after a drag: the mascot appears", point, proc.output()):
            return
        xdotool("mousemove", "--window", w.id, *point, "mousedown", 1)
        for _ in range(5):
            xdotool("mousemove_relative", "--sync", "--", -12, 9)
            time.sleep(0.05)
        xdotool("mouseup", 1)
        hold(0.3, "a screenshot tool started after the drag")
        checks.check("another program's keyboard grab 0.3 s after a drag succeeds at once",
                     can_grab_keyboard())


def wholly_on_screen(w):
    g = w.get_geometry()

    def on_screen():
        x, y = look.position(w)
        return 0 <= x <= SW - g.width and 0 <= y <= SH - g.height

    wait_until(on_screen, 60, "the mascot wholly on the screen")


def check_outline(home):
    before = settled_screenshot()
    if before is None:
        note(f"{wm}: its screen cannot be read here; no pixel check")
        return
    with Program(home) as proc:
        w = proc.mascot()
        if not checks.check("outline: the mascot appears", w, proc.output()):
            return
        hold(1, "the mascot's first paints")
        wholly_on_screen(w)
        with Still(proc):
            x, y = look.position(w)
            g = w.get_geometry()
            inside = outline(w)
            now = screenshot()
    # The desktop once the mascot is gone too: what changed meanwhile of itself (a panel's
    # clock) is no pixel of the mascot's.
    wait_until(lambda: not look.viewable(w), 10, "the mascot gone")
    after = settled_screenshot()
    margin = 16  # a shadow or halo reaches this far beyond the window
    outside, drawn = [], 0
    for py in range(max(0, y - margin), min(SH, y + g.height + margin)):
        for px in range(max(0, x - margin), min(SW, x + g.width + margin)):
            changed = differs(pixel(now, px, py), pixel(before, px, py))
            if (px, py) in inside:
                drawn += changed
            elif changed and differs(pixel(now, px, py), pixel(after, px, py)):
                outside.append((px - x, py - y, pixel(now, px, py), pixel(before, px, py)))
    checks.check("outline: the mascot is drawn inside its outline", drawn > len(inside) // 2,
                 f"{drawn} of {len(inside)} points changed")
    checks.check(f"outline: pixels around it are the desktop's (depth {g.depth}: no shadow, "
                 "halo or square)", not outside,
                 f"{len(outside)} differ, such as (x, y, now, before) {outside[:4]}")


def depth_becomes(proc, depth):
    """The mascot, once it is a window of that depth."""
    def found():
        for w in proc.windows("TF_Flonkie"):
            try:
                if w.get_geometry().depth == depth:
                    return w
            except error.XError:
                pass
        return None

    return wait_until(found, 20, f"the mascot in a window of depth {depth}")


def as_seen(proc, w):
    """The mascot held still on the screen: (its outline's points, its place and size, the
    screen's picture)."""
    wholly_on_screen(w)
    with Still(proc):
        x, y = look.position(w)
        g = w.get_geometry()
        return outline(w), (x, y, g.width, g.height), screenshot()


def stray_around(proc, w):
    """The points around the outline that differ from the desktop's: seen against a picture
    taken once the mascot moved on, away from where it was then."""
    earlier, (x0, y0, _, _), before = as_seen(proc, w)
    wait_until(lambda: abs(look.position(w)[0] - x0) > 40, 30, "the mascot to drift on")
    inside, (x, y, width, height), now = as_seen(proc, w)
    return [(px - x, py - y) for py in range(max(0, y - 16), min(SH, y + height + 16))
            for px in range(max(0, x - 16), min(SW, x + width + 16))
            if (px, py) not in inside and (px, py) not in earlier and
            differs(pixel(now, px, py), pixel(before, px, py))]


def check_compositor_comes_and_goes(home):
    """On a bare display: a compositor with shadows starts, then ends, while the mascot
    runs."""
    with Program(home) as proc:
        w = proc.mascot()
        if not checks.check("compositor at run time: the mascot appears", w, proc.output()):
            return
        picom = subprocess.Popen(["picom", "--config", "/dev/null", "--backend", "xrender",
                                  "--shadow"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            argb = depth_becomes(proc, 32)
            stray = stray_around(proc, argb) if argb else None
            checks.check("compositor at run time: once one runs, the mascot is drawn in 32 "
                         "bits with nothing around its outline", argb and not stray,
                         f"depth-32 window {bool(argb)}, {len(stray or [])} points around differ")
        finally:
            picom.kill()
            picom.wait()
        plain = depth_becomes(proc, d.screen().root_depth)
        shaped = plain and len(plain.shape_get_rectangles(shape.SK.Bounding).rectangles) > 1
        checks.check("compositor at run time: once it is gone, the mascot is a plain window "
                     "cut by the X shape again", shaped,
                     f"plain window {bool(plain)}, shaped {bool(shaped)}")


def start_locker(name, home):
    """The locker's process and its full-screen override-redirect window, or None."""
    if name == "i3lock":
        # Green: what the check looks for where the mascot is.
        proc = subprocess.Popen(["i3lock", "-n", "-c", "00ff00"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    else:
        # It refuses to lock for root: as an unprivileged user, with a home of that user's.
        user = "nobody" if os.geteuid() == 0 else None
        saver = os.path.join(home, "saver")
        os.makedirs(saver, exist_ok=True)
        with open(os.path.join(saver, ".xscreensaver"), "w") as f:
            f.write("mode: blank\nlock: True\nsplash: False\nfade: False\nunfade: False\n")
        if user:
            subprocess.run(["chown", "-R", user, saver], check=True)
        env = ["env", "-i", f"DISPLAY={os.environ['DISPLAY']}", f"HOME={saver}",
               "PATH=/usr/bin:/bin"]
        proc = subprocess.Popen(as_user(user, *env, "xscreensaver", "-no-splash"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        wait_until(lambda: subprocess.run(as_user(user, *env, "xscreensaver-command", "-lock"),
                                          capture_output=True).returncode == 0,
                   20, "xscreensaver to take a lock request", interval=0.5)

    def window():
        for c in root.query_tree().children:
            try:
                a, g = c.get_attributes(), c.get_geometry()
            except error.XError:
                continue
            if a.override_redirect and a.map_state == X.IsViewable and \
                    (g.width, g.height) == (SW, SH) and look.prop(c, "WM_CLASS") and \
                    name.encode() in look.prop(c, "WM_CLASS").lower():
                return c
        return None

    return proc, wait_until(window, 30, f"{name}'s lock window")


def busy_neighbour(corner, seconds):
    """Another client maps, moves and resizes windows for a while, in a corner."""
    x0, y0 = corner
    windows = []
    steps = int(seconds / 0.2)
    for i in range(steps):
        if i % 5 == 0:
            windows.append(other_window(x0, y0, 80, 60, f"busy {i}"))
        for k, w in enumerate(windows):
            w.configure(x=x0 + (i * 7 + k * 13) % 60, y=y0 + (i * 5) % 40,
                        width=60 + (i * 3) % 40, height=50 + (i * 2) % 30)
        d.sync()
        hold(0.2, "another client's next change")
    for w in windows:
        w.destroy()
    d.sync()


def picture(proc, w):
    """The mascot as shown: each point of its outline on the screen, relative to the window,
    with its pixel, once it is wholly on the screen."""
    wholly_on_screen(w)
    with Still(proc):
        x, y = look.position(w)
        shot = screenshot()
        return {(px - x, py - y): pixel(shot, px, py) for px, py in outline(w)
                if 0 <= px < SW and 0 <= py < SH}


def locker_shown(lock, w):
    """Whether the screen shows the lock window's own pixels away from the mascot, on a grid
    of points; None where its pixels cannot be read."""
    try:
        # In the server's own order, as screenshot() gives the root's.
        own = (SW, 4, lock.get_image(0, 0, SW, SH, X.ZPixmap, 0xffffffff).data, (2, 1, 0))
    except error.XError:
        return None
    shot = screenshot()
    x, y = look.position(w)
    g = w.get_geometry()
    points = [(px, py) for py in range(8, SH, 48) for px in range(8, SW, 48)
              if not (x - 16 <= px < x + g.width + 16 and y - 16 <= py < y + g.height + 16)]
    same = sum(not differs(pixel(shot, px, py), pixel(own, px, py)) for px, py in points)
    return same >= len(points) * 9 // 10


def stacking_seen(lock, w):
    """The root's shown children, bottom first, as the check's failure shows them."""
    rows = []
    for c in root.query_tree().children:
        try:
            a, g = c.get_attributes(), c.get_geometry()
        except error.XError:
            continue
        if a.map_state == X.IsViewable:
            role = " (the lock)" if c.id == lock.id else " (the mascot)" if c.id == w.id else ""
            rows.append(f"{c.id:#x} {g.width}x{g.height}+{g.x}+{g.y} override-redirect "
                        f"{a.override_redirect}{role}")
    return "; ".join(rows)


def check_locker(home, name):
    with Program(home) as proc:
        w = proc.mascot()
        if not checks.check(f"{name}: the mascot appears", w, proc.output()):
            return
        hold(1, "the mascot's first paints")
        own = picture(proc, w)
        locker, lock = start_locker(name, home)
        try:
            if not checks.check(f"{name}: the locker shows its full-screen window", lock):
                return
            x, y = look.position(w)
            # The corner farthest from the mascot, where its drift takes it last.
            corner = (20 if x > SW // 2 else SW - 200, 20 if y > SH // 2 else SH - 150)
            busy_neighbour(corner, 4)
            # A compositor can miss a window's first paint: marco, on a loaded machine, then
            # shows nothing of the lock window (the desktop as it was, mascot and all) until
            # the locker draws again. The check is about the mascot, so the locker is asked
            # to draw again first.
            shown = locker_shown(lock, w)
            if shown is False:
                note(f"{name}: the compositor shows nothing of the lock window; it is asked "
                     "to draw again")
                lock.clear_area(exposures=True)
                d.sync()
                hold(0.5, "the locker to draw again")
                shown = locker_shown(lock, w)

            # The locker draws what it likes; where it is above, the mascot's own pixels
            # are seen at few points at most, where the two happen to agree.
            def seen():
                locked = picture(proc, w)
                common = [p for p in own if p in locked]
                return common, [p for p in common if not differs(own[p], locked[p])]

            # Staying above is what counts: a locker that wins its place back at once (as
            # i3lock does when a manager raises a frame over it) may be caught in between,
            # one that leaves the mascot over it (for up to a minute) is caught in each.
            for _ in range(5):
                common, same = seen()
                if common and len(same) < len(common) // 5:
                    break
                hold(0.3, "the locker to win its place back")
            checks.check(f"{name}: while another client maps, moves and resizes windows, the "
                         "lock window stays above the mascot (its outline shows the locker's "
                         "pixels, not the mascot's)", common and len(same) < len(common) // 5,
                         f"{len(same)} of {len(common)} points of the outline show the mascot; "
                         f"the lock window {'above' if look.above(lock, w) else 'below'} it, "
                         f"shown away from it: {shown}; shown windows, bottom first: "
                         f"{stacking_seen(lock, w)}")
        finally:
            # xscreensaver's helpers run on in groups of their own, and would come back
            # over the next check's screen.
            kill_tree(locker.pid)
            locker.wait()


def managers_window_since(before):
    """A window the window manager's own client has shown since `before` (the shown
    top-level windows then), that frames no other program's window: a menu, a switcher."""
    owner = d.get_selection_owner(look.atom(f"WM_S{d.get_default_screen()}"))
    mask = d.display.info.resource_id_mask
    if not owner:
        return None
    for c in root.query_tree().children:
        if c.id in before or c.id & ~mask != owner.id & ~mask or not look.viewable(c):
            continue
        try:
            frames = any(look.prop(k, "WM_STATE") for k in look.all_windows(c))
            if not frames and c.get_geometry().width > 40:
                return c
        except error.XError:
            continue
    return None


def can_grab_pointer():
    """Whether this client, as any other program, can take the pointer now; it gives it
    back at once."""
    taken = root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                              X.CurrentTime)
    if taken == X.GrabSuccess:
        d.ungrab_pointer(X.CurrentTime)
        d.sync()
    return taken == X.GrabSuccess


def drag_to(w, x, y):
    """Drags the mascot so that its top-left corner comes near (x, y), and waits until it has
    let the pointer go: a click meant for another window must not reach the mascot."""
    point = wait_until(lambda: interior_point(w), 30, "the mascot on the screen")
    wx, wy = look.position(w)
    xdotool("mousemove", "--window", w.id, *point, "mousedown", 1)
    xdotool("mousemove", "--sync", x + point[0], y + point[1])
    hold(0.3, "the mascot to follow")
    xdotool("mouseup", 1)
    wait_until(can_grab_pointer, 10, "the mascot to let the pointer go")
    return wx, wy


def check_manager_window(proc, w, what, open_it, close_it, over=False):
    """A window of the manager's own shown over the mascot stays above it: its stacking,
    and the outline's points under it show it, not the mascot; `over` when it must cover
    part of the outline."""
    before = look.shown_top_levels()
    open_it()
    menu = wait_until(lambda: managers_window_since(before), 10, f"{what} to show")
    if not checks.check(f"{what}: it shows", menu, stacking_seen(w, w)):
        close_it()
        return
    hold(0.5, "the mascot's next ticks, which would restack it")
    above = look.above(menu, w)
    g = menu.get_geometry()
    with Still(proc):
        shot = screenshot()
        close_it()
        wait_until(lambda: not look.viewable(menu), 5, f"{what} to close")
        hold(0.4, "the screen without it")
        bare = screenshot()
        under = [p for p in outline(w) if g.x <= p[0] < g.x + g.width and
                 g.y <= p[1] < g.y + g.height and 0 <= p[0] < SW and 0 <= p[1] < SH]
    shown = sum(differs(pixel(shot, *p), pixel(bare, *p)) for p in under) if shot else 0
    note(f"{what}: {len(under)} points of the mascot's outline under it")
    pictured = shot is None or (not under and not over) or \
        (under and shown >= len(under) * 7 // 10)
    checks.check(f"{what}: it is stacked above the mascot and its rows are seen over it",
                 above and pictured,
                 f"above: {above}; {shown} of {len(under)} points of the outline under it "
                 f"show it; {stacking_seen(menu, w)}")


def check_manager_windows(home):
    """openbox's menus and switcher are its own windows, not override-redirect ones, or
    stacked just above its frames: they stay above the mascot all the same."""
    with Program(home) as proc:
        w = proc.mascot()
        if not checks.check("the manager's windows: the mascot appears", w, proc.output()):
            return
        drag_to(w, SW // 2 - 108, SH // 2 - 107)

        def desktop_menu():
            # Where the pointer clicks: through a clear point of the mascot's rectangle onto
            # the desktop, the mascot held still meanwhile, so that the menu opens over it.
            with Still(proc):
                x, y = look.position(w)
                g = w.get_geometry()
                inside = outline(w)
                others = [c.get_geometry() for c in root.query_tree().children
                          if c.id != w.id and look.viewable(c)]

                def desktop(px, py):
                    return all((px + dx, py + dy) not in inside and
                               not any(o.x <= px + dx < o.x + o.width and
                                       o.y <= py + dy < o.y + o.height for o in others)
                               for dx in (-4, 0, 4) for dy in (-4, 0, 4))

                clear = next(((px, py) for py in range(y + 20, y + g.height - 20, 4)
                              for px in range(x + 20, x + g.width - 20, 4)
                              if desktop(px, py)), None)
                if checks.check("the manager's windows: a clear point in the mascot's "
                                "rectangle", clear):
                    xdotool("mousemove", *clear, "click", 3)

        check_manager_window(proc, w, "openbox's desktop menu", desktop_menu,
                             lambda: xdotool("key", "Escape"), over=True)
        # Shown only now: the desktop menu opens where the desktop shows. The window menu
        # opens at the window's corner: that corner in the middle, and the mascot over it.
        second = other_window(40, 40, 300, 200, "a second program")
        typist = Typist(SW - 340, SH - 240, "the typist")
        typist.w.configure(x=SW // 2, y=SH // 2)
        focused(typist.w)
        drag_to(w, SW // 2 - 108, SH // 2 - 107)
        xdotool("mousemove", 5, SH - 5)
        check_manager_window(proc, w, "openbox's window menu (Alt+Space)",
                             lambda: xdotool("key", "alt+space"),
                             lambda: xdotool("key", "Escape"))
        check_manager_window(proc, w, "openbox's Alt+Tab switcher",
                             lambda: xdotool("keydown", "alt", "key", "Tab"),
                             lambda: xdotool("keyup", "alt"))
        second.destroy()
        typist.destroy()


def check_locker_after_click(home):
    """A user who clicked the mascot and went away: the idle locker still locks."""
    with Program(home) as proc:
        w = clicked(proc)
        if not checks.check("i3lock after a click: the mascot appears and is clicked", w,
                            proc.output()):
            return
        hold(1, "the user gone from the mascot for a moment")
        locker, lock = start_locker("i3lock", home)
        try:
            # It ends, about a second after its last try, when it cannot grab the keyboard.
            hold(2.5, "i3lock's tries at the keyboard and its end if they fail")
            locking = locker.poll() is None
            above = bool(lock) and look.above(lock, w)
            checks.check("i3lock after a click on the mascot: it takes the keyboard and its "
                         "window stays above the mascot", locking and above,
                         f"i3lock {'runs' if locking else f'ended, code {locker.returncode}'}, "
                         f"its window {'above' if above else 'not above'} the mascot")
        finally:
            locker.kill()
            locker.wait()


def main(home):
    print(f"window manager {wm}, native build, screen {SW}x{SH}")
    # First: the picture of the desktop without the mascot must hold nothing of another
    # check's windows.
    check_outline(home)
    check_focus(home)
    check_alt_f4(home)
    check_keyboard_after_click(home)
    check_grab_after_drag(home)
    check_typing_after_click(home)
    if wm.startswith("openbox"):
        check_manager_windows(home)
    if wm == "none":
        check_compositor_comes_and_goes(home)
    if wayland:
        note(f"{wm}: an X locker locks nothing on a Wayland compositor; no locker checks")
    else:
        for name in ("xscreensaver", "i3lock"):
            check_locker(home, name)
        check_locker_after_click(home)


with tempfile.TemporaryDirectory() as home, SeatDevices() if wm == "sway" else nullcontext():
    main(home)
checks.exit()
