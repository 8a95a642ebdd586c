#!/usr/bin/env python3
"""The finished flonkie.exe, run under Wine and looked at from the outside.

usage: blackbox.py WINE_RUN STATE FLONKIE_EXE INSPECT_EXE FLONKREGION_RGN
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, Inspector, exit_code, first_value as first,  # noqa: E402
                          region_block, running, usual_step, wait_until)
from tunables import Tunables  # noqa: E402

WS_EX_TOOLWINDOW = 0x80
WS_EX_TOPMOST = 0x8
WS_EX_APPWINDOW = 0x40000

wine_run, state, flonkie, inspect_exe, region_file = sys.argv[1:6]
checks = Checks()
check = checks.check
inspect = Inspector(wine_run, state, inspect_exe, timeout=60)
tunables = Tunables()
SLOW, FAST = tunables.speeds[0], tunables.speeds[-1]


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def taskbar_buttons(pid):
    """Visible windows of the process that the shell would give a taskbar button."""
    _, pairs = inspect("windows", pid)
    windows = []
    for key, value in pairs:
        if key != "window":
            continue
        fields = dict(part.split("=", 1) for part in ("window=" + value).split())
        windows.append(fields)
    buttons = [w for w in windows if w["visible"] == "1" and (
        int(w["exstyle"], 16) & WS_EX_APPWINDOW or
        (w["owner"] == "0" and not int(w["exstyle"], 16) & WS_EX_TOOLWINDOW))]
    apps = [w for w in windows if w["class"] == "TApplication"]
    return windows, buttons, apps


def movement(positions, screen):
    """Splits the observed positions into ticks: each tick's step, wraps left out."""
    steps, odd = [], []
    acc_x = acc_y = 0
    for (x0, y0), (x1, y1) in zip(positions, positions[1:]):
        dx, dy = x1 - x0, y1 - y0
        if abs(dx) > screen[0] // 2 or abs(dy) > screen[1] // 2:
            acc_x = acc_y = 0  # wrapped round the screen edge
            continue
        acc_x, acc_y = acc_x + dx, acc_y + dy
        # One move may reach us as two (x first, then y); a tick is done when both agree.
        if acc_x == -acc_y and acc_x != 0:
            steps.append(acc_x)
            acc_x = acc_y = 0
        # Two ticks may be seen as one move; more than two of the fastest steps is no drift.
        elif acc_x < 0 or acc_y > 0 or acc_x > 2 * FAST or acc_y < -2 * FAST:
            odd.append((dx, dy))
            acc_x = acc_y = 0
    return steps, odd


def start(speed):
    """The program, started with the seed that gives it that speed."""
    return subprocess.Popen([wine_run, state, flonkie], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            env={**os.environ, "FLONKIE_TEST_SEED": str(tunables.seeds[speed])})


def drift(hwnd, screen, speed, duration_ms):
    """Checks that the window moves up and right by `speed` pixels a tick."""
    _, pairs = inspect("track", hwnd, duration_ms)
    positions = [tuple(int(v) for v in value.split(",")) for key, value in pairs
                 if key == "pos"]
    steps, odd = movement(positions, screen)
    # A step of several ticks' worth is a stall, or ticks the sampling missed.
    check(f"started with the seed for speed {speed}, it moves up and right by {speed} pixels a "
          "tick", len([s for s in steps if s == speed]) >= 5 and not odd and
          usual_step(steps) == speed, f"steps {steps}, odd moves {odd}")


def main():
    first_instance = start(SLOW)
    with running(first_instance):
        code, found = inspect("find", "TF_Flonkie", "Flonkie", 60000, timeout=120)
        if not check("the mascot window appears", code == 0):
            return
        hwnd, pid, tid = first(found, "hwnd"), first(found, "pid"), first(found, "tid")
        screen = tuple(int(v) for v in first(found, "screen").split(","))
        exstyle = int(first(found, "exstyle"), 16)
        check("the mascot stays on top", (exstyle & WS_EX_TOPMOST) != 0, hex(exstyle))

        _, pairs = inspect("region", hwnd)
        shape = [tuple(int(v) for v in value.split(",")) for key, value in pairs if key == "rect"]
        expected = region_block(region_file)[1]
        check("the window region is FLONKREGION", shape == expected,
              f"{len(shape)} rectangles, expected {len(expected)}")

        inspect("activate", hwnd)
        # The program hides its application window when it hears of the activation.
        seen = []

        def no_buttons():
            seen[:] = taskbar_buttons(pid)
            return not seen[1]

        wait_until(no_buttons, 15, "no taskbar button", interval=0.2)
        windows, buttons, apps = seen
        check("no window of the program gets a taskbar button", not buttons,
              f"{buttons} of {windows}")
        check("the application window exists and is hidden",
              len(apps) == 1 and apps[0]["visible"] == "0", f"{apps}")

        drift(hwnd, screen, SLOW, 3000)

        # Put just past the top right corner, the next tick wraps both ways: to the left
        # edge and one window height below the bottom of the screen as it is now.
        left, top, right, bottom = (int(v) for v in first(found, "rect").split(","))
        width, height = right - left, bottom - top
        _, pairs = inspect("place", hwnd, screen[0], -height, 3000)
        positions = [tuple(int(v) for v in value.split(",")) for key, value in pairs
                     if key == "pos"]
        wrapped = (-width, screen[1] + height)
        check("past the top right corner it wraps to the left and below the screen",
              wrapped in positions, f"expected {wrapped} in {positions[:6]}")

        _, pairs = inspect("second", windows_path(flonkie), 30000, timeout=90)
        check("a second instance exits with code 1", first(pairs, "exit") == "1", f"{pairs}")
        # The hidden application window (and the input method window the system gives
        # its thread) may come and go; nothing else may, and nothing may show. A window
        # gone before its class could be read counts by whether it showed.
        made = [dict(part.split("=", 1) for part in f"class={v}".split())
                for k, v in pairs if k == "window"]
        extra = [w for w in made if w["shown"] == "1" or
                 w["class"] not in ("TApplication", "IME", "")]
        check("a second instance creates no window", first(pairs, "hooked") == "1" and not extra,
              f"{made}")

        code, _ = inspect("quit", tid)
        check("WM_QUIT can be posted to the mascot's thread", code == 0)
        code = exit_code(first_instance, 30)
        check("WM_QUIT ends the program with exit code 1", code == 1, f"exit {code}")

    fast = start(FAST)
    with running(fast):
        code, found = inspect("find", "TF_Flonkie", "Flonkie", 60000, timeout=120)
        if check("the mascot window appears again", code == 0):
            screen = tuple(int(v) for v in first(found, "screen").split(","))
            drift(first(found, "hwnd"), screen, FAST, 3000)
            inspect("quit", first(found, "tid"))
            exit_code(fast, 30)


main()
checks.exit()
