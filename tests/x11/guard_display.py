#!/usr/bin/env python3
"""One mascot per display: copies started together under every name of one X server
(local socket, TCP, the host's name) and with every runtime directory and home, and a
runtime directory that appears between two starts. Takes root for the last part: it
lives in a mount namespace of its own (its own /run/user); elsewhere the test is
skipped (77).

usage: guard_display.py FLONKIE
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import Checks, exit_code, in_own_mount_namespace, stop, wait_until  # noqa: E402
from own_server import OwnServer  # noqa: E402

flonkie = sys.argv[1]
checks = Checks()
check = checks.check


def start(env):
    return subprocess.Popen([flonkie], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def one_survivor(server, envs, what):
    """Starts a copy for each environment at once: one runs, each other ends at once,
    with exit code 1, saying nothing."""
    procs = [start(env) for env in envs]
    try:
        ended = wait_until(lambda: sum(p.poll() is not None for p in procs) >= len(procs) - 1,
                           60, "all copies but one to end")
        running = [p for p in procs if p.poll() is None]
        codes = [p.returncode for p in procs if p.poll() is not None]
        check(f"{what}: one of {len(procs)} copies runs", ended and len(running) == 1,
              f"{len(running)} running, exit codes {codes}")
        check(f"{what}: every other one ends with exit code 1", set(codes) == {1}, f"{codes}")
        said = [p.stderr.read() for p in procs if p.poll() is not None]
        check(f"{what}: silently", not any(said), f"{said}")
        if running:
            check(f"{what}: and the one that runs shows its mascot",
                  wait_until(lambda: server.shows(running[0]), 30, "the mascot"))
    finally:
        for p in procs:
            stop(p, signal.SIGTERM)


def test_names(server, scratch):
    runtime = os.path.join(scratch, "run")
    os.makedirs(runtime, 0o700, exist_ok=True)
    plain = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "DISPLAY")}
    names = server.names()
    for name in names:
        reached = subprocess.run(["xdpyinfo"], env={**plain, "DISPLAY": name},
                                 capture_output=True).returncode == 0
        check(f"{name} reaches the test's server", reached)
    extras = ({"XDG_RUNTIME_DIR": runtime}, {"HOME": scratch}, {})
    envs = [{**plain, "DISPLAY": name, **extra} for name in names for extra in extras]
    for round_ in range(3):
        one_survivor(server, envs, f"every name, round {round_ + 1}")


def test_runtime_appears(server):
    """A copy started before the runtime directory exists, one after it: one runs."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", "/run/user"], check=True)
    runtime = f"/run/user/{os.geteuid()}"
    plain = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
    first = start({**plain, "DISPLAY": server.display})
    try:
        up = wait_until(lambda: server.shows(first), 30, "the first mascot",
                        give_up=lambda: first.poll() is not None)
        check("with no runtime directory the first copy comes up", up, f"exit {first.poll()}")
        os.mkdir(runtime, 0o700)
        second = start({**plain, "DISPLAY": f"localhost:{server.number}",
                        "XDG_RUNTIME_DIR": runtime})
        code = exit_code(second, 30)
        if code is None:
            stop(second)
        check("the runtime directory made, a second copy ends with exit code 1", code == 1,
              f"exit {code}")
        check("and the first runs on", first.poll() is None, f"exit {first.poll()}")
    finally:
        stop(first, signal.SIGTERM)


def main():
    in_own_mount_namespace("a /run/user of the test's own")
    server = OwnServer()
    scratch = tempfile.mkdtemp(prefix="flonkie-display-")
    try:
        test_names(server, scratch)
        test_runtime_appears(server)
    finally:
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)


main()
checks.exit()
