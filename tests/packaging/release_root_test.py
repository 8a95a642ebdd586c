#!/usr/bin/env python3
"""What a new user of a Debian release does, in a clean root of it made once by debootstrap
and kept (each run works on a copy):

  run-list  scripts/install-deps.sh run-linux, on a machine without a display, installs none
            of the packages only the tests need (no window manager, compositor, locker,
            systemd, valgrind, ...); the note gives how many it installs.
  whole     that, then in the same root from a copy of the source: scripts/run.sh builds the
            program and shows the mascot on a virtual screen (its screenshot holds the picture
            cut to its outline, on the desktop colour); the .deb is built there and installed
            by apt; the host tests run there.

usage: release_root_test.py run-list|whole SOURCE ROOTS SUITE MIRROR VERSION
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, in_own_mount_namespace, kill_tree, note,  # noqa: E402
                          region_block)
from debian_root import (ROOT_ENV, in_root, keep_downloads, pristine_root,  # noqa: E402
                         run, scratch_copy, show)

mode, source, roots, suite, mirror, version = sys.argv[1:7]
checks = Checks()
check = checks.check
# The run script's virtual screen and screenshot tools (scripts/install-deps.sh).
SCREEN = {"xvfb", "imagemagick", "x11-xserver-utils"}
# Tools the tests name that packages of the run list depend on (libfltk1.3-dev on dpkg-dev,
# cmake on procps): apt brings them, the run list does not ask for them.
DEPENDED_ON = {"dpkg-dev", "procps"}
# The desktop colour run.sh paints behind the mascot.
DESKTOP = (0x3A, 0x6E, 0xA5)


def listed(name):
    """The packages a list of scripts/ names: one a line, '#' starts a comment."""
    path = os.path.join(source, "scripts", name)
    return {line.split("#")[0].strip() for line in open(path)} - {""}


def installed(root):
    done = in_root(root, "dpkg-query", "-W", "-f", "${Package} ${Status}\n")
    return {line.split()[0] for line in done.stdout.splitlines() if line.endswith(" installed")}


def check_run_list(root):
    """install-deps.sh run-linux with no DISPLAY, from a copy of scripts/."""
    shutil.copytree(os.path.join(source, "scripts"), os.path.join(root, "tmp", "scripts"))
    before = installed(root)
    done = in_root(root, "bash", "/tmp/scripts/install-deps.sh", "run-linux", timeout=1800)
    if not check("install-deps.sh run-linux installs the run list", done.returncode == 0):
        show("install-deps.sh run-linux", done)
        return False
    new = installed(root) - before
    note(f"install-deps.sh run-linux installs {len(new)} packages in a clean Debian {suite} root")
    wanted = listed("deps-linux.txt") | SCREEN
    check("every package of the run list and the virtual screen is installed",
          wanted <= new | before, f"{sorted(wanted - new - before)}")
    test_only = set().union(*(listed(f) for f in ("deps-build.txt", "deps-x11.txt",
                                                   "deps-win32.txt", "deps-package.txt")))
    test_only -= wanted
    manual = set(in_root(root, "apt-mark", "showmanual").stdout.split()) - before
    check("apt is asked for the run list and the virtual screen, nothing else", manual == wanted,
          f"{sorted(manual ^ wanted)}")
    check("none of the packages only the tests need is installed", new & test_only <=
          DEPENDED_ON - manual, f"{sorted(new & test_only)}")
    shutil.rmtree(os.path.join(root, "tmp", "scripts"))
    return True


def copy_source(root):
    """The source tree without its builds and .git, as a download has it: it carries the
    commit's time as git archive writes it."""
    target = os.path.join(root, "src")
    shutil.copytree(source, target, symlinks=True,
                    ignore=lambda d, names: {"build", ".git"} & set(names) if d == source else [])
    stamp = os.path.join(target, "cmake", "commit-time.txt")
    if not open(stamp).read().strip().isdigit():
        commit_time = run("git", "-C", source, "log", "-1", "--format=%ct").stdout.strip()
        with open(stamp, "w") as f:
            f.write(commit_time + "\n")


