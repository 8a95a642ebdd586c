"""What the black-box scripts share, with no X library: the check reporter, waits on
conditions, the processes they start, and the files they read.

A script finds it through a path relative to itself:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
"""
import collections
import contextlib
import os
import signal
import struct
import subprocess
import sys
import time


class Checks:
    """Prints one line a check and counts the failures; `exit` gives the script's status.
    A check made with counted=False is shown, marked `uncounted` when it fails, and left
    out of the count."""

    def __init__(self, uncounted="note"):
        self.results = []
        self.uncounted = uncounted

    def check(self, name, ok, detail="", counted=True):
        if counted:
            self.results.append(bool(ok))
        mark = "ok  " if ok else ("FAIL" if counted else self.uncounted)
        print(f"{mark} {name}" + (f": {detail}" if detail and not ok else ""))
        sys.stdout.flush()
        return ok

    def summary(self):
        """Prints the closing line and gives the exit status: 1 on a failure or no check."""
        passed = sum(self.results)
        failed = len(self.results) - passed
        print(f"{passed} passed, {failed} failed")
        sys.stdout.flush()
        return 1 if failed or not self.results else 0

    def exit(self):
        sys.exit(self.summary())


def note(text):
    print(f"note: {text}")
    sys.stdout.flush()


def wait_until(condition, timeout, what, interval=0.02, give_up=None):
    """Polls `condition` until it gives something true and returns that. The limit only
    keeps a failure short: past it (or once `give_up` says it is hopeless) it says what it
    waited for and returns the condition's last answer."""
    until = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= until:
            note(f"gave up after {timeout:g} s waiting for {what}")
            return value
        if give_up is not None and give_up():
            value = condition()
            if not value:
                note(f"stopped waiting for {what}: {give_up.__doc__ or 'it cannot come'}")
            return value
        time.sleep(min(interval, max(0.0, until - time.monotonic())))


def usual_step(steps):
    """The step a window takes a tick, as a user sees it across a stall: the most common one,
    when it is most of them and every other is ticks of it run together; else None."""
    if not steps:
        return None
    step, count = collections.Counter(steps).most_common(1)[0]
    if step <= 0 or count * 2 < len(steps) or any(s % step for s in steps):
        return None
    return step


def hold(seconds, why):
    """Lets time pass so that a check can show nothing happened meanwhile: the one kind of
    wait that has no event to wait on. `why` names what the time is for."""
    assert why
    time.sleep(seconds)


def exit_code(proc, timeout):
    """The process's exit code once it ends, or None if it runs on past the limit."""
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def stop(proc, ending=signal.SIGKILL, timeout=10):
    """Ends the process if it still runs: `ending` first, then a kill past the limit."""
    if proc.poll() is not None:
        return proc.returncode
    proc.send_signal(ending)
    if ending != signal.SIGKILL and exit_code(proc, timeout) is not None:
        return proc.returncode
    proc.kill()
    return proc.wait()


def _stat(pid):
    """The fields of /proc/PID/stat after the command's name (state first, then parent),
    or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def kill_tree(pid):
    """Kills the process and every process started under it, those that left its process
    group or session included (xscreensaver's helpers do), and waits until they are gone."""
    parents = {}
    for entry in os.listdir("/proc"):
        fields = _stat(entry) if entry.isdigit() else None
        if fields:
            parents[int(entry)] = int(fields[1])
    tree, todo = [], [pid]
    while todo:  # gathered before any dies: an orphan's parent is no longer its starter
        p = todo.pop()
        tree.append(p)
        todo.extend(child for child, parent in parents.items() if parent == p)
    for p in tree:
        with contextlib.suppress(ProcessLookupError):
            os.kill(p, signal.SIGKILL)
    wait_until(lambda: all(zombie(p) for p in tree), 10, "the processes to end")


def zombie(pid):
    """Whether the process has ended and waits only to be reaped (or is gone)."""
    fields = _stat(pid)
    return fields is None or fields[0] == "Z"


@contextlib.contextmanager
def running(proc, ending=signal.SIGKILL, timeout=10):
    """The process, ended on the way out of the block however the block ends."""
    try:
        yield proc
    finally:
        stop(proc, ending, timeout)


def in_own_mount_namespace(why):
    """Runs the rest of the script as root in a mount namespace of its own (what it mounts
    goes with it); elsewhere the script is skipped (77)."""
    if os.geteuid() != 0:
        print(f"{why} takes root: skipped")
        sys.exit(77)
    if os.environ.get("FLONKIE_OWN_MOUNTS") != "1":
        probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                               capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"no mount namespace to be had here ({probe.stderr.strip()}): skipped")
            sys.exit(77)
        os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private", "--",
                               sys.executable, *sys.argv],
                   {**os.environ, "FLONKIE_OWN_MOUNTS": "1"})


