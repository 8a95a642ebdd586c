#!/usr/bin/env python3
"""Several processes take the same single-instance guard at once: exactly one gets it.

usage: guard_race.py GUARD_PROBE
"""
import os
import subprocess
import sys
import tempfile

probe = sys.argv[1]
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""))
    sys.stdout.flush()


def race(env, name, count=12):
    procs = [subprocess.Popen([probe, name], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, env=env) for _ in range(count)]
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
        p.wait(timeout=30)
    return statuses


def main():
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        cases = [("with XDG_RUNTIME_DIR", {**os.environ, "XDG_RUNTIME_DIR": runtime})]
        fallback = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        cases.append(("in the fallback directory", fallback))
        for what, env in cases:
            name = f"FlonkieRace{os.getpid()}"
            for round_ in range(3):
                statuses = race(env, name)
                check(f"{what}, round {round_ + 1}: exactly one of {len(statuses)} gets it",
                      statuses.count("0") == 1 and statuses.count("183") == len(statuses) - 1,
                      f"{statuses}")
            # The guard went with the process that held it.
            statuses = race(env, name, count=1)
            check(f"{what}: free again once its holder ended", statuses == ["0"], f"{statuses}")
            if what == "in the fallback directory":
                os.unlink(f"/tmp/flonkie-{os.geteuid()}/{name}.lock")


main()
passed = sum(results)
failed = len(results) - passed
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed or not results else 0)
