#!/usr/bin/env python3
"""The finished Linux program on monitors that are not the whole screen, and scaled.

usage: screens.py FLONKIE FLONKREGION_RGN MONITOR_TOOL
"""
import os
import subprocess
import sys
import tempfile

from Xlib import Xatom
from Xlib.ext import shape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, desktop_env, hold, region_block, running, stop,  # noqa: E402
                          usual_step, wait_until)
from tunables import Tunables  # noqa: E402
from xlook import Look, drag, interior, points  # noqa: E402

flonkie, region_file, monitor_tool = sys.argv[1:4]
checks = Checks()
check = checks.check
look = Look()
tunables = Tunables()
W, H = tunables.picture


def monitor(*args):
    subprocess.run([monitor_tool, *map(str, args)], check=True)


def start(env):
    return subprocess.Popen([flonkie], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def mascot(proc):
    return look.shown_window(proc.pid, "TF_Flonkie", 30, "the mascot window")


def geometry(w):
    g = w.get_geometry()
    x, y = look.position(w)
    return x, y, g.width, g.height


def drag_to(w, rects, left, top):
    """Drags the mascot by a point of its picture until its top-left is near (left, top)."""
    inside = interior(rects)

    def grip():
        # A point that keeps the pointer on the screen at both ends; the window may have
        # to drift into view first.
        x0, y0 = look.position(w)
        sw, sh = look.screen
        ok = [(px, py) for px, py in inside
              if 0 < x0 + px < sw and 0 < y0 + py < sh and 0 < left + px < sw and 0 < top + py < sh]
        return (x0, y0, *ok[len(ok) // 2]) if ok else None

    found = wait_until(grip, 60, "a point of the picture to grip on the screen")
    if not found:
        return False
    x0, y0, px, py = found

    way = [((left - x0) * i // 8, (top - y0) * i // 8) for i in range(9)]

    def follows(dx, dy):
        x1, y1 = look.position(w)
        if abs(x1 - x0 - dx) <= 12 and abs(y1 - y0 - dy) <= 12:
            return True
        # Dropped past an edge, a tick may wrap it before it is seen there: a jump of
        # more than half the window at the last step is that wrap.
        return (dx, dy) == way[-1] and (abs(x1 - left) > W // 2 or abs(y1 - top) > H // 2)

    drag(w, (px, py), [(b[0] - a[0], b[1] - a[1]) for a, b in zip(way, way[1:])], follows)
    return True


def wraps_to(w, axis, beyond, expect, step_sign):
    """Waits for the jump past `beyond` and checks where it landed: exactly `expect`, or a
    few drift steps on from it if the sampling came late."""
    landed = wait_until(lambda: (lambda p: p if (p[axis] < beyond if step_sign > 0
                                                 else p[axis] > beyond) else None)(
        look.position(w)), 15, "the wrap")
    if not landed:
        return None, False
    off = (landed[axis] - expect) * step_sign
    return landed, 0 <= off <= 4 * tunables.speeds[-1]


def check_primary_at_an_offset(env, rects):
    # A primary monitor inside the screen, away from its corner, and one to its left. It
    # is one pixel wider and taller than the window, so the random place is its corner.
    mx, my, mw, mh = 300, 150, W + 1, H + 1
    monitor("set", "flonkie-side", 0, 0, 300, 768, 0)
    monitor("set", "flonkie-primary", mx, my, mw, mh, 1)
    try:
        with running(start(env)) as proc:
            check_wraps_on_monitors(proc, rects, mx, my, mw, mh)
    finally:
        for name in ("flonkie-new", "flonkie-primary", "flonkie-side"):
            monitor("delete", name)


def check_wraps_on_monitors(proc, rects, mx, my, mw, mh):
    w = mascot(proc)
    if not check("the mascot appears", w):
        return
    x, y = look.position(w)
    check("it starts at the primary monitor's corner (drifted a few steps at most)",
          x - mx == my - y and 0 <= x - mx <= 45, f"at {(x, y)}")

    check("it can be dropped past the monitor's right edge", drag_to(w, rects, mx + mw + 6, 300))
    landed, ok = wraps_to(w, 0, mx, mx - W, 1)
    check("past the right edge it comes back just left of the monitor", ok,
          f"landed at {landed}, expected x {mx - W}")

    check("it can be dropped above the monitor", drag_to(w, rects, 400, my - H - 40))
    landed, ok = wraps_to(w, 1, my + mh, my + mh + H, -1)
    check("above the top it comes back one height below the monitor", ok,
          f"landed at {landed}, expected y {my + mh + H}")

    # Another monitor becomes the primary one while it runs.
    monitor("set", "flonkie-new", 60, 40, 700, 600, 1)
    before = look.position(w)
    hold(0.3, "a few ticks on the new monitor, in which the window must not jump")
    check("a new primary monitor leaves the window where it is",
          abs(look.position(w)[0] - before[0]) <= 12, f"{before} -> {look.position(w)}")
    check("it can be dropped past the new monitor's right edge",
          drag_to(w, rects, 60 + 700 + 6, 300))
    landed, ok = wraps_to(w, 0, 60 + 700 - 100, 60 - W, 1)
    check("the next wrap uses the new monitor", ok, f"landed at {landed}, expected x {60 - W}")


def set_resources(text):
    if text is None:
        look.root.delete_property(Xatom.RESOURCE_MANAGER)
    else:
        look.root.change_property(Xatom.RESOURCE_MANAGER, Xatom.STRING, 8, text.encode())
    look.d.sync()


def scaled_points(rects, f):
    return {(f * x + i, f * y + j) for x, y in points(rects) for i in range(f) for j in range(f)}


def about_size(proc, w):
    look.send_delete(w)
    about = look.shown_window(proc.pid, "TF_About", 10, "the About box")
    if not about:
        return None
    g = about.get_geometry()
    return g.width, g.height


def check_scaling(env, rects):
    cases = [
        ("by default", {}, None, None, 1),
        ("FLONKIE_SCALE=2", {"FLONKIE_SCALE": "2"}, None, None, 2),
        ("GDK_SCALE=2", {"GDK_SCALE": "2"}, None, None, 2),
        ("FLONKIE_SCALE=1 over GDK_SCALE=2", {"FLONKIE_SCALE": "1", "GDK_SCALE": "2"}, None, None,
         1),
        ("Xft.dpi 192", {}, "Xft.dpi:\t192\n", None, 2),
        ("Xft.dpi 96 over a dense monitor", {}, "Xft.dpi:\t96\n", (135, 101), 1),
        ("a monitor of 192 dpi", {}, None, (135, 101), 2),
        ("FLONKIE_SCALE=3", {"FLONKIE_SCALE": "3"}, None, None, 3),
    ]
    about_one = None
    for what, extra, resources, millimetres, factor in cases:
        set_resources(resources)
        if millimetres:
            monitor("set", "flonkie-dense", 0, 0, 1024, 768, 1, *millimetres)
        proc = start({**env, **extra})
        try:
            w = mascot(proc)
            if not check(f"{what}: the mascot appears", w):
                continue
            _, _, width, height = geometry(w)
            check(f"{what}: the window is {factor} times the picture",
                  (width, height) == (W * factor, H * factor), f"{width}x{height}")
            got = look.shape_points(w, shape.SK.Bounding)
            check(f"{what}: every pixel of the outline is a {factor}x{factor} square",
                  got == scaled_points(rects, factor), f"{len(got)} points")
            check(f"{what}: and so is the input shape",
                  look.shape_points(w, shape.SK.Input) == got)
            steps, odd = look.drift_steps(w, seconds=1.2)
            check(f"{what}: each drift step is {factor} times {tunables.speed_text()} pixels",
                  not odd and usual_step(steps) in [s * factor for s in tunables.speeds],
                  f"{steps} {odd}")
            if factor in (1, 2) and not extra.get("GDK_SCALE") and not resources and \
                    not millimetres:
                size = about_size(proc, w)
                if factor == 1:
                    about_one = size
                    check("the About box at 1: its usual height", size and size[1] == 145,
                          f"{size}")
                elif about_one:
                    check("the About box at 2: twice as high, about twice as wide",
                          size and size[1] == 290 and abs(size[0] - 2 * about_one[0]) <= 8,
                          f"{size} against {about_one}")
        finally:
            stop(proc)
            set_resources(None)
            if millimetres:
                monitor("delete", "flonkie-dense")

    proc = subprocess.Popen([flonkie], env={**env, "FLONKIE_SCALE": "2x", "GDK_SCALE": "2"},
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        w = mascot(proc)
        size = geometry(w)[2:] if w else None
        check("a bad FLONKIE_SCALE is passed over for the next rule",
              size == (2 * W, 2 * H), f"{size}")
    finally:
        proc.kill()
        _, err = proc.communicate()
    check("and named on stderr", "FLONKIE_SCALE" in err and '"2x"' in err, err)


def main():
    bounds, rects = region_block(region_file)
    with tempfile.TemporaryDirectory() as home:
        env = desktop_env(home)
        for name in ("FLONKIE_SCALE", "GDK_SCALE"):
            env.pop(name, None)
        check_primary_at_an_offset(env, rects)
        check_scaling(env, rects)


main()
checks.exit()
