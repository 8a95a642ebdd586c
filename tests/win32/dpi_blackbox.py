#!/usr/bin/python3
"""flonkie.exe on screens of 96 to 240 dpi (Wine's LogPixels) and with FLONKIE_SCALE: the
window, its region and its drift a whole factor of the program's pixels, the picture drawn
with each pixel a square of that factor, nothing blended, and the About box to match.

usage: dpi_blackbox.py WINE_RUN STATE FLONKIE_EXE INSPECT_EXE FLONKREGION_RGN
Needs Debian's python3 with python3-xlib (the window's pixels and outline on the X server).
"""
import os
import subprocess
import sys

from Xlib import X
from Xlib.ext import shape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, Inspector, first_value as first, numbers,  # noqa: E402
                          read_state, region_block, running, usual_step, wait_until)
from tunables import Tunables  # noqa: E402
from xlook import Look, points  # noqa: E402

DESKTOP_KEY = r"Control Panel\Desktop"
REG_DWORD = 4
WM_CLOSE = 0x10
# Rows of the picture compared, across its face, its middle and its feet.
SAMPLED_ROWS = (40, 107, 180)

wine_run, state, flonkie, inspect_exe, region_file = sys.argv[1:6]
settings = read_state(state)
checks = Checks()
check = checks.check
inspect = Inspector(wine_run, state, inspect_exe, timeout=60)
look = Look(settings["DISPLAY"])
tunables = Tunables()
speed = tunables.speeds[0]
rects = region_block(region_file)[1]
# The window at a factor of 1, as the first case finds it: the picture's size.
base = {}


def set_dpi(dpi):
    if dpi is None:
        inspect("regdel", DESKTOP_KEY, "LogPixels")
    else:
        inspect("regset", DESKTOP_KEY, "LogPixels", REG_DWORD, dpi.to_bytes(4, "little").hex())


def x_window(size):
    """The viewable X window that shows the mascot at that size."""
    for w in look.root.query_tree().children:
        if w.get_wm_name() == "Flonkie" and w.get_attributes().map_state == X.IsViewable:
            g = w.get_geometry()
            if (g.width, g.height) == size:
                return w
    return None


def rows(w, f):
    """The sampled rows of the window's own pixels at factor f, as (r, g, b) lists."""
    width = base["width"]
    out = []
    for y in SAMPLED_ROWS:
        image = w.get_image(0, y * f, width * f, f, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        out.append([[tuple(data[(j * width * f + x) * 4 + k] for k in (2, 1, 0))
                     for x in range(width * f)] for j in range(f)])
    return out


def scaled_alike(one, big, f, inside):
    """Whether every pixel of the outline on the sampled rows is an f x f square of the
    picture's pixel there: (rows that differ, pixels compared)."""
    wrong, compared = [], 0
    for n, y in enumerate(SAMPLED_ROWS):
        for x in range(base["width"]):
            if (x, y) not in inside:
                continue
            compared += 1
            want = one[n][0][x]
            if any(big[n][j][f * x + i] != want for i in range(f) for j in range(f)):
                wrong.append((x, y))
    return wrong, compared


def drift_steps(hwnd, screen):
    _, pairs = inspect("track", hwnd, 2000)
    positions = [numbers(v) for k, v in pairs if k == "pos"]
    steps = []
    for (x0, y0), (x1, y1) in zip(positions, positions[1:]):
        dx, dy = x1 - x0, y1 - y0
        if abs(dx) < screen[0] // 2 and abs(dy) < screen[1] // 2:  # not a wrap
            steps.append((dx, dy))
    return steps


def case(what, dpi, extra, factor, reference):
    """One start; gives the sampled rows at factor 1, for the cases after it."""
    print(f"-- {what}")
    set_dpi(dpi)
    proc = subprocess.Popen([wine_run, state, flonkie], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            env={**os.environ, "FLONKIE_TEST_SEED": str(tunables.seeds[speed]),
                                 **extra})
    with running(proc):
        code, found = inspect("find", "TF_Flonkie", "Flonkie", 60000, timeout=120)
        if not check(f"{what}: the mascot appears", code == 0):
            return reference
        hwnd, pid = first(found, "hwnd"), first(found, "pid")
        screen = numbers(first(found, "screen"))
        left, top, right, bottom = numbers(first(found, "rect"))
        size = (right - left, bottom - top)
        if not base:
            base.update(width=size[0], height=size[1])
        check(f"{what}: the window is {factor} times the picture",
              size == (base["width"] * factor, base["height"] * factor), f"{size} against {base}")

        _, pairs = inspect("region", hwnd)
        region = points([numbers(v) for k, v in pairs if k == "rect"])
        inside = points(rects)
        scaled = {(factor * x + i, factor * y + j) for x, y in inside
                  for i in range(factor) for j in range(factor)}
        check(f"{what}: every pixel of the region is a {factor}x{factor} square of the outline",
              region == scaled, f"{len(region)} points, {len(scaled)} expected")
        w = wait_until(lambda: x_window(size), 10, "the mascot's X window")
        if check(f"{what}: the X server shows it", w):
            shown = look.shape_points(w, shape.SK.Bounding)
            check(f"{what}: with that outline", shown == scaled, f"{len(shown)} points")
            # Near the top left corner, the sampled rows are on the screen for a while, as
            # reading them needs.
            inspect("place", hwnd, 0, 40, 100)
            sampled = rows(w, factor)
            if factor == 1:
                reference = sampled
            elif reference:
                wrong, compared = scaled_alike(reference, sampled, factor, inside)
                check(f"{what}: the picture's rows, each pixel a {factor}x{factor} square",
                      compared > 100 and not wrong, f"{len(wrong)} of {compared} differ: "
                      f"{wrong[:5]}")

        steps = drift_steps(hwnd, screen)
        diagonal = [dx for dx, dy in steps if dx == -dy]
        check(f"{what}: each drift step is {factor} times {speed} pixels",
              len(steps) >= 5 and len(diagonal) == len(steps) and
              usual_step(diagonal) == factor * speed, f"{steps}")

        inspect("post", hwnd, WM_CLOSE, 0, 0)
        code, about = inspect("wait", "TF_About", pid, 1, 20000, timeout=60)
        if check(f"{what}: the About box shows", code == 0):
            _, pairs = inspect("client", first(about, "hwnd"))
            client = numbers(first(pairs, "client"))
            abouts[factor] = (client[2] - client[0], client[3] - client[1])
        inspect("kill", pid)
    return reference


abouts = {}
reference = None
cases = [
    ("96 dpi", 96, {}, 1),
    ("120 dpi", 120, {}, 1),
    ("144 dpi", 144, {}, 2),
    ("192 dpi", 192, {}, 2),
    ("240 dpi", 240, {}, 3),
    ("FLONKIE_SCALE=1 at 192 dpi", 192, {"FLONKIE_SCALE": "1"}, 1),
    ("FLONKIE_SCALE=2 at 96 dpi", 96, {"FLONKIE_SCALE": "2"}, 2),
    ("a bad FLONKIE_SCALE at 192 dpi: the DPI decides", 192, {"FLONKIE_SCALE": "2x"}, 2),
]
try:
    for what, dpi, extra, factor in cases:
        reference = case(what, dpi, extra, factor, reference)
finally:
    set_dpi(None)

if 1 in abouts:
    w, h = abouts[1]
    for factor in (2, 3):
        # Its width follows its texts, measured in the font of that size.
        got = abouts.get(factor)
        check(f"the About box at {factor}: {factor} times as high, about {factor} times as wide",
              got and got[1] == factor * h and abs(got[0] - factor * w) <= 8, f"{abouts}")
checks.exit()
