"""What the black-box scripts see of the program from outside on an X display: its windows,
their properties, shapes and places, the messages a window manager or another program
sends them, and the pointer driven through xdotool. Needs python3-xlib."""
import re
import subprocess
import time

from blackbox_lib import wait_until
from Xlib import X, Xatom, display, error
from Xlib.protocol import event

ICONIC = 3  # WM_STATE's IconicState


def xdotool(*args, timeout=30):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=timeout)


def drag(window, grip, steps, follows, timeout=5):
    """Presses the left button at `grip` on the window (the press finds the picture where
    it has drifted to), moves the pointer by each step, then lets go. Each move waits until
    `follows(dx, dy)` says the window has taken it (dx, dy: the moves so far): the program
    moves its window by the pointer's offset from where it pressed, which is only right
    once its last move is done. Once it does not follow, the rest is not waited for."""
    xdotool("mousemove", "--window", window.id, *grip, "mousedown", 1)
    following, dx, dy = True, 0, 0
    for sx, sy in steps:
        xdotool("mousemove_relative", "--sync", "--", sx, sy)
        dx, dy = dx + sx, dy + sy
        if following:
            following = wait_until(lambda: follows(dx, dy), timeout,
                                   f"the window to follow the pointer by {dx},{dy}")
    xdotool("mouseup", 1)


def points(rects):
    """Every pixel of the (left, top, right, bottom) rectangles."""
    out = set()
    for left, top, right, bottom in rects:
        for y in range(top, bottom):
            out.update((x, y) for x in range(left, right))
    return out


def interior(rects, margin=6):
    """Points of the outline that stay inside it when the window drifts a little."""
    inside = points(rects)
    return [(x, y) for x, y in inside
            if all(p in inside for p in ((x - margin, y), (x + margin, y), (x, y - margin),
                                         (x, y + margin)))]


