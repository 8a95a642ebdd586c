#!/usr/bin/env python3
"""The .deb installed by apt, as a new user would, in a clean root of the oldest Debian
release it is for: its dependencies come from that release's archive, every directory it
installs is readable by everyone, a normal user can read its manual, and the installed program
finds all its libraries in Debian's packages. Then apt removes it again.

usage: clean_root_test.py DEB ROOTS SUITE MIRROR INSTALL_DEPS
The root is made once by debootstrap into ROOTS/SUITE and kept; each run works on a copy.
INSTALL_DEPS, the project's install script, is run there while another run seems to hold
apt's locks: it has to wait for them, not fail.
"""
import fcntl
import os
import shutil
import stat
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks  # noqa: E402
from debian_root import (ROOT_ENV, in_root, keep_downloads, pristine_root,  # noqa: E402
                         scratch_copy, show)

deb, roots, suite, mirror, install_deps = sys.argv[1:6]
checks = Checks()
check = checks.check


def install(root, package):
    """apt-get install ./PACKAGE, as the README says; lists grown stale are fetched again."""
    args = ("apt-get", "install", "-y", f"/tmp/{os.path.basename(package)}")
    done = in_root(root, *args)
    if done.returncode != 0:
        in_root(root, "apt-get", "update")
        done = in_root(root, *args)
    show("apt-get install", done)
    return done.returncode == 0


def check_modes(root):
    listed = in_root(root, "dpkg-query", "-L", "flonkie").stdout.split()
    dirs, files, odd = [], [], []
    for path in listed:
        st = os.lstat(root + path)
        mode = stat.S_IMODE(st.st_mode)
        if stat.S_ISDIR(st.st_mode):
            dirs.append(path)
            if mode != 0o755:
                odd.append(f"{path} {mode:o}")
        else:
            files.append(path)
            if mode not in (0o644, 0o755):
                odd.append(f"{path} {mode:o}")
    check("the package's directories and files are listed", dirs and files, f"{listed}")
    check("every directory it installs is 0755, every file 0644 or 0755", not odd, f"{odd}")


def check_manual(root):
    env = dict(ROOT_ENV, HOME="/tmp", MANPAGER="cat", MANWIDTH="80")
    done = in_root(root, "man", "flonkie", user="nobody:nogroup", env=env)
    show("man flonkie, as nobody", done)
    check("a normal user reads the manual with man flonkie",
          done.returncode == 0 and "FLONKIE(6)" in done.stdout and "ENVIRONMENT" in done.stdout)


def check_libraries(root):
    done = in_root(root, "ldd", "/usr/bin/flonkie")
    show("ldd /usr/bin/flonkie", done)
    check("ldd resolves every library", done.returncode == 0 and "not found" not in done.stdout)
    paths = [line.split("=>")[1].split()[0] for line in done.stdout.splitlines()
             if "=>" in line and "/" in line.split("=>")[1]]
    check("it links shared FLTK and the C++ runtime",
          any("/libfltk.so." in p for p in paths) and any("/libstdc++.so." in p for p in paths),
          f"{paths}")
    unowned = []
    for path in paths:
        real = in_root(root, "readlink", "-f", path).stdout.strip()
        if all(in_root(root, "dpkg-query", "-S", p).returncode != 0 for p in {path, real}):
            unowned.append(path)
    check("each library it loads belongs to one of Debian's packages in the root", paths and
          not unowned, f"{unowned}")


def check_lock_wait(root):
    """install-deps.sh, with a list of one small package, while the package lists' lock and
    then dpkg's are held, as a package manager run would hold them. Each is let go once the
    script, then apt, says it waits for it, so that the waits do not hang on the timing."""
    folder = os.path.join(root, "tmp", "deps")
    os.makedirs(folder)
    shutil.copy(install_deps, folder)
    with open(os.path.join(folder, "deps-build.txt"), "w") as f:
        f.write("hello\n")
    # What each waiter says, and the lock it waits for.
    locks = {said: open(os.path.join(root, p), "a+") for said, p in (
        ("waiting for it", "var/lib/apt/lists/lock"),
        ("Waiting for cache lock", "var/lib/dpkg/lock-frontend"))}
    for lock in locks.values():
        fcntl.lockf(lock, fcntl.LOCK_EX)
    guard = threading.Lock()
    output = {"out": b"", "err": b""}

    def follow(name, stream):
        # apt rewrites its waiting line in place: read what comes, not lines.
        while chunk := os.read(stream.fileno(), 4096):
            with guard:
                output[name] += chunk
                text = (output["out"] + output["err"]).decode(errors="replace")
                for said, lock in locks.items():
                    if said in text:
                        lock.close()

    proc = subprocess.Popen(["chroot", root, "bash", "/tmp/deps/install-deps.sh", "build"],
                            env=ROOT_ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    readers = [threading.Thread(target=follow, args=(name, stream))
               for name, stream in (("out", proc.stdout), ("err", proc.stderr))]
    for reader in readers:
        reader.start()
    try:
        code = proc.wait(timeout=900)
    finally:
        with guard:
            for lock in locks.values():
                lock.close()
        proc.kill()
        for reader in readers:
            reader.join()
    out, err = (output[k].decode(errors="replace") for k in ("out", "err"))
    print(f"---- install-deps.sh build, the locks held (exit {code}) ----\n{(out + err)[-3000:]}")
    check("install-deps.sh says it waits for the lock, then installs",
          code == 0 and "waiting for it" in err and "Waiting for cache lock" in out + err and
          in_root(root, "dpkg-query", "-W", "-f", "${Status}", "hello").stdout ==
          "install ok installed")


def main():
    if os.geteuid() != 0:
        print("debootstrap and chroot take root: skipped")
        sys.exit(77)
    if not check("the package was built", os.path.isfile(deb), deb):
        return
    pristine = pristine_root(roots, suite, mirror)
    if not check(f"debootstrap makes a clean Debian {suite} root", pristine, mirror):
        return
    root = scratch_copy(pristine, "scratch")
    if not check("the clean root is copied", root):
        return
    try:
        shutil.copy(deb, os.path.join(root, "tmp"))
        if not check(f"apt installs it with its dependencies from {suite}", install(root, deb)):
            return
        keep_downloads(root, pristine)
        status = in_root(root, "dpkg-query", "-W", "-f", "${Status}", "flonkie", "xdg-utils")
        check("flonkie and its Recommends (xdg-utils) are installed",
              status.stdout == "install ok installed" * 2, status.stdout)
        check_modes(root)
        check_manual(root)
        check_libraries(root)
        done = in_root(root, "apt-get", "remove", "-y", "flonkie")
        show("apt-get remove flonkie", done)
        check("apt removes it", done.returncode == 0 and
              not os.path.exists(os.path.join(root, "usr", "bin", "flonkie")))
        check_lock_wait(root)
        keep_downloads(root, pristine)
    finally:
        shutil.rmtree(root, ignore_errors=True)


main()
checks.exit()