def picture_cut_to_outline(ppm, region_file):
    """Whether the screenshot (binary PPM) shows, on the desktop colour, exactly the outline's
    pixels, in one place (clipped where it reaches past the screen's edges)."""
    data = open(ppm, "rb").read()
    _, width, height, _, pixels = re.match(rb"(P6)\s+(\d+)\s+(\d+)\s+(\d+)\s(.*)", data,
                                           re.S).groups()
    width, height = int(width), int(height)
    shown = {(i % width, i // width) for i in range(width * height)
             if tuple(pixels[3 * i:3 * i + 3]) != DESKTOP}
    if not shown:
        return False, "nothing but the desktop"
    outline = {(x, y) for left, top, right, bottom in region_block(region_file)[1]
               for y in range(top, bottom) for x in range(left, right)}
    xs, ys = [x for x, _ in shown], [y for _, y in shown]
    oxs, oys = [x for x, _ in outline], [y for _, y in outline]
    # The picture is narrower and lower than the screen, so one corner of what is shown is
    # the outline's own.
    for dx in (min(xs) - min(oxs), max(xs) - max(oxs)):
        for dy in (min(ys) - min(oys), max(ys) - max(oys)):
            placed = {(x + dx, y + dy) for x, y in outline}
            if shown == {(x, y) for x, y in placed if 0 <= x < width and 0 <= y < height}:
                return True, ""
    return False, f"{len(shown)} pixels shown, not the outline's {len(outline)}"


def check_run_script(root):
    """bash scripts/run.sh, as the README says, on a machine without a display."""
    env = dict(ROOT_ENV, FLONKIE_SCREENSHOT="/tmp/flonkie-screenshot.png")
    proc = subprocess.Popen(["chroot", root, "bash", "/src/scripts/run.sh"], env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    lines, shot = [], threading.Event()

    def read():
        for line in proc.stdout:
            lines.append(line)
            if line.startswith("run: screenshot: "):
                shot.set()
        shot.set()

    reader = threading.Thread(target=read)
    reader.start()
    try:
        shot.wait(1800)
        taken = check("run.sh builds the program and takes a screenshot of the mascot",
                      any(line.startswith("run: screenshot: ") for line in lines),
                      "".join(lines[-40:]))
        check("the mascot is still running", proc.poll() is None, f"exit {proc.poll()}")
    finally:
        # What Ctrl-C does: the script ends the mascot and its virtual screen.
        proc.send_signal(signal.SIGINT)
        try:
            proc.wait(60)
        except subprocess.TimeoutExpired:
            kill_tree(proc.pid)
        reader.join()
    check("Ctrl-C ends run.sh, the mascot and the virtual screen with it",
          proc.returncode == 130 and not run("pgrep", "-s", str(proc.pid)).stdout,
          f"exit {proc.returncode}")
    if taken:
        done = in_root(root, "convert", "/tmp/flonkie-screenshot.png", "/tmp/screenshot.ppm")
        ok, why = picture_cut_to_outline(os.path.join(root, "tmp", "screenshot.ppm"),
                                         os.path.join(source, "resources", "FLONKREGION.rgn"))
        check("the screenshot shows the picture cut to its outline on the desktop",
              done.returncode == 0 and ok, why or done.stderr)


def in_source(root, *args, timeout=1800):
    done = in_root(root, "sh", "-c", 'cd /src && exec "$@"', "-", *args, timeout=timeout)
    if done.returncode != 0:
        show(" ".join(args), done)
    return done


def check_package(root):
    """The default build and the .deb, as CPack makes it, then apt installs it there."""
    # What the .deb takes besides the build: dpkg-shlibdeps and file (deps-package.txt).
    done = in_root(root, "apt-get", "install", "-y", "--no-install-recommends", "dpkg-dev",
                   "file")
    if not check("apt installs dpkg-dev and file", done.returncode == 0):
        show("apt-get install dpkg-dev file", done)
        return
    built = (in_source(root, "cmake", "--build", "--preset", "linux").returncode == 0 and
             in_source(root, "cmake", "--build", "build/linux", "--target",
                       "package").returncode == 0)
    deb = f"/src/build/linux/flonkie_{version}_amd64.deb"
    if not check(f"the program's default build and its .deb build on {suite}", built and
                 os.path.isfile(root + deb)):
        return
    done = in_root(root, "apt-get", "install", "-y", deb)
    show("apt-get install the .deb", done)
    check("apt installs the .deb built there", done.returncode == 0)
    done = in_root(root, "flonkie", "--version")
    check("the installed program runs", done.stdout == f"flonkie {version}\n",
          f"{done.stdout!r} {done.stderr!r}")


def check_host_tests(root):
    done = in_root(root, "bash", "/src/scripts/install-deps.sh", "build", timeout=1800)
    if not check("install-deps.sh build installs the host build's list", done.returncode == 0):
        show("install-deps.sh build", done)
        return
    done = in_source(root, "cmake", "--workflow", "--preset", "host", timeout=3000)
    summary = re.findall(r"^\d+% tests passed.*$", done.stdout, re.M)
    check(f"the host tests pass on {suite}", done.returncode == 0 and summary, done.stdout[-2000:])
    if summary:
        note(summary[-1])


def main():
    in_own_mount_namespace("debootstrap, chroot and mounting /proc in the root")
    pristine = pristine_root(roots, suite, mirror)
    if not check(f"debootstrap makes a clean Debian {suite} root", pristine, mirror):
        return
    root = scratch_copy(pristine, mode)
    if not check("the clean root is copied", root):
        return
    try:
        # Goes with this process's mount namespace.
        subprocess.run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")], check=True)
        if check_run_list(root) and mode == "whole":
            copy_source(root)
            check_run_script(root)
            check_package(root)
            check_host_tests(root)
        keep_downloads(root, pristine)
    finally:
        subprocess.run(["umount", "-l", os.path.join(root, "proc")])
        shutil.rmtree(root, ignore_errors=True)


main()
checks.exit()