def desktop_env(home, **extra):
    """The environment for a program started in a scratch home of its own: its settings
    and its runtime directory (made private) are in there."""
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {**os.environ, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": runtime, **extra}


def display_numbers(otherwise):
    """The X display numbers a test may take: FLONKIE_TEST_DISPLAYS=FIRST-LAST, which keeps
    one run's displays apart from another's on the same machine, else `otherwise`."""
    spelled = os.environ.get("FLONKIE_TEST_DISPLAYS")
    if not spelled:
        return otherwise
    first, sep, last = spelled.partition("-")
    if not (sep and first.isdigit() and last.isdigit() and int(first) <= int(last)):
        raise SystemExit(f"FLONKIE_TEST_DISPLAYS={spelled} is not a range such as 200-299")
    return range(int(first), int(last) + 1)


def key_values(text):
    """The KEY=VALUE lines of a text, in order, as (key, value) pairs."""
    pairs = []
    for line in text.splitlines():
        key, sep, value = line.strip().partition("=")
        if sep:
            pairs.append((key, value))
    return pairs


def read_state(path):
    """The settings a display or Wine script wrote: DISPLAY, XAUTHORITY, WINEPREFIX..."""
    with open(path) as f:
        return dict(key_values(f.read()))


def region_block(path):
    """The region resource: a length, then RGNDATA (a header with the bounds, then the
    rectangles). Gives (bounds, rectangles), each a (left, top, right, bottom)."""
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<I", data, 0)
    size, kind, count, _, left, top, right, bottom = struct.unpack_from("<IIII4i", data, 4)
    if size != 32 or kind != 1 or 4 + length > len(data) or 4 + 32 + 16 * count > len(data):
        raise ValueError(f"{path} is not a region block")
    rects = [struct.unpack_from("<4i", data, 4 + 32 + 16 * i) for i in range(count)]
    return (left, top, right, bottom), rects


def first_value(pairs, key):
    """The value of the first pair with that key, or None."""
    return next((v for k, v in pairs if k == key), None)


def numbers(text):
    """"1,2,3" as (1, 2, 3)."""
    return tuple(int(v) for v in text.split(","))


class Inspector:
    """The Windows inspector (tests/win32/inspect.cpp), run under Wine; it answers in
    KEY=VALUE lines.

    Now and then a Wine process fails to start (exit code 1, no output) or hangs before it
    runs; the inspector says first, on stderr, that it started, so such a start is tried
    again."""

    def __init__(self, wine_run, state, exe, env=None, timeout=30):
        self.command = [wine_run, state, exe]
        self.env = env
        self.timeout = timeout

    def __call__(self, *args, timeout=None):
        """Runs one inspector command: (exit code, list of (key, value))."""
        timeout = timeout or self.timeout
        for _ in range(3):
            try:
                done = subprocess.run([*self.command, *map(str, args)], capture_output=True,
                                      text=True, encoding="utf-8", errors="replace",
                                      timeout=timeout, env=self.env, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired as stuck:
                if stuck.stderr and b"started" in stuck.stderr:
                    raise
                note(f"the inspector hung before {args[0]}; again")
                continue
            if "started" in done.stderr:
                return done.returncode, key_values(done.stdout)
            note(f"the inspector did not start for {args[0]} (exit {done.returncode}); again")
        raise RuntimeError(f"the inspector could not run {args}")
