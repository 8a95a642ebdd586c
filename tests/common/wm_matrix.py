#!/usr/bin/python3
"""The finished program on a desktop: what a window manager (or none) must not undo.

usage: wm_matrix.py STATE PROGRAM [--wine]
  STATE    the settings xvfb-env.sh wrote (display, its cookie, the window manager), and
           for --wine the WINEPREFIX (one per display: its processes keep their display)
  PROGRAM  the native program, or with --wine the Windows one, run by wine
The windows are found from outside: the process's _NET_WM_PID, then the role the native
build sets, or the caption Wine copies from the Windows one.
"""
import os
import select
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, error
from Xlib.ext import shape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import Checks, exit_code, note, read_state, stop, wait_until  # noqa: E402
from tunables import Tunables  # noqa: E402
from xlook import Look, drag, interior, xdotool  # noqa: E402

state_file, program = sys.argv[1:3]
wine = "--wine" in sys.argv[3:]
settings = read_state(state_file)
wm = settings.get("WM", "none")
managed = wm not in ("none", "picom")
os.environ["DISPLAY"] = settings["DISPLAY"]
if settings.get("XAUTHORITY"):
    os.environ["XAUTHORITY"] = settings["XAUTHORITY"]

look = Look(quiet=True)  # windows of others may go at any time
d, root = look.d, look.root
SW, SH = look.screen
checks = Checks(uncounted="wine")
tunables = Tunables()


# Under Wine, all but these rest on whether Wine hands the window to the window manager,
# which Wine decides for itself (it manages a window once it has been activated, as every
# shown main window is): they are shown, marked "wine", and not counted.
WINE_COUNTS = ("the mascot window appears", "close request")
# These list minimise among a window's allowed actions whatever its hints say; there a
# minimised About box must come back instead.
LISTS_MINIMISE_ALWAYS = ("openbox", "openbox+picom", "kwin", "kwin-wayland")


def check(name, ok, detail=""):
    return checks.check(name, ok, detail, counted=not wine or name.startswith(WINE_COUNTS))


