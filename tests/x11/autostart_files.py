#!/usr/bin/env python3
"""The user's autostart entry as it may be found and the program's file as it may stand:
entries far too large (one past the process's address-space limit), the program replaced
while it runs, a path longer than the kernel will tell. Each time the mascot comes up
shaped and drifting, and the menu's start-up item tells the truth: unchecked (the next
choice writes an entry that runs the program as it now is) or, with no path to write,
an error box above the mascot and nothing written.

usage: autostart_files.py FLONKIE FLONKREGION_RGN
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import Checks, desktop_env, region_block, stop, wait_until  # noqa: E402
from own_server import OwnServer  # noqa: E402
from xlook import Look, interior, points, xdotool  # noqa: E402

flonkie, region_file = map(os.path.abspath, sys.argv[1:3])
checks = Checks()
check = checks.check
MiB = 1 << 20


def entry_for(exe):
    return f'[Desktop Entry]\nType=Application\nName=Flonkie\nExec="{exe}"\n'


class Program:
    """The program started in `env`, looked at on the test's server."""

    def __init__(self, look, argv, env, cwd=None):
        self.look = look
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = look.shown_window(self.proc.pid, "TF_Flonkie", 30, "the mascot")

    def check_up(self, what):
        w = self.window
        if not check(f"{what}: the mascot comes up", w, f"exit {self.proc.poll()}"):
            return False
        rects = region_block(region_file)[1]
        check(f"{what}: shaped", self.look.shape_points(w, 0) == points(rects))
        at = self.look.position(w)
        check(f"{what}: drifting",
              wait_until(lambda: self.look.position(w) != at, 10, "a drift step"))
        check(f"{what}: no box", not self.boxes())
        return True

    def choose_autostart(self):
        rects = region_block(region_file)[1]
        screen = self.look.screen

        def point():
            x, y = self.look.position(self.window)
            on = [(px, py) for px, py in interior(rects)
                  if 30 <= x + px < screen[0] - 30 and 30 <= y + py < screen[1] - 30]
            return on[len(on) // 2] if on else None

        px, py = wait_until(point, 90, "a point of the picture on the screen")
        self.look.open_menu(
            lambda: xdotool("mousemove", "--window", self.window.id, px, py, "click", 3))
        xdotool("key", "--delay", "60", "Down", "Down", "Down", "Return")

    def boxes(self):
        return [b for b in self.look.all_windows()
                if b.id != self.window.id and self.look.viewable(b)
                and self.look.prop(b, "WM_WINDOW_ROLE") != b"TF_Flonkie"
                and b"Flonkie" in (self.look.prop(b, "WM_NAME"),
                                   self.look.prop(b, "_NET_WM_NAME"))]

    def stop(self):
        stop(self.proc, signal.SIGTERM)


def chosen_writes(program, entry, exe, what):
    """The start-up item was unchecked: choosing it writes our entry for `exe`."""
    program.choose_autostart()
    ours = entry_for(exe).splitlines()[3]
    def size():
        return os.path.getsize(entry) if os.path.exists(entry) else None

    written = wait_until(lambda: (size() or 4096) < 4096 and ours in open(entry).read(), 10,
                         "our entry")
    check(f"{what}: unchecked, the item writes the entry for {exe}", written,
          f"entry of {size()} bytes" if size() is not None else "checked: the entry removed")


def test_sizes(look, home, env):
    exe = os.path.realpath(flonkie)
    entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "Flonkie.desktop")
    os.makedirs(os.path.dirname(entry), exist_ok=True)
    # Ours as it would be written: checked, so the item removes it (the test sees both).
    with open(entry, "w") as f:
        f.write(entry_for(exe))
    p = Program(look, [flonkie], env)
    try:
        if p.check_up("our entry"):
            p.choose_autostart()
            check("our entry: checked, the item removes it",
                  wait_until(lambda: not os.path.exists(entry), 10, "the entry to go"))
    finally:
        p.stop()
    limit = 1 << 30
    for size, prefix, what in ((100 * MiB, [], "an entry of 100 MiB"),
                               (2 * limit, ["prlimit", f"--as={limit}", "--"],
                                "an entry larger than the address-space limit")):
        # Our lines first, then nothing: read whole, it would name the program.
        with open(entry, "w") as f:
            f.write(entry_for(exe))
            f.truncate(size)
        p = Program(look, prefix + [flonkie], env)
        try:
            if p.check_up(what):
                chosen_writes(p, entry, exe, what)
        finally:
            p.stop()


def test_replaced(look, home, env):
    """A package upgrade: a new file renamed over the running one."""
    folder = os.path.join(home, "opt bin")
    os.makedirs(folder)
    exe = os.path.join(folder, "flonkie")
    shutil.copy(flonkie, exe)
    entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "Flonkie.desktop")
    if os.path.exists(entry):
        os.unlink(entry)
    p = Program(look, [exe], env)
    marker = os.path.join(home, "new-file-ran")
    try:
        if not p.check_up("the program before its upgrade"):
            return
        new = exe + ".new"
        with open(new, "w") as f:
            f.write(f"#!/bin/sh\necho \"$0\" > '{marker}'\n")
        os.chmod(new, 0o755)
        os.rename(new, exe)
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        chosen_writes(p, entry, exe, "replaced while it runs")
        text = open(entry).read()
        check("the entry names no deleted file", "(deleted)" not in text, text)
    finally:
        p.stop()
    # The session's reader (GLib's) starts what the entry names: the new file.
    subprocess.run(["/usr/bin/python3", "-c",
                    "import sys, gi; gi.require_version('Gio', '2.0');"
                    "from gi.repository import Gio;"
                    "sys.exit(0 if Gio.DesktopAppInfo.new_from_filename(sys.argv[1])"
                    ".launch([], None) else 1)", entry], env=env, timeout=30)
    check("started by GLib's reader, the entry runs the new file",
          wait_until(lambda: os.path.exists(marker), 10, "the new file to run"))


def test_unknown_path(look, home, env):
    """Past the kernel's page for a path, /proc/self/exe tells none."""
    top = os.path.join(home, "deep")
    os.mkdir(top)
    cwd = os.getcwd()
    os.chdir(top)
    try:
        while len(os.getcwd()) < 4200:
            os.mkdir("d" * 200)
            os.chdir("d" * 200)
        shutil.copy(flonkie, "flonkie")
        entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "Flonkie.desktop")
        if os.path.exists(entry):
            os.unlink(entry)
        p = Program(look, ["./flonkie"], env)
    finally:
        os.chdir(cwd)
    try:
        if not p.check_up("a path of 4200 bytes"):
            return
        p.choose_autostart()
        boxes = wait_until(p.boxes, 10, "the error box")
        check("with no path known the item shows an error box", boxes)
        check("and writes nothing", not os.path.exists(entry))
        if boxes:
            look.barrier()
            box, mascot = look.stacking(boxes[0]), look.stacking(p.window)
            check("the box is above the mascot", box > mascot, f"box at {box}, mascot at {mascot}")
            for b in boxes:
                look.send_delete(b)
            wait_until(lambda: not p.boxes(), 10, "the box to close")
    finally:
        p.stop()


def main():
    server = OwnServer()
    os.environ["DISPLAY"] = server.display  # for xdotool
    try:
        look = Look(server.display, quiet=True)
        with tempfile.TemporaryDirectory() as home:
            env = desktop_env(home, DISPLAY=server.display)
            test_sizes(look, home, env)
            test_replaced(look, home, env)
            test_unknown_path(look, home, env)
    finally:
        server.close()


main()
checks.exit()
