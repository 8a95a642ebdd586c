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

from Xlib import X, Xatom, display
from Xlib.protocol import event

flonkie, manager_exe = sys.argv[1:3]
results = []
d = display.Display()
root = d.screen().root


def check(name, ok, detail=""):
    results.append(bool(ok))
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""))
    sys.stdout.flush()
    return ok


def atom(name):
    return d.intern_atom(name)


def windows_of(pid, role):
    found = []

    def walk(w):
        try:
            children = w.query_tree().children
        except Exception:
            return
        for c in children:
            try:
                pids = c.get_full_property(atom("_NET_WM_PID"), Xatom.CARDINAL)
                r = c.get_full_property(atom("WM_WINDOW_ROLE"), X.AnyPropertyType)
                mapped = c.get_attributes().map_state == X.IsViewable
            except Exception:
                continue
            if pids and pids.value[0] == pid and r and r.value == role.encode() and mapped:
                found.append(c)
            walk(c)

    walk(root)
    return found


def wait_for(what, timeout=30.0):
    until = time.monotonic() + timeout
    while time.monotonic() < until:
        value = what()
        if value:
            return value
        time.sleep(0.05)
    return what()


def send_delete(w):
    ev = event.ClientMessage(window=w, client_type=atom("WM_PROTOCOLS"),
                             data=(32, [atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    w.send_event(ev, event_mask=0)
    d.flush()


def right_click(w):
    """A right click in the middle of the window, sent to it directly."""
    t = root.translate_coords(w, 100, 100)
    for kind, cls in ((X.ButtonPress, event.ButtonPress), (X.ButtonRelease, event.ButtonRelease)):
        ev = cls(time=X.CurrentTime, root=root, window=w, same_screen=1, child=X.NONE,
                 root_x=t.x, root_y=t.y, event_x=100, event_y=100,
                 state=0 if kind == X.ButtonPress else X.Button3Mask, detail=3)
        w.send_event(ev, event_mask=X.ButtonPressMask | X.ButtonReleaseMask)
    d.flush()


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


def exit_code(proc, timeout=20):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def main():
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        env = {**os.environ, "XDG_RUNTIME_DIR": runtime, "HOME": home,
               "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "ICEAUTHORITY": os.path.join(home, "iceauthority")}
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
            check("its mascot comes up", wait_for(lambda: windows_of(proc.pid, "TF_Flonkie")))
            manager.tell("die")
            check("told to die, it ends with exit code 1", exit_code(proc) == 1)

            # The session is to end: the main form is asked, which runs its close.
            proc = subprocess.Popen([flonkie], env=env)
            manager.expect("registered")
            wait_for(lambda: windows_of(proc.pid, "TF_Flonkie"))
            manager.tell("shutdown")
            about = wait_for(lambda: windows_of(proc.pid, "TF_About"), timeout=10)
            check("asked at the end of the session, it goes through its close: the About box",
                  about)
            if about:
                send_delete(about[0])
            check("which ends it with exit code 1", exit_code(proc) == 1)

            # With the About box already open (from the menu) the main form refuses,
            # and the shutdown is cancelled.
            proc = subprocess.Popen([flonkie], env=env)
            manager.expect("registered")
            mascot = wait_for(lambda: windows_of(proc.pid, "TF_Flonkie"))
            if mascot:
                right_click(mascot[0])
                time.sleep(0.4)
                subprocess.run(["xdotool", "key", "--delay", "60", "Down", "Return"], check=True)
            about = wait_for(lambda: windows_of(proc.pid, "TF_About"), timeout=10)
            check("the menu's first entry opens the About box", about)
            manager.tell("shutdown")
            check("the end of the session is refused while the box is open",
                  manager.expect("interact-done cancel") is not None)
            check("and the request answered", manager.expect("save-done") is not None)
            check("the program keeps running", proc.poll() is None)
            if about:
                send_delete(about[0])
            check("closing the box then ends it with exit code 1", exit_code(proc) == 1)
        finally:
            manager.proc.kill()
            if proc.poll() is None:
                proc.kill()


main()
passed = sum(results)
failed = len(results) - passed
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed or not results else 0)