def xwininfo_extents(w):
    """The bounding shape's extents as xwininfo reports them, (left, top, right, bottom)."""
    text = subprocess.run(["xwininfo", "-shape", "-id", str(w.id)], capture_output=True,
                          text=True, timeout=30).stdout
    m = re.search(r"(?:Window|Bounding) shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text)
    if not m:
        return None
    width, height, x, y = map(int, m.groups())
    return x, y, x + width, y + height


class Look:
    """One connection to the display, and what is asked over it. Windows of others may go
    at any moment: a question about a gone window gets no answer rather than an error."""

    def __init__(self, name=None, quiet=False):
        self.d = display.Display(name)
        if quiet:
            self.d.set_error_handler(lambda *_: None)
        self.root = self.d.screen().root
        self.screen = (self.d.screen().width_in_pixels, self.d.screen().height_in_pixels)

    def atom(self, name):
        return self.d.intern_atom(name)

    def prop(self, w, name, kind=X.AnyPropertyType):
        try:
            p = w.get_full_property(self.atom(name), kind)
        except error.XError:
            return None
        return p.value if p else None

    def atom_names(self, w, name):
        """The names of the atoms in a property such as _NET_WM_STATE."""
        return {self.d.get_atom_name(a) for a in (self.prop(w, name, Xatom.ATOM) or [])}

    def all_windows(self, w=None):
        try:
            children = (w or self.root).query_tree().children
        except error.XError:
            return []
        out = []
        for c in children:
            out.append(c)
            out.extend(self.all_windows(c))
        return out

    def viewable(self, w):
        try:
            return w.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def iconic(self, w):
        state = self.prop(w, "WM_STATE")
        return bool(state) and state[0] == ICONIC

    def windows_of(self, pid, role=None, shown=False):
        """The windows with the process's _NET_WM_PID (and that WM_WINDOW_ROLE); with shown,
        only the viewable ones."""
        found = []
        for w in self.all_windows():
            pids = self.prop(w, "_NET_WM_PID", Xatom.CARDINAL)
            if pids is None or pids[0] != pid:
                continue
            if role is not None and self.prop(w, "WM_WINDOW_ROLE") != role.encode():
                continue
            if not shown or self.viewable(w):
                found.append(w)
        return found

    def shown_window(self, pid, role, timeout, what):
        """The process's first viewable window of the role, once there is one, else None."""
        found = wait_until(lambda: self.windows_of(pid, role, shown=True), timeout, what)
        return found[0] if found else None

    def position(self, w):
        t = self.root.translate_coords(w, 0, 0)
        return t.x, t.y

    def parent(self, w):
        try:
            return w.query_tree().parent
        except error.XError:
            return None

    def stacking(self, w):
        """Where w's top-level window is among the root's children, bottom first."""
        order = [c.id for c in self.root.query_tree().children]
        top = self.top_level(w)
        return order.index(top.id) if top is not None and top.id in order else -1

    def top_level(self, w):
        """The root's child that holds w: the window manager's frame, or w itself."""
        while w is not None:
            up = self.parent(w)
            if up is None or up.id == self.root.id:
                return w
            w = up
        return None

    def above(self, w, other):
        """Whether w's top-level window is stacked above other's."""
        order = [c.id for c in self.root.query_tree().children]  # bottom first
        mine, theirs = self.top_level(w), self.top_level(other)
        return mine is not None and theirs is not None and mine.id in order and \
            theirs.id in order and order.index(mine.id) > order.index(theirs.id)

    def shape_points(self, w, kind):
        reply = w.shape_get_rectangles(kind)
        return points([(r.x, r.y, r.x + r.width, r.y + r.height) for r in reply.rectangles])

    def send_message(self, w, kind, data, to_root=True):
        """A client message about w: to the root, as a window manager is asked things, or
        to w itself."""
        ev = event.ClientMessage(window=w, client_type=self.atom(kind),
                                 data=(32, (list(data) + [0] * 5)[:5]))
        if to_root:
            self.root.send_event(ev, event_mask=X.SubstructureRedirectMask |
                                 X.SubstructureNotifyMask)
        else:
            w.send_event(ev, event_mask=0)
        self.d.sync()

    def send_delete(self, w):
        """The window manager's close: WM_DELETE_WINDOW."""
        self.send_message(w, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), X.CurrentTime],
                          to_root=False)

    def minimise(self, w):
        """What xdotool windowminimize and the managers' key bindings send (ICCCM 4.1.4)."""
        self.send_message(w, "WM_CHANGE_STATE", [ICONIC])

    def window_manager(self):
        """Whether a window manager runs: someone redirects the root's children."""
        return bool(self.root.get_attributes().all_event_masks & X.SubstructureRedirectMask)

    def barrier(self):
        """Returns once the window manager (if any) has handled every request sent before:
        it handles them in order, and a window mapped now is managed only after them."""
        if not self.window_manager():
            self.d.sync()
            return
        screen = self.d.screen()
        probe = self.root.create_window(self.screen[0] - 8, self.screen[1] - 8, 8, 8, 0,
                                        screen.root_depth, X.InputOutput, X.CopyFromParent,
                                        background_pixel=screen.black_pixel)
        probe.set_wm_name("barrier")
        probe.map()
        self.d.sync()
        wait_until(lambda: self.prop(probe, "WM_STATE"), 20,
                   "the window manager to manage a probe window")
        probe.destroy()
        self.d.sync()

    def windows_made_during(self, action):
        """Runs `action`: its result, and the top-level windows created meanwhile."""
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()
        result = action()
        self.d.sync()
        created = []
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type == X.CreateNotify:
                created.append(e.window.id)
        self.root.change_attributes(event_mask=0)
        return result, created

    def shown_top_levels(self):
        return {c.id for c in self.root.query_tree().children if self.viewable(c)}

    def popup_since(self, before):
        """A menu shown since `before` (the shown top-level windows then): a new
        override-redirect window of a menu's size; (window, geometry) or None."""
        for c in self.root.query_tree().children:
            try:
                if c.id in before or not self.viewable(c) or \
                        not c.get_attributes().override_redirect:
                    continue
                g = c.get_geometry()
            except error.XError:
                continue
            if g.width > 40 and g.height > 30:
                return c, g
        return None

    def open_menu(self, click):
        """Does the click (a right click on the character) and waits for its menu."""
        before = self.shown_top_levels()
        click()
        return wait_until(lambda: self.popup_since(before), 10, "the popup menu to show")

    def drift_steps(self, w, seconds):
        """The moves seen while sampling far faster than the program ticks, for a while:
        (the up-and-right steps, any other moves). Wraps round an edge are left out."""
        steps, odd = [], []
        last = self.position(w)
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            now = self.position(w)
            if now != last:
                dx, dy = now[0] - last[0], now[1] - last[1]
                if abs(dx) > self.screen[0] // 2 or abs(dy) > self.screen[1] // 2:
                    pass  # wrapped round the screen edge
                elif dx == -dy and dx > 0:
                    steps.append(dx)
                else:
                    odd.append((dx, dy))
                last = now
            time.sleep(0.004)
        return steps, odd
