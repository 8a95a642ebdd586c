#!/usr/bin/env python3
"""The single-instance guard's lock file for a real user of its own, started the ways a
login, su, ssh and cron start it, with other users' directories in the way. The lock
decides only where no X server can: the probe's displays have none. Takes root: the user lives in
a mount namespace of the test's own (its own /etc/passwd and /run/user); elsewhere the
test is skipped (77).

usage: guard_places.py GUARD_PROBE FLONKIE       (on an X display, for the last part)
"""
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, exit_code, in_own_mount_namespace, running,  # noqa: E402
                          wait_until)

probe, flonkie = sys.argv[1:3]
NOBODY = 65534
# A display number no server has here: the lock file decides.
N = 60999
checks = Checks()
check = checks.check


def free_uid():
    used = {p.pw_uid for p in pwd.getpwall()}
    return next(u for u in range(61000, 62000) if u not in used)


class User:
    def __init__(self, scratch):
        self.uid = free_uid()
        self.home = os.path.join(scratch, "home")
        os.mkdir(self.home, 0o755)
        os.chown(self.home, self.uid, self.uid)
        self.runtime = f"/run/user/{self.uid}"
        # A world-writable directory, as XDG_RUNTIME_DIR=/tmp would be.
        self.shared = os.path.join(scratch, "shared")
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        passwd = os.path.join(scratch, "passwd")
        with open("/etc/passwd") as src, open(passwd, "w") as dst:
            dst.write(src.read())
            dst.write(f"flonkietest:x:{self.uid}:{self.uid}::{self.home}:/bin/sh\n")
        os.chmod(passwd, 0o644)
        subprocess.run(["mount", "--bind", passwd, "/etc/passwd"], check=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", "/run/user"],
                       check=True)

    def env(self, display=f":{N}", **extra):
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display}
        return {**base, **extra}

    def run_as(self, argv):
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.uid}", "--clear-groups",
                "--", *argv]

    def locks(self):
        return (glob.glob(f"{self.runtime}/Flonkie@*.lock") +
                glob.glob(f"{self.home}/.cache/flonkie/Flonkie@*.lock"))

    def make_runtime(self, owner, mode):
        os.mkdir(self.runtime)
        os.chown(self.runtime, owner, owner)
        os.chmod(self.runtime, mode)


class Holder:
    """The guard probe as the user: takes the guard and holds it until released."""

    def __init__(self, user, env):
        self.proc = subprocess.Popen(user.run_as([probe, "Flonkie"]), env=env, text=True,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        assert self.proc.stdout.readline().strip() == "ready"
        self.proc.stdin.write("go\n")
        self.proc.stdin.flush()
        self.status = self.proc.stdout.readline().strip()

    def release(self):
        self.proc.stdin.close()
        if exit_code(self.proc, 30) is None:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("the guard probe did not end with its input")
        return self.proc.stderr.read()


def take(user, env):
    holder = Holder(user, env)
    return holder.status, holder.release()


def reset(user):
    shutil.rmtree(user.runtime, ignore_errors=True)
    shutil.rmtree(os.path.join(user.home, ".cache"), ignore_errors=True)
    os.chown(user.home, user.uid, user.uid)
    os.chmod(user.home, 0o755)


def one_copy_however_started(user, what, where):
    """A copy as the login starts it holds the guard; every other way finds it held."""
    login = user.env(f":{N}", XDG_RUNTIME_DIR=user.runtime, HOME=user.home)
    first = Holder(user, login)
    check(f"{what}: the first copy gets the guard", first.status == "0", first.status)
    locks = user.locks()
    check(f"{what}: its lock is in {where}",
          len(locks) == 1 and locks[0].startswith(
              user.runtime if where == "the runtime directory" else user.home), f"{locks}")
    others = [("no XDG_RUNTIME_DIR, another HOME (su, cron)", user.env(f":{N}.0", HOME="/")),
              ("XDG_RUNTIME_DIR=/tmp-like", user.env(f"unix:{N}", XDG_RUNTIME_DIR=user.shared)),
              ("the display as a socket path", user.env(f"/tmp/.X11-unix/X{N}"))]
    for how, env in others:
        status, _ = take(user, env)
        check(f"{what}: a copy with {how} finds it held", status == "183", status)
    for display in (f":{N + 1}", f"otherhost:{N}"):
        status, _ = take(user, user.env(display))
        check(f"{what}: on display {display} a copy gets a guard of its own", status == "0",
              status)
    first.release()


def test_places(user):
    reset(user)
    user.make_runtime(user.uid, 0o700)
    one_copy_however_started(user, "a private runtime directory", "the runtime directory")

    reset(user)
    user.make_runtime(NOBODY, 0o700)
    one_copy_however_started(user, "a runtime directory of another user", "the home")

    reset(user)
    user.make_runtime(user.uid, 0o755)
    one_copy_however_started(user, "a runtime directory open to others", "the home")

    # What another user can make first, in the places the guard once relied on.
    reset(user)
    squat = f"/tmp/flonkie-{user.uid}"
    os.mkdir(squat, 0o700)
    os.chown(squat, NOBODY, NOBODY)
    theirs = os.path.join(user.shared, "Flonkie.lock")
    open(theirs, "w").close()
    os.chown(theirs, NOBODY, NOBODY)
    try:
        one_copy_however_started(user, "squatted /tmp and XDG_RUNTIME_DIR=/tmp", "the home")
    finally:
        os.rmdir(squat)


def test_no_place(user):
    """No runtime directory and a home that is not the user's: reported, and it comes up."""
    reset(user)
    os.chown(user.home, NOBODY, NOBODY)
    status, err = take(user, user.env(f":{N}", HOME=user.home))
    lines = err.strip().splitlines()
    check("with no usable place the guard says so in one line and lets the start go on",
          status == "0" and len(lines) == 1 and user.home in lines[0], f"{status} {err!r}")

    display = os.environ.get("DISPLAY")
    if not display:
        check("an X display for the program", False, "DISPLAY is not set")
        return
    env = user.env(display, HOME=user.home, XDG_CONFIG_HOME=os.path.join(user.home, "config"))
    proc = subprocess.Popen(user.run_as([flonkie]), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    with running(proc):
        def shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                    "--name", "^Flonkie$"], capture_output=True, text=True)
            return bool(found.stdout.strip())

        def ended():
            """the program ended"""
            return proc.poll() is not None

        check("and the program comes up",
              wait_until(shown, 30, "the program's window", interval=0.05, give_up=ended),
              f"exit {proc.poll()}")
        proc.send_signal(signal.SIGTERM)
        code = exit_code(proc, 30)
        err = proc.stderr.read().strip().splitlines() if code is not None else []
        check("it ends as usual", code == 1, f"exit {code}")
        check("and says nothing: its display's server keeps the guard, no file is needed",
              err == [], f"{err}")


def main():
    in_own_mount_namespace("a user of the test's own")
    scratch = tempfile.mkdtemp(prefix="flonkie-places-")
    os.chmod(scratch, 0o755)
    try:
        user = User(scratch)
        test_places(user)
        test_no_place(user)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


main()
checks.exit()
