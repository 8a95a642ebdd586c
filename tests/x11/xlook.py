"""What the tests of the finished program see of it from outside: the X display's windows,
their shapes and places, and the pointer driven through xdotool."""
import re
import struct
import subprocess
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

results = []
d = display.Display()
root = d.screen().root
screen = (d.screen().width_in_pixels, d.screen().height_in_pixels)


def check(name, ok, detail=""):
    results.append(bool(ok))
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""))
    sys.stdout.flush()
    return ok


def atom(name):
    return d.intern_atom(name)


def prop(w, name, kind=X.AnyPropertyType):
    try:
        p = w.get_full_property(atom(name), kind)
    except Exception:  # the window went away meanwhile
        return None
    return p.value if p else None


def all_windows(w=None):
    w = w or root
    try:
        children = w.query_tree().children
    except Exception:
        return []
    out = []
    for c in children:
        out.append(c)
        out.extend(all_windows(c))
    return out


def viewable(w):
    try:
        return w.get_attributes().map_state == X.IsViewable
    except Exception:
        return False


def windows_of(pid, role=None):
    found = []
    for w in all_windows():
        pids = prop(w, "_NET_WM_PID", Xatom.CARDINAL)
        if pids is None or pids[0] != pid:
            continue
        if role is None or prop(w, "WM_WINDOW_ROLE") == role.encode():
            found.append(w)
    return found


def wait_for(what, timeout=30.0):
    """Polls until `what` gives something true; the limit only keeps a failure short."""
    until = time.monotonic() + timeout
    while time.monotonic() < until:
        value = what()
        if value:
            return value
        time.sleep(0.02)
    return what()


def position(w):
    t = root.translate_coords(w, 0, 0)
    return t.x, t.y


def region_block(path):
    """The region resource: a length, then RGNDATA (header with the bounds, rectangles)."""
    data = open(path, "rb").read()
    (length,) = struct.unpack_from("<i", data, 0)
    size, kind, count, _, left, top, right, bottom = struct.unpack_from("<IIII4i", data, 4)
    assert size == 32 and kind == 1 and 4 + length <= len(data), "not a region block"
    rects = [struct.unpack_from("<4i", data, 4 + 32 + 16 * i) for i in range(count)]
    return (left, top, right, bottom), rects


def points(rects):
    out = set()
    for left, top, right, bottom in rects:
        for y in range(top, bottom):
            out.update((x, y) for x in range(left, right))
    return out


def shape_points(w, kind):
    reply = w.shape_get_rectangles(kind)
    return points([(r.x, r.y, r.x + r.width, r.y + r.height) for r in reply.rectangles])


def xwininfo_extents(w):
    text = subprocess.run(["xwininfo", "-shape", "-id", str(w.id)], capture_output=True,
                          text=True).stdout
    m = re.search(r"(?:Window|Bounding) shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text)
    if not m:
        return None
    width, height, x, y = map(int, m.groups())
    return x, y, x + width, y + height


def drift_steps(w, seconds=2.5):
    """The moves seen while sampling far faster than the program ticks."""
    steps, odd = [], []
    last = position(w)
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        now = position(w)
        if now != last:
            dx, dy = now[0] - last[0], now[1] - last[1]
            if abs(dx) > screen[0] // 2 or abs(dy) > screen[1] // 2:
                pass  # wrapped round the screen edge
            elif dx == -dy and dx > 0:
                steps.append(dx)
            else:
                odd.append((dx, dy))
            last = now
        time.sleep(0.004)
    return steps, odd


def send_delete(w):
    ev = event.ClientMessage(window=w, client_type=atom("WM_PROTOCOLS"),
                             data=(32, [atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    w.send_event(ev, event_mask=0)
    d.flush()


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def interior(rects, margin=6):
    """Points of the outline that stay inside it when the window drifts a little."""
    inside = points(rects)
    return [(x, y) for x, y in inside
            if all(p in inside for p in ((x - margin, y), (x + margin, y), (x, y - margin),
                                         (x, y + margin)))]


def start(program, env):
    return subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def exit_code(proc, timeout=20):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def summary():
    """Prints the closing line and gives the exit status."""
    passed = sum(results)
    failed = len(results) - passed
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not results else 0
