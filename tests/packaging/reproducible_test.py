#!/usr/bin/env python3
"""Builds the checked-out commit twice, in folders of different names, one after the other and
each under its own umask, locale and time zone, and compares what users download byte for byte;
the build under test too, when its tree holds no change beyond that commit. The first is a
fresh clone, the second the commit's source tarball (scripts/source-tarball.sh) unpacked where
there is no .git, as distributions build it.

usage: reproducible_test.py SOURCE_DIR BUILD_DIR PRESET SCRATCH CMAKE FILE...
FILE names the downloads relative to the build folder (globs allowed).
"""
import glob
import hashlib
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks  # noqa: E402

source, build_dir, preset, scratch, cmake = sys.argv[1:6]
wanted = sys.argv[6:]
checks = Checks()
check = checks.check


def run(*args, cwd=None, builder=None):
    """BUILDER: (umask, environment) of the one who builds; the caller's by default."""
    mask, env = builder or (-1, None)
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=900,
                          umask=mask, env=env)
    if done.returncode != 0:
        print(f"---- {' '.join(args)} ----\n{done.stdout[-4000:]}\n{done.stderr[-4000:]}")
    return done


def downloads(top):
    found = {}
    for pattern in wanted:
        for path in sorted(glob.glob(os.path.join(top, pattern))):
            found[os.path.relpath(path, top)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return found


def clone(folder):
    if run("git", "clone", "--quiet", "--no-checkout", source, folder).returncode != 0:
        return False
    return run("git", "-C", folder, "checkout", "--quiet", "--detach", commit).returncode == 0


def unpack_tarball(folder):
    made = run("bash", os.path.join(source, "scripts", "source-tarball.sh"),
               os.path.dirname(folder))
    tarball = made.stdout.strip()
    if made.returncode != 0 or run("tar", "-xzf", tarball, "--strip-components=1",
                                   "-C", folder).returncode != 0:
        return False
    os.remove(tarball)
    return check("the tarball holds no .git", not os.path.exists(os.path.join(folder, ".git")))


def build(folder, fetch, builder):
    """The commit in FOLDER, put there by FETCH, configured and built as a user would, with its
    packages."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if not fetch(folder):
        return None
    env_free = [cmake, "-E", "env", "--unset=SOURCE_DATE_EPOCH"]
    if run(*env_free, cmake, "--preset", preset, "-DBUILD_TESTING=OFF", cwd=folder,
           builder=builder).returncode:
        return None
    if run(*env_free, cmake, "--build", "--preset", preset, cwd=folder,
           builder=builder).returncode:
        return None
    out = os.path.join(folder, "build", preset)
    # The .deb is CPack's, made by the package target.
    if os.path.isfile(os.path.join(out, "CPackConfig.cmake")):
        if run(*env_free, cmake, "--build", out, "--target", "package",
               builder=builder).returncode:
            return None
    return out


def leaked_paths(top, files, folder):
    """Downloads holding the clone's own folder name: a build path got into the binary."""
    marker = os.path.basename(folder).encode()
    return [f for f in files if marker in open(os.path.join(top, f), "rb").read()]


# A source tarball has no commit to clone, also when it is unpacked inside another checkout.
top = run("git", "-C", source, "rev-parse", "--show-toplevel").stdout.strip()
if not top or os.path.realpath(top) != os.path.realpath(source):
    print(f"{source} is not a git checkout: no commit to build again, skipped")
    sys.exit(77)
commit = run("git", "-C", source, "rev-parse", "HEAD").stdout.strip()
if check("the source is a git checkout", commit, source):
    # Names of different lengths, so that a path anywhere in a binary shifts what follows it.
    first_dir = os.path.join(scratch, "a", "flonkie-first-clone")
    second_dir = os.path.join(scratch, "build-two", "another-place", "flonkie-second")
    # A builder who keeps everything private, in a time zone east of Greenwich, and one with the
    # usual umask, a UTF-8 locale and a time zone to the west.
    private = (0o077, dict(os.environ, LC_ALL="C", TZ="XST-14"))
    usual = (0o022, dict(os.environ, LC_ALL="C.UTF-8", TZ="YST+12"))
    first = build(first_dir, clone, private)
    second = build(second_dir, unpack_tarball, usual) if first else None
    if check("the clone and the tarball build their packages", first and second):
        one, two = downloads(first), downloads(second)
        check("every download was made", len(one) >= len(wanted) and set(one) == set(two),
              f"{sorted(one)} / {sorted(two)}")
        differ = sorted(f for f in one if one[f] != two.get(f))
        check("the two builds are byte-identical (clone under umask 077, tarball under 022)",
              not differ, f"{differ}")
        check("no build path is in a download", not leaked_paths(first, one, first_dir) and
              not leaked_paths(second, two, second_dir))
        dirty = run("git", "-C", source, "status", "--porcelain", "--untracked-files=no").stdout
        if dirty.strip():
            print("note: the working tree has changes; the build under test is not compared")
        else:
            mine = downloads(build_dir)
            differ = sorted(f for f in one if one[f] != mine.get(f))
            check("the build under test made the same bytes", not differ, f"{differ}")
        for folder in (first_dir, second_dir):
            shutil.rmtree(folder, ignore_errors=True)

checks.exit()
