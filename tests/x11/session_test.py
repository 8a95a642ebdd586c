#!/usr/bin/env python3
"""The program in a session: it registers, ends when told to die, and when the session
is to end it asks its main form, which may refuse while its About box is open.

usage: session_test.py FLONKIE SESSION_MANAGER
Runs in a network namespace of its own: the manager's ICE listeners reach nowhere else.
"""
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X
from Xlib.protocol import event

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, desktop_env, exit_code, stop  # noqa: E402
from tunables import Tunables  # noqa: E402
from xlook import Look, xdotool  # noqa: E402

flonkie, manager_exe = sys.argv[1:3]
checks = Checks()
check = checks.check
look = Look()
root = look.root


def mascot_of(proc):
    return look.shown_window(proc.pid, "TF_Flonkie", 30, "the mascot window")


def about_of(proc):
    return look.shown_window(proc.pid, "TF_About", 10, "the About box")


def right_click(w):
    """A right click in the middle of the window, sent to it directly."""
    t = root.translate_coords(w, 100, 100)
    for kind, cls in ((X.ButtonPress, event.ButtonPress), (X.ButtonRelease, event.ButtonRelease)):
        ev = cls(time=X.CurrentTime, root=root, window=w, same_screen=1, child=X.NONE,
                 root_x=t.x, root_y=t.y, event_x=100, event_y=100,
                 state=0 if kind == X.ButtonPress else X.Button3Mask, detail=3)
        w.send_event(ev, event_mask=X.ButtonPressMask | X.ButtonReleaseMask)
    look.d.flush()


class Manager:
    def __init__(self, env):
        self.proc = subprocess.Popen([manager_exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=env)
        self.lines = queue.Queue()
        first = self.proc.stdout.readline().strip()
        assert first.startswith("SESSION_MANAGER="), first
        self.address = first.split("=", 1)[1]
        threading.Thread(target=self._read, daemon=True).start()
        self.seen = []

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def expect(self, text, timeout=20):
        """Waits for a line starting with `text`; everything read meanwhile is kept."""
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            for line in self.seen:
                if line.startswith(text):
                    self.seen.remove(line)
                    return line
            try:
                self.seen.append(self.lines.get(timeout=max(0.0, until - time.monotonic())))
            except queue.Empty:
                break
        return None

    def tell(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()


def main():
    with tempfile.TemporaryDirectory() as home:
        env = desktop_env(home, ICEAUTHORITY=os.path.join(home, "iceauthority"))
        manager = Manager(env)
        env["SESSION_MANAGER"] = manager.address
        try:
            # Told to die: the orderly end, exit code 1.
            proc = subprocess.Popen([flonkie], env=env)
            check("the program registers with the session manager",
                  manager.expect("registered") is not None)
            restart = manager.expect("property RestartStyleHint")
            check("it asks not to be restarted by the session (autostart does that)",
                  restart == "property RestartStyleHint \x03", repr(restart))
            check("its mascot comes up", mascot_of(proc))
            manager.tell("die")
            check("told to die, it ends with exit code 1", exit_code(proc, 20) == 1)

            # The session is to end: the main form is asked, which runs its close.
            proc = subprocess.Popen([flonkie], env=env)
            manager.expect("registered")
            mascot_of(proc)
            manager.tell("shutdown")
            about = about_of(proc)
            check("asked at the end of the session, it goes through its close: the About box",
                  about)
            if about:
                look.send_delete(about)
            check("which ends it with exit code 1", exit_code(proc, 20) == 1)

            # With the About box already open (from the menu) the main form refuses,
            # and the shutdown is cancelled.
            proc = subprocess.Popen([flonkie], env=env)
            manager.expect("registered")
            mascot = mascot_of(proc)
            if mascot:
                look.open_menu(lambda: right_click(mascot))
                menu = Tunables()
                xdotool("key", "--delay", "60", *menu.keys(menu.title))
            about = about_of(proc)
            check("the menu's first entry opens the About box", about)
            manager.tell("shutdown")
            check("the end of the session is refused while the box is open",
                  manager.expect("interact-done cancel") is not None)
            check("and the request answered", manager.expect("save-done") is not None)
            check("the program keeps running", proc.poll() is None)
            if about:
                look.send_delete(about)
            check("closing the box then ends it with exit code 1", exit_code(proc, 20) == 1)
        finally:
            stop(manager.proc)
            stop(proc)


main()
checks.exit()