class Program:
    def __init__(self, home):
        self.log = open(os.path.join(home, f"program-{time.monotonic_ns()}.log"), "w+b")
        env = {**os.environ, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_RUNTIME_DIR": os.path.join(home, "run")}
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        if wine:
            # Wine's own errors only, for a failure to show why a window did not come.
            env.update(WINEPREFIX=settings["WINEPREFIX"], WINEDEBUG="-all,err+all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
            command = ["wine", program]
        else:
            command = [program]
        self.proc = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-800:]

    def windows(self, kind):
        """Viewable windows of the process: kind "mascot" or "about"."""
        role = {"mascot": b"TF_Flonkie", "about": b"TF_About"}[kind]
        caption = {"mascot": b"Flonkie", "about": b"About"}[kind]
        found = []
        for w in look.windows_of(self.proc.pid, shown=True):
            # Wine sets no role; it copies the caption, also onto the application's hidden
            # window, which is never as large as the mascot.
            if look.prop(w, "WM_WINDOW_ROLE") == role if not wine else \
                    look.prop(w, "WM_NAME") == caption and w.get_geometry().width > 50:
                found.append(w)
        return found

    def window(self, kind, timeout=20):
        def ended():
            """the program has ended"""
            return self.proc.poll() is not None

        found = wait_until(lambda: self.windows(kind), timeout, f"the {kind} window",
                           give_up=ended)
        return found[0] if found else None

    def seen(self):
        """What a failure shows: whether the program runs, the windows it has, its output."""
        shown = []
        for w in look.windows_of(self.proc.pid):
            try:
                g = w.get_geometry()
                state = w.get_attributes().map_state
            except error.XError:
                continue
            shown.append(f"{w.id:#x} {look.prop(w, 'WM_NAME')!r} {g.width}x{g.height} "
                         f"{('unmapped', 'unviewable', 'viewable')[state]}")
        return f"exit {self.proc.poll()}, windows {shown}, output {self.output()!r}"

    def exit_code(self, timeout):
        return exit_code(self.proc, timeout)

    def stop(self):
        stop(self.proc)


class Track:
    """Every position the window takes, from the ConfigureNotify of it and of each window
    that holds it (the server queues them, so no move between two looks is lost). The
    position is the window's own origin in root coordinates."""

    def __init__(self, w):
        self.w = w
        self.positions = []
        self.unmaps = 0
        self.rebuild()

    def rebuild(self):
        self.chain, w = [], self.w
        while w is not None and w.id != root.id:
            self.chain.append(w)
            w = look.parent(w)
        for c in self.chain:
            c.change_attributes(event_mask=X.StructureNotifyMask)
        d.sync()
        self.offsets = {}
        for c in self.chain:
            try:
                g = c.get_geometry()
            except error.XError:
                continue
            self.offsets[c.id] = (g.x + g.border_width, g.y + g.border_width)
        # What came before the replies is older than them.
        while d.pending_events():
            d.next_event()
        self.record()

    def now(self):
        return (sum(o[0] for o in self.offsets.values()), sum(o[1] for o in self.offsets.values()))

    def record(self):
        p = self.now()
        if not self.positions or self.positions[-1] != p:
            self.positions.append(p)

    def pump(self, timeout=0.05):
        if not d.pending_events():
            select.select([d.fileno()], [], [], timeout)
        rebuild = False
        batch = []
        while d.pending_events():
            batch.append(d.next_event())
        for i, e in enumerate(batch):
            if e.type == X.ConfigureNotify and not e.send_event and e.window.id in self.offsets:
                bw = e.border_width
                self.offsets[e.window.id] = (e.x + bw, e.y + bw)
                # A manager that moves its frame and the window in it sends both at once;
                # the place between the two is no place the window was.
                rest = batch[i + 1:i + 2]
                if not (rest and rest[0].type == X.ConfigureNotify and not rest[0].send_event
                        and rest[0].window.id in self.offsets and rest[0].window.id != e.window.id):
                    self.record()
            elif e.type == X.UnmapNotify and e.window.id == self.w.id:
                self.unmaps += 1
            elif e.type in (X.ReparentNotify, X.DestroyNotify):
                rebuild = True
        if rebuild:
            self.rebuild()

    def until(self, condition, timeout):
        limit = time.monotonic() + timeout
        while time.monotonic() < limit:
            self.pump()
            if condition():
                return True
        return condition()

    def ticks_after(self, start, count, timeout=20):
        """Waits until `count` moves were seen after index `start`."""
        return self.until(lambda: len(self.positions) - 1 - start >= count, timeout)

    def next_tick(self, timeout=10):
        start = len(self.positions)
        self.until(lambda: len(self.positions) > start, timeout)


def step_of(positions):
    moves = [(b[0] - a[0], b[1] - a[1]) for a, b in zip(positions, positions[1:])]
    drift = [dx for dx, dy in moves if dx == -dy and dx in tunables.speeds]
    return max(set(drift), key=drift.count) if drift else None


def moves_wrong(positions, s, w, h):
    """The moves that are neither one drift step nor a due wrap landing exactly off-screen."""
    wrong = []
    for a, b in zip(positions, positions[1:]):
        nx, ny = a[0] + s, a[1] - s
        want = (-w if nx > SW else nx, SH + h if ny < -h else ny)
        if b != want:
            wrong.append(f"{a}->{b} (want {want})")
    return wrong


def on_line(p, origin, s):
    k = p[0] - origin[0]
    return k >= 0 and k % s == 0 and origin[1] - p[1] == k


def move_to(track, w, x, y):
    """An outside move right after one of the program's own: as far from its next as can be."""
    track.next_tick()
    start = len(track.positions)
    w.configure(x=x, y=y)
    d.sync()
    return start


def check_above(w, track):
    screen = d.screen()
    x, y = track.now()
    g = w.get_geometry()
    other = root.create_window(max(0, min(x, SW - g.width)) - 20, max(0, min(y, SH - g.height)) - 20,
                               g.width + 40, g.height + 40, 0, screen.root_depth,
                               X.InputOutput, X.CopyFromParent,
                               background_pixel=screen.white_pixel)
    other.set_wm_name("another program")
    other.set_wm_class("other", "Other")
    other.map()
    d.sync()
    wait_until(lambda: look.viewable(other) and (not managed or look.prop(other, "WM_STATE")),
               20, "the other program's window to be shown")
    other.configure(stack_mode=X.Above)
    look.send_message(other, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    look.barrier()

    def above():
        return look.above(w, other)

    first = wait_until(above, 10, "the mascot above the other window")
    start = len(track.positions)
    track.ticks_after(start, 5)
    check("above: a window another program maps, raises and activates stays under the mascot",
          first and above(), "the other window is above it" if not first else
          "the mascot went under it again")
    other.destroy()
    d.sync()


def check_outside_move(w, track, s):
    tried = []
    for _ in range(2):
        start = move_to(track, w, 300, 500)
        track.ticks_after(start, 5)
        after = track.positions[start:]
        stuck = [p for p in after if on_line(p, (300, 500), s)]
        if stuck and on_line(after[-1], (300, 500), s) and on_line(track.now(), (300, 500), s):
            check("outside move sticks: moved to 300,500, it drifts on from there", True)
            return
        tried.append(after[:8])
    check("outside move sticks: moved to 300,500, it drifts on from there", False,
          f"positions after each move {tried}")


def check_wraps(w, track, s):
    # Placed at the top right corner, both edges are a little more than a picture away;
    # where the move did not stick, it is watched from wherever it went.
    g = w.get_geometry()
    width, height = g.width, g.height
    moved = move_to(track, w, SW - width, 0)
    track.ticks_after(moved, 2)
    start = len(track.positions) - 1
    x, y = track.positions[start]
    ticks = max((SW - x) // s, (y + height) // s) + 10

    def jumps():
        seen = track.positions[start:]
        pairs = list(zip(seen, seen[1:]))
        return [b for a, b in pairs if b[0] < a[0]], [b for a, b in pairs if b[1] > a[1]]

    track.until(lambda: all(jumps()), timeout=min(90, max(30, ticks * 3 * tunables.tick_ms / 1000)))
    track.ticks_after(len(track.positions) - 1, 3)
    right, top = jumps()
    seen = track.positions[start:]
    check(f"wraps: past the right edge it lands at x = -W = {-width}",
          right and all(p[0] == -width for p in right), f"landed at {right or 'no wrap seen'}")
    check(f"wraps: past the top it lands at y = SH + H = {SH + height}",
          top and all(p[1] == SH + height for p in top), f"landed at {top or 'no wrap seen'}")
    wrong = moves_wrong(seen, s, width, height)
    check("wraps: never held back at an edge, every other move one drift step", not wrong,
          f"{wrong[:6]} of {len(seen)} positions from {seen[:1]}")


def check_minimise(w, track):
    unmaps = track.unmaps
    look.minimise(w)
    look.barrier()

    def shown():
        states = look.atom_names(w, "_NET_WM_STATE")
        return look.viewable(w) and "_NET_WM_STATE_HIDDEN" not in states and not look.iconic(w)

    back = wait_until(shown, 10, "the mascot shown again")
    start = len(track.positions)
    drifting = track.ticks_after(start, 3)
    track.pump()
    check("minimise undone: after a minimise request the mascot is shown and drifts",
          back and drifting,
          f"viewable {look.viewable(w)}, _NET_WM_STATE {look.atom_names(w, '_NET_WM_STATE')}, "
          f"WM_STATE {look.prop(w, 'WM_STATE')}, unmapped {track.unmaps - unmaps} times")
    if track.unmaps > unmaps:
        note(f"the mascot was unmapped {track.unmaps - unmaps} times before it came back")


interiors = {}


def interior_point(w, margin=10):
    """A point of the outline well inside it, on the screen, nearest the screen's centre:
    (on the screen, on the window)."""
    if w.id not in interiors:
        try:
            rects = w.shape_get_rectangles(shape.SK.Bounding).rectangles
        except error.XError:
            return None
        interiors[w.id] = interior([(r.x, r.y, r.x + r.width, r.y + r.height) for r in rects],
                                   margin)
    x, y = look.position(w)
    on = [(px, py) for px, py in interiors[w.id]
          if 40 <= x + px < SW - 40 and 40 <= y + py < SH - 40]
    if not on:
        return None
    px, py = min(on, key=lambda p: abs(x + p[0] - SW // 2) + abs(y + p[1] - SH // 2))
    return (x + px, y + py), (px, py)


def check_drag(w, track, s):
    point = wait_until(lambda: interior_point(w), 90, "a point of the picture on the screen")
    if not check("drag: a point of the picture comes on the screen", point):
        return
    (px, py), grip = point
    sx = 12 if px < SW // 2 else -12
    sy = 15 if py < SH // 2 else -15
    track.pump()
    x0, y0 = track.now()

    def moved():
        return track.now()[0] - x0, track.now()[1] - y0

    def follows(dx, dy):
        track.pump()
        x, y = moved()
        return abs(x - dx) <= 3 * s + 2 and abs(y - dy) <= 3 * s + 2

    drag(w, grip, [(sx, sy)] * 10, follows)
    drop = track.now()
    check("drag: it moves with the pointer", follows(10 * sx, 10 * sy),
          f"moved {moved()} for the pointer's {(10 * sx, 10 * sy)}")
    xdotool("mousemove", 1, SH - 2)
    start = len(track.positions) - 1
    track.ticks_after(start, 5)
    after = track.positions[start:]
    check("drag: it drifts on from where it was dropped",
          len(after) > 5 and all(on_line(p, drop, s) for p in after), f"dropped at {drop}, then {after[:8]}")


def open_about(proc, w):
    """Right-click on the picture, then the menu's first item (its title)."""
    point = wait_until(lambda: interior_point(w), 60, "a point of the picture on the screen")
    if point is None:
        return None
    found = look.open_menu(lambda: xdotool("mousemove", "--window", w.id, *point[1], "click", 3))
    if not found:
        note("no menu appeared after a right-click on the mascot")
        return None
    _, g = found
    xdotool("mousemove", g.x + min(40, g.width // 2), g.y + 10, "click", 1)
    return proc.window("about", timeout=20)


def check_about(proc, w, track):
    about = open_about(proc, w)
    if not check("About: the menu's title item opens the About box", about):
        return
    allowed = look.prop(about, "_NET_WM_ALLOWED_ACTIONS", Xatom.ATOM)
    if allowed is None:
        note("the window manager sets no _NET_WM_ALLOWED_ACTIONS on the About box")
    names = look.atom_names(about, "_NET_WM_ALLOWED_ACTIONS")
    refused = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
    if wm in LISTS_MINIMISE_ALWAYS:
        note(f"{wm} lists minimise whatever the hints say: the box must come back instead")
    else:
        refused.add("_NET_WM_ACTION_MINIMIZE")
    offered = names & refused
    check("About not minimisable: the frame offers no minimise or maximise", not offered,
          f"allowed actions include {sorted(offered)}")
    look.minimise(about)
    look.barrier()
    back = wait_until(lambda: look.viewable(about) and "_NET_WM_STATE_HIDDEN" not in
                      look.atom_names(about, "_NET_WM_STATE"), 10, "the About box shown")
    check("About not minimisable: a minimise request leaves it shown", back,
          f"viewable {look.viewable(about)}, _NET_WM_STATE "
          f"{look.atom_names(about, '_NET_WM_STATE')}")

    about.destroy()
    d.sync()
    start = len(track.positions)
    drifting = track.ticks_after(start, 3, timeout=15)
    alive = proc.proc.poll() is None
    check("About destroyed from outside survived: the program runs on and the mascot drifts",
          alive and drifting and not proc.windows("about"),
          f"exit {proc.proc.poll()}, drifting {drifting}, output {proc.output()!r}")


def check_close(proc, w):
    look.send_delete(w)
    about = proc.window("about", timeout=20)
    if not check("close request: WM_DELETE_WINDOW to the mascot shows the About box", about):
        return
    look.send_delete(about)
    code = proc.exit_code(30)
    check("close request: closing the About box ends the program with exit code 1", code == 1,
          f"exit {code}")


def start_mascot(home):
    """A new program, its mascot, the mascot's track and drift step (None where it failed)."""
    proc = Program(home)
    w = proc.window("mascot", timeout=90 if wine else 30)
    if not check("the mascot window appears", w, proc.seen()):
        return proc, None, None, None
    track = Track(w)
    track.ticks_after(0, 6)
    s = step_of(track.positions)
    check(f"it drifts up and to the right by {tunables.speed_text()} pixels a tick", s,
          f"{track.positions[:10]}")
    return proc, w, track, s


def main(home):
    print(f"window manager {wm}, {'flonkie.exe under Wine' if wine else 'native build'}, "
          f"screen {SW}x{SH}")
    # Each group on a program that has seen nothing else: one held off the screen or lost
    # by an earlier check leaves nothing to drag or click.
    groups = [
        lambda proc, w, track, s: (check_above(w, track), check_outside_move(w, track, s),
                                   check_wraps(w, track, s)),
        lambda proc, w, track, s: (check_drag(w, track, s), check_about(proc, w, track)),
        lambda proc, w, track, s: check_minimise(w, track),
        lambda proc, w, track, s: check_close(proc, w),
    ]
    for group in groups:
        proc, w, track, s = start_mascot(home)
        try:
            # Closing needs no drift: under Wine a managed mascot may be held still.
            if s is not None or (w is not None and group is groups[-1]):
                g = w.get_geometry()
                note(f"mascot {g.width}x{g.height}, {s} pixels a tick")
                group(proc, w, track, s)
        finally:
            proc.stop()


with tempfile.TemporaryDirectory() as home:
    main(home)
checks.exit()
