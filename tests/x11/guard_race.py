#!/usr/bin/env python3
"""Several processes take the same single-instance guard at once: exactly one gets it.

usage: guard_race.py GUARD_PROBE
"""
import glob
import os
import pwd
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, exit_code, stop  # noqa: E402

probe = sys.argv[1]
checks = Checks()
check = checks.check


def race(envs, name):
    procs = [subprocess.Popen([probe, name], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, env=env) for env in envs]
    for p in procs:
        assert p.stdout.readline().strip() == "ready"
    # Every process is up and waiting: release them together.
    for p in procs:
        p.stdin.write("go\n")
    for p in procs:
        p.stdin.flush()
    statuses = [p.stdout.readline().strip() for p in procs]
    for p in procs:
        p.stdin.close()
    for p in procs:
        if exit_code(p, 30) is None:
            stop(p)
            raise RuntimeError(f"a guard probe did not end with its input: {statuses}")
    return statuses


def main():
    with tempfile.TemporaryDirectory() as scratch:
        runtime = os.path.join(scratch, "run")
        os.mkdir(runtime, 0o700)
        plain = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        # As the login, su, ssh and cron would start it: the same user and display, told
        # apart only by the environment and the display's spelling.
        envs = [{**plain, "DISPLAY": display, **extra}
                for display in (":57", ":57.0", "unix:57", "/tmp/.X11-unix/X57")
                for extra in ({"XDG_RUNTIME_DIR": runtime}, {"HOME": scratch}, {})]
        name = f"FlonkieRace{os.getpid()}"
        try:
            for round_ in range(3):
                statuses = race(envs, name)
                check(f"round {round_ + 1}: exactly one of {len(statuses)} gets it",
                      statuses.count("0") == 1 and statuses.count("183") == len(statuses) - 1,
                      f"{statuses}")
            # The guard went with the process that held it.
            statuses = race(envs[:1], name)
            check("free again once its holder ended", statuses == ["0"], f"{statuses}")
            statuses = race([{**plain, "DISPLAY": ":57"}, {**plain, "DISPLAY": ":58"}], name)
            check("another display has a guard of its own", statuses == ["0", "0"],
                  f"{statuses}")
        finally:
            home = pwd.getpwuid(os.geteuid()).pw_dir
            for lock in (glob.glob(f"/run/user/{os.geteuid()}/{name}@*.lock") +
                         glob.glob(f"{home}/.cache/flonkie/{name}@*.lock")):
                os.unlink(lock)


main()
checks.exit()
