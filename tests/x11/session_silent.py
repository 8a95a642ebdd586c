#!/usr/bin/env python3
"""A session manager that takes the connection and never answers: the mascot comes up all
the same, while the manager still holds the connection unanswered, and says on standard
error that it goes on without one; a second copy still ends with exit code 1.

usage: session_silent.py FLONKIE
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, desktop_env, exit_code, stop, wait_until  # noqa: E402
from xlook import Look  # noqa: E402

flonkie = sys.argv[1]
checks = Checks()
check = checks.check
look = Look()


class SilentManager:
    """Listens on a socket of its own, takes every connection and says nothing."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.address = f"local/{socket.gethostname()}:{path}"
        self.taken = []
        threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        while True:
            try:
                self.taken.append(self.listener.accept()[0])
            except OSError:
                return

    def close(self):
        self.listener.close()
        for conn in self.taken:
            conn.close()


def main():
    with tempfile.TemporaryDirectory() as home:
        manager = SilentManager(os.path.join(home, "manager"))
        env = desktop_env(home, SESSION_MANAGER=manager.address)
        first = subprocess.Popen([flonkie], env=env, stderr=subprocess.PIPE, text=True)
        said = []
        threading.Thread(target=lambda: said.extend(first.stderr), daemon=True).start()
        second = None
        try:
            check("the program asks the session manager",
                  wait_until(lambda: manager.taken, 30, "a connection to the manager"))
            # The manager has answered nothing and still holds the connection: the mascot
            # does not wait for it.
            mascot = look.shown_window(first.pid, "TF_Flonkie", 30, "the mascot window")
            check("the mascot is mapped while the manager has not answered", mascot)
            check("and the program runs on", first.poll() is None, f"exit {first.poll()}")
            check("it says on standard error that it goes on without the session manager",
                  wait_until(lambda: any("session manager" in line for line in said), 30,
                             "the note on standard error"), f"{said}")
            check("in one line", len(said) == 1, f"{said}")

            second = subprocess.Popen([flonkie], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            code = exit_code(second, 30)
            check("a second copy still ends with exit code 1", code == 1, f"exit {code}")
        finally:
            stop(first)
            if second:
                stop(second)
            manager.close()


main()
checks.exit()
