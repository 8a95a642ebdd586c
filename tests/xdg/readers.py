#!/usr/bin/env python3
"""The autostart entry as the program writes it, for install paths that hold each
character the format lets a path hold, run through the readers sessions use: GLib's
(GNOME, Xfce, MATE), systemd's autostart generator (the unit it makes, as systemd itself
loads it) and dex. Where a reader cannot take a character, the table below says so (and
the README with it); everywhere else the program must start from the entry.

usage: readers.py WRITE_ENTRY
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, wait_until  # noqa: E402

write_entry = sys.argv[1]
checks = Checks(uncounted="better than known")
check = checks.check

CHARACTERS = {"space": " ", "quote": "'", "semicolon": ";", "ampersand": "&", "dollar": "$",
              "backquote": "`", "double quote": '"', "percent": "%", "backslash": "\\"}
# What each reader gets wrong, as found with Debian 12's (the README lists the same).
CANNOT = {
    "glib": {"percent"},
    "systemd": {"quote", "dollar", "backquote", "double quote", "percent", "backslash"},
    "dex": {"dollar", "backquote", "double quote", "percent", "backslash"},
}


def glib(entry, env):
    script = ("import sys, gi; gi.require_version('Gio', '2.0'); "
              "from gi.repository import Gio; "
              "app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1]); "
              "sys.exit(0 if app and app.launch([], None) else 1)")
    subprocess.run(["/usr/bin/python3", "-c", script, entry], env=env, timeout=30,
                   capture_output=True)


def dex(entry, env):
    subprocess.run(["dex", entry], env=env, timeout=30, capture_output=True)


def systemd(entry, env, scratch):
    """The generator's unit, loaded by systemd's own parser, which checks that what it
    would run exists (no session's manager runs here to start it)."""
    out = os.path.join(scratch, "units")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    subprocess.run(["/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator",
                    out, out, out], env=env, timeout=30, capture_output=True)
    unit = os.path.join(out, "app-Flonkie@autostart.service")
    if not os.path.exists(unit):
        return False
    return subprocess.run(["systemd-analyze", "verify", "--man=no", unit], env=env,
                          timeout=60, capture_output=True).returncode == 0


def main():
    with tempfile.TemporaryDirectory() as scratch:
        mark = os.path.join(scratch, "ran")
        config = os.path.join(scratch, "config")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": config, "XDG_CONFIG_DIRS": os.path.join(scratch, "none"),
               "XDG_DATA_DIRS": os.path.join(scratch, "none")}
        for name, c in CHARACTERS.items():
            folder = os.path.join(scratch, f"in{c}side {name}")
            os.mkdir(folder)
            program = os.path.join(folder, "flonkie")
            with open(program, "w") as f:
                f.write(f"#!/bin/sh\nprintf '%s\\n' \"$0\" > '{mark}'\n")
            os.chmod(program, 0o755)
            done = subprocess.run([write_entry, os.path.join(config, "autostart"), program],
                                  capture_output=True, text=True)
            if not check(f"{name}: the entry is written", done.returncode == 0, done.stderr):
                continue
            entry = os.path.join(config, "autostart", "Flonkie.desktop")
            for reader in ("glib", "dex", "systemd"):
                if os.path.exists(mark):
                    os.unlink(mark)
                if reader == "systemd":
                    ok = systemd(entry, env, scratch)
                else:
                    (glib if reader == "glib" else dex)(entry, env)
                    ok = wait_until(lambda: os.path.exists(mark) and
                                    open(mark).read() == program + "\n", 5,
                                    f"{reader} to start the program", interval=0.05)
                known = name in CANNOT[reader]
                check(f"{reader} starts the program from a path with a {name}"
                      + (" (known not to)" if known else ""), ok if not known else not ok,
                      "it does now: the table and the README can say so" if known else "",
                      counted=not known)
            os.unlink(entry)


main()
checks.exit()
