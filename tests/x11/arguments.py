#!/usr/bin/env python3
"""The finished Linux program's command line, on the current X display: --help and --version
print to standard output and end with 0, anything else is refused on standard error with
exit code 2, and none starts the mascot. Only the start makes a window.

usage: arguments.py FLONKIE VERSION
"""
import os
import subprocess
import sys
import tempfile


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, desktop_env, running  # noqa: E402
from xlook import Look  # noqa: E402

flonkie, version = sys.argv[1:3]
checks = Checks()
check = checks.check
look = Look()
USAGE = "Usage: flonkie [--help | --version]\n"

# Arguments, exit code, standard output, standard error's first line (None: empty).
TABLE = [
    (["--help"], 0, USAGE, None),
    (["--version"], 0, f"flonkie {version}\n", None),
    (["-h"], 2, "", "flonkie: unknown option '-h'"),
    (["--bogus"], 2, "", "flonkie: unknown option '--bogus'"),
    (["stray"], 2, "", "flonkie: unexpected argument 'stray'"),
    (["--version", "stray"], 2, "", "flonkie: unexpected argument 'stray'"),
]


def created_windows(args, env):
    """Runs the program to its end: its result, and the top-level windows made meanwhile."""
    return look.windows_made_during(lambda: subprocess.run(
        [flonkie, *args], env=env, capture_output=True, text=True, timeout=30))


def main():
    with tempfile.TemporaryDirectory() as home:
        env = desktop_env(home)
        for args, code, out, err in TABLE:
            done, created = created_windows(args, env)
            name = " ".join(args)
            check(f"{name}: exit code {code}", done.returncode == code, f"{done.returncode}")
            if out == USAGE:
                check(f"{name}: the usage on standard output", done.stdout.startswith(out) and
                      "--version" in done.stdout.split("\n", 1)[1], f"{done.stdout!r}")
            else:
                check(f"{name}: standard output {out!r}", done.stdout == out, f"{done.stdout!r}")
            if err is None:
                check(f"{name}: nothing on standard error", done.stderr == "", f"{done.stderr!r}")
            else:
                first, _, rest = done.stderr.partition("\n")
                check(f"{name}: {err!r}, then the usage, on standard error",
                      first == err and rest.startswith(USAGE), f"{done.stderr!r}")
            check(f"{name}: no window", not created, f"{created}")

        with running(subprocess.Popen([flonkie], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT)) as proc:
            w = look.shown_window(proc.pid, "TF_Flonkie", 30, "the mascot window")
            check("no argument: the mascot window appears", w)
            check("no argument: it keeps running", proc.poll() is None, f"exit {proc.poll()}")


main()
checks.exit()
