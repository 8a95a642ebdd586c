"""Clean Debian roots for the package tests: each release's made once by debootstrap and kept
(debootstrap takes minutes, a copy of its root a second); a test works on a copy of it."""
import glob
import os
import shutil
import subprocess

# What a root's programs see: nothing of the caller's environment.
ROOT_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8", "HOME": "/root",
            "DEBIAN_FRONTEND": "noninteractive"}


def run(*args, timeout=900, env=None, cwd=None):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout,
                          env=env or ROOT_ENV, cwd=cwd)


def show(title, done):
    text = (done.stdout + done.stderr).strip()
    print(f"---- {title} (exit {done.returncode}) ----\n{text[-3000:]}")


def in_root(root, *args, user=None, env=None, timeout=900):
    as_user = [f"--userspec={user}"] if user else []
    return run("chroot", *as_user, root, *args, env=env, timeout=timeout)


def pristine_root(roots, suite, mirror):
    """ROOTS/SUITE, made once; a root whose making was cut short is made again."""
    root = os.path.join(roots, suite)
    done_file = root + ".made"
    if os.path.isfile(done_file):
        return root
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(roots, exist_ok=True)
    # man-db: the manual is part of what is checked; the rest is what apt brings.
    done = run("debootstrap", "--variant=minbase", "--include=man-db", suite, root, mirror,
               timeout=1800)
    if done.returncode != 0:
        show("debootstrap", done)
        return None
    done = in_root(root, "apt-get", "update")
    if done.returncode != 0:
        show("apt-get update", done)
        return None
    open(done_file, "w").close()
    return root


def scratch_copy(pristine, name):
    """A fresh copy of the kept root, beside it, or None."""
    root = f"{pristine}-{name}"
    shutil.rmtree(root, ignore_errors=True)
    return root if run("cp", "-a", pristine, root).returncode == 0 else None


def keep_downloads(root, pristine):
    """The archives apt fetched go to the kept root, so that the next run fetches nothing."""
    cache = os.path.join(pristine, "var", "cache", "apt", "archives")
    for path in glob.glob(os.path.join(root, "var", "cache", "apt", "archives", "*.deb")):
        target = os.path.join(cache, os.path.basename(path))
        if not os.path.exists(target):
            # Whole or not at all, for a copy of the kept root made meanwhile.
            shutil.copy2(path, target + ".part")
            os.replace(target + ".part", target)
