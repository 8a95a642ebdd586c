#!/usr/bin/env python3
"""Ending signals while the program cannot hear its loop: its X server stopped, so Xlib
waits on it for good. The first signal ends the program within its two seconds' grace,
a second one at once; either way with exit code 1, and its claim on the display goes
with it.

usage: stopped_server.py FLONKIE
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import Checks, desktop_env, exit_code, stop, wait_until  # noqa: E402
from own_server import OwnServer  # noqa: E402

flonkie = sys.argv[1]
checks = Checks()
check = checks.check


def case(env, server, signals, within):
    what = " then ".join(signal.Signals(s).name for s in signals)
    proc = subprocess.Popen([flonkie], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        if not check(f"{what}: the program comes up",
                     wait_until(lambda: server.shows(proc), 30, "the mascot")):
            return
        # Blocked in Xlib: a tick's requests and the ending's sync wait on the stopped server.
        server.proc.send_signal(signal.SIGSTOP)
        time.sleep(0.5)
        for s in signals:
            proc.send_signal(s)
        code = exit_code(proc, within)
        check(f"{what} with its X server stopped: exit code 1 within {within} s", code == 1,
              f"exit {code}")
    finally:
        server.proc.send_signal(signal.SIGCONT)
        stop(proc)
    again = subprocess.Popen([flonkie], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        check(f"{what}: the display free again, the next copy comes up",
              wait_until(lambda: server.shows(again), 30, "the next mascot",
                         give_up=lambda: again.poll() is not None), f"exit {again.poll()}")
    finally:
        stop(again, signal.SIGTERM)


def main():
    server = OwnServer()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = desktop_env(home, DISPLAY=server.display)
            case(env, server, [signal.SIGTERM], 3)
            # The second does not wait for the grace to run out.
            case(env, server, [signal.SIGTERM, signal.SIGINT], 1)
    finally:
        server.close()


main()
checks.exit()
