#!/usr/bin/python3
"""The mascot's menu and close request, on copies of flonkie.exe inside the Wine prefix.

Each case stores a Run value (or none), starts a fresh flonkie.exe, chooses "Load with
Windows" from the popup menu and reads what that did to the value; the close cases ask the
mascot to close and watch the About box and the exit code.

usage: menu_blackbox.py WINE_RUN STATE FLONKIE_EXE INSPECT_EXE FLONKREGION_RGN
Needs Debian's python3 with python3-xlib (screen pixels, pointer, close by the X protocol).
"""
import os
import shutil
import subprocess
import sys

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, Inspector, first_value as first, hold, note,  # noqa: E402
                          numbers, read_state, region_block, wait_until)
from tunables import Tunables  # noqa: E402
from xlook import Look  # noqa: E402

RUN_KEY = r"Software\Microsoft\Windows\CurrentVersion\Run"
# The system's own switch for the Run entry (Task Manager's Startup tab).
SWITCH_KEY = r"Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
VALUE = "Flonkie"
REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD = 1, 2, 3, 4
WM_CLOSE, WM_COMMAND, IDOK = 0x10, 0x111, 1
SS_TYPEMASK, SS_ICON = 0x1F, 0x3
MAX_PATH = 260
# The About box's colour: its picture's pixel (1,1).
ABOUT_BACKGROUND = (227, 229, 212)
tunables = Tunables()
# Down from no selection to the entry, over the rules, then Return.
LOAD_WITH_WINDOWS_KEYS = ",".join(tunables.keys("Load with Windows")).lower()

wine_run, state, flonkie_exe, inspect_exe, region_file = sys.argv[1:6]
settings = read_state(state)
drive_c = os.path.join(settings["WINEPREFIX"], "drive_c")
# Wine takes file names and arguments in the locale's encoding; make that UTF-8 whatever
# the caller had, so that the non-ASCII folder is found under its name.
env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
checks = Checks()
check = checks.check
inspect = Inspector(wine_run, state, inspect_exe, env=env)


# --- the Run value -----------------------------------------------------------------------

def parse_value(code, pairs):
    """(type, bytes) of a regget or regwait answer, None for no value, or what went wrong."""
    status = first(pairs, "status")
    if status == "2":
        return None
    if status != "0":
        return f"the inspector answered {code} {pairs}"
    return int(first(pairs, "type")), bytes.fromhex(first(pairs, "data"))


def read_value(key=RUN_KEY):
    return parse_value(*inspect("regget", key, VALUE))


def value_state(value):
    return "absent" if value is None else f"{value[0]}:{value[1].hex()}"


def store_value(value, key=RUN_KEY):
    if value is None:
        code, _ = inspect("regdel", key, VALUE)
    else:
        code, _ = inspect("regset", key, VALUE, value[0], value[1].hex() or "")
    assert code == 0, f"could not store {value}"
    assert read_value(key) == value, f"stored {value}, read {read_value(key)}"


def wait_value_change(was, timeout_ms=10000):
    """The Run value once it is no longer `was` (or still `was` after the timeout)."""
    return parse_value(*inspect("regwait", RUN_KEY, VALUE, value_state(was), timeout_ms))


def show(value):
    if isinstance(value, str):
        return value  # what went wrong before the value could be read
    if value is None:
        return "no value"
    return f"type {value[0]} bytes {value[1]!r}"


# --- the program ---------------------------------------------------------------------------

def escaped(command_line):
    """ASCII for the inspector's run command: other UTF-8 bytes as %XX."""
    return "".join(c if 32 <= ord(c) < 127 and c != "%" else
                   "".join(f"%{b:02X}" for b in c.encode()) for c in command_line)


class Flonkie:
    """One flonkie.exe, started by an inspector that stays to report its exit code."""

    def __init__(self, windows_path):
        self.pid = None
        self.exit = None
        self.error = None
        for _ in range(3):
            self.runner = subprocess.Popen(
                [wine_run, state, inspect_exe, "run", escaped(f'"{windows_path}"')],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
            for line in self.runner.stdout:
                key, _, value = line.strip().partition("=")
                if key == "pid":
                    self.pid = value
                if key == "error":
                    self.error = value
                if key in ("tid", "error"):
                    break
            if self.pid is not None or self.error is not None:
                break
            # Not a word: the runner itself did not start (see inspect).
            self.runner.communicate()
            note("the inspector did not start for run; again")
        if self.pid is None:
            self.runner.communicate()
            raise RuntimeError(f"could not start {windows_path}: error {self.error}")

    def running(self):
        return self.runner.poll() is None

    def wait_exit(self, timeout):
        try:
            out, _ = self.runner.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        for line in out.splitlines():
            key, _, value = line.strip().partition("=")
            if key == "exit":
                self.exit = int(value)
        return self.exit

    def stop(self):
        """Ends the process if the case left it running."""
        if self.running():
            inspect("kill", self.pid)
            try:
                self.runner.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                self.runner.kill()
                self.runner.communicate()

    def window(self, class_name, visible=True, timeout_ms=20000):
        """The fields of the process's top-level window of that class, or None."""
        code, pairs = inspect("wait", class_name, self.pid, int(visible), timeout_ms,
                              timeout=timeout_ms / 1000 + 30)
        return dict(pairs) if code == 0 else None


class FlonkieStartedByWine(Flonkie):
    """One flonkie.exe started by Wine from its Unix path: CreateProcessW takes no program path
    of MAX_PATH characters or more, Wine's own start does."""

    def __init__(self, unix_exe):
        self.exit = None
        self.runner = subprocess.Popen([wine_run, state, unix_exe], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=env)
        code, pairs = inspect("find", "TF_Flonkie", "Flonkie", 60000, timeout=120)
        self.pid = first(pairs, "pid") if code == 0 else None
        if self.pid is None:
            self.stop()
            raise RuntimeError(f"could not start {unix_exe}")

    def stop(self):
        if self.pid is not None:
            super().stop()
        elif self.running():
            self.runner.kill()
            self.runner.communicate()


def windows_path(folder):
    return f"C:\\{folder}\\flonkie.exe"


def install(folder):
    """A copy of flonkie.exe at C:\\folder; returns its Windows path."""
    target = os.path.join(drive_c, *folder.split("\\"))
    os.makedirs(target, exist_ok=True)
    # A new file each time rather than one rewritten where an earlier run may still map it.
    shutil.copyfile(flonkie_exe, os.path.join(target, "flonkie.new"))
    os.replace(os.path.join(target, "flonkie.new"), os.path.join(target, "flonkie.exe"))
    return windows_path(folder)


# --- the screen ----------------------------------------------------------------------------

look = Look(settings["DISPLAY"])
root = look.root


def pixels(left, top, width, height):
    """Rows of (r, g, b) read from the X server's screen."""
    image = root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
    data, step = image.data, len(image.data) // (width * height)
    assert step == 4, f"{step} bytes a pixel"
    return [[(data[i + 2], data[i + 1], data[i]) for i in range((y * width) * 4,
                                                                  (y * width + width) * 4, 4)]
            for y in range(height)]


def pixel(x, y):
    return pixels(x, y, 1, 1)[0][0]


def park_pointer(away_from, screen):
    """Puts the pointer in the screen corner opposite the point, off where the menu opens."""
    x = screen[0] - 2 if away_from[0] < screen[0] // 2 else 1
    y = screen[1] - 2 if away_from[1] < screen[1] // 2 else 1
    root.warp_pointer(x, y)
    look.d.sync()


def x_window_of(win_rect):
    """The X window that shows the Win32 window with these bounds."""
    width, height = win_rect[2] - win_rect[0], win_rect[3] - win_rect[1]
    found = []
    for w in root.query_tree().children:
        if w.get_wm_name() != "Flonkie" or w.get_attributes().map_state != X.IsViewable:
            continue
        g = w.get_geometry()
        # It drifts a few pixels between the two looks.
        if (g.width, g.height) == (width, height) and abs(g.x - win_rect[0]) < 40 \
                and abs(g.y - win_rect[1]) < 40:
            found.append(w)
    return found[0] if len(found) == 1 else None


# --- the menu ------------------------------------------------------------------------------

def mascot(proc):
    """hwnd, bounds and screen size of the visible mascot."""
    found = proc.window("TF_Flonkie")
    if not found:
        return None
    return found["hwnd"], numbers(found["rect"]), numbers(found["screen"])


def opaque_point(hwnd, screen, timeout=20):
    """A client point inside the window's region that is on the screen, well off its edges."""
    def on_screen():
        _, pairs = inspect("region", hwnd)
        rects = [numbers(v) for k, v in pairs if k == "rect"]
        # No frame: window, client and region coordinates are the same.
        _, found = inspect("client", hwnd)
        left, top = numbers(first(found, "client"))[:2]
        candidates = []
        for r in rects:
            x, y = (r[0] + r[2]) // 2, (r[1] + r[3]) // 2
            if 40 <= left + x < screen[0] - 40 and 40 <= top + y < screen[1] - 40:
                candidates.append((r[2] - r[0], x, y, left, top))
        return candidates

    # The window wraps round the screen edges; wait for enough of it to be on screen.
    candidates = wait_until(on_screen, timeout, "enough of the mascot on the screen",
                            interval=0.5)
    if not candidates:
        return None, None
    _, x, y, left, top = max(candidates)
    return (x, y), (left + x, top + y)


def choose_load_with_windows(proc):
    """Right-clicks the character and chooses the item.

    Returns (the menu worked, the Run value it left or what went wrong, where it happened)."""
    found = mascot(proc)
    if not found:
        return False, "no visible mascot", ""
    hwnd, _, screen = found
    point, on_screen = opaque_point(hwnd, screen)
    if not point:
        return False, "the mascot never was on the screen", ""
    park_pointer(on_screen, screen)
    before = read_value()
    code, pairs = inspect("menu", hwnd, point[0], point[1], LOAD_WITH_WINDOWS_KEYS, 10000)
    where = f"clicked {on_screen}, menu at {first(pairs, 'rect')}"
    if code != 0:
        return False, f"the menu did not open and close: {pairs}", where
    return True, wait_value_change(before), where


def run_value(path_bytes):
    return (b'"' + path_bytes + b'"' if b" " in path_bytes else path_bytes) + b"\0\0"


# --- the cases -----------------------------------------------------------------------------

def start(folder, stored):
    """Stores the value, starts a copy in the folder; returns (process, path bytes)."""
    where = install(folder)
    store_value(stored)
    proc = Flonkie(where)

    def module():
        code, pairs = inspect("module", proc.pid)
        return bytes.fromhex(first(pairs, "path") or "") if code == 0 else b""

    # A process just created has no module list until its loader has run.
    path = wait_until(module, 20, "the program's module path", interval=0.2)
    check(f"  it runs as {where}", path == where.encode(f"cp{acp}"),
          f"module {path!r}")
    return proc, path


def check_click_writes(proc, path):
    """Chooses the item, which was unchecked: it writes the path."""
    _, after, where = choose_load_with_windows(proc)
    expected = (REG_SZ, run_value(path))
    check("  the item was unchecked: the click wrote the path", after == expected,
          f"{show(after)}, expected {show(expected)} ({where})")


def menu_case(name, folder, stored, checked, twice=False):
    """stored: a function of the path bytes giving the value beforehand (or None)."""
    print(f"-- {name}")
    path = windows_path(folder).encode(f"cp{acp}")
    proc, path = start(folder, stored(path) if stored else None)
    try:
        before = read_value()
        chosen, after, where = choose_load_with_windows(proc)
        if not check("  the menu's Load with Windows was chosen", chosen, f"{after} ({where})"):
            return
        if checked:
            check("  it was checked: the click deleted the value", after is None,
                  f"{show(before)} became {show(after)} ({where})")
        else:
            expected = (REG_SZ, run_value(path))
            check("  it was unchecked: the click wrote the path", after == expected,
                  f"{show(before)} became {show(after)}, expected {show(expected)} ({where})")
        if twice and after is not None:
            _, again, where = choose_load_with_windows(proc)
            check("  choosing it again deleted the value", again is None,
                  f"{show(again)} ({where})")
        check("  the program is still running", proc.running())
    finally:
        proc.stop()


def settled(proc):
    """Opens the menu and closes it again: the program has done with the click before."""
    hwnd, _, screen = mascot(proc)
    point, on_screen = opaque_point(hwnd, screen)
    park_pointer(on_screen, screen)
    return inspect("menu", hwnd, point[0], point[1], "escape", 10000)[0] == 0


def switch(flag):
    """The switch value as Task Manager writes it: a flag word, then when it was turned off."""
    return REG_BINARY, bytes([flag, 0, 0, 0]) + (bytes(range(1, 9)) if flag & 1 else bytes(8))


def switch_case(name, stored_switch, off, ours):
    """The Run value ours (or none) and the switch as stored: a click and another, and both
    values after each. Ticked, the item unticks; unticked, it writes the path and clears a
    mark that turns it off."""
    print(f"-- the switch {name}, {'the Run value ours' if ours else 'no Run value'}")
    path = windows_path("Flonkie").encode(f"cp{acp}")
    store_value(stored_switch, SWITCH_KEY)
    proc, path = start("Flonkie", (REG_SZ, run_value(path)) if ours else None)
    try:
        starts = ours and not off
        ticked_ok, after, where = choose_load_with_windows(proc)
        if not check("  the menu's Load with Windows was chosen", ticked_ok, f"{after} ({where})"):
            return
        written = (REG_SZ, run_value(path))
        if starts:
            check("  it was ticked: the click deleted the Run value", after is None,
                  f"{show(after)} ({where})")
        else:
            check("  it was unticked: the click wrote the path", after == written,
                  f"{show(after)} ({where})")
        _, again, where = choose_load_with_windows(proc)
        # The second click was taken, so the first is done with: the switch is as it left it.
        now = read_value(SWITCH_KEY)
        left = None if off and not starts else stored_switch
        check(f"  after the first click the switch is {show(left)}", now == left, show(now))
        check("  the second click did the other", again == (written if starts else None),
              f"{show(again)} ({where})")
        check("  the program has done with it", settled(proc))
        now = read_value(SWITCH_KEY)
        check(f"  after the second the switch is still {show(left)}", now == left, show(now))
    finally:
        proc.stop()
        store_value(None, SWITCH_KEY)


def wide_path_case(name, folder):
    """A copy in a folder the ANSI code page cannot spell, or deeper than MAX_PATH: the click
    writes the path exactly, read back through the wide call, and it names the copy."""
    print(f"-- {name}")
    where = install(folder)
    try:
        where.encode(f"cp{acp}")
        spelt = True
    except UnicodeEncodeError:
        spelt = False
    check(f"  the path is {len(where)} characters; the code page can spell it: {spelt}",
          spelt != name.startswith("a folder the code page"))
    store_value(None)
    proc = Flonkie(where) if len(where) < MAX_PATH else FlonkieStartedByWine(
        os.path.join(drive_c, *folder.split("\\"), "flonkie.exe"))
    try:
        def module():
            code, pairs = inspect("module", proc.pid)
            if code != 0:
                return ""
            return bytes.fromhex(first(pairs, "wide") or "").decode("utf-16-le")

        path = wait_until(module, 20, "the program's module path", interval=0.2)
        check("  it runs from there, as GetModuleFileNameExW tells", path == where, f"{path!r}")
        chosen, _, where_clicked = choose_load_with_windows(proc)
        if not check("  the menu's Load with Windows was chosen", chosen, where_clicked):
            return
        written = parse_value(*inspect("reggetw", RUN_KEY, VALUE))
        command = f'"{where}"' if " " in where else where
        expected = (REG_SZ, (command + "\0\0").encode("utf-16-le"))
        check("  the click wrote the exact path", written == expected,
              f"{show(written)}, expected {show(expected)}")
        if isinstance(written, tuple):
            named = written[1].decode("utf-16-le").rstrip("\0").strip('"')
            unix = os.path.join(drive_c, *named[3:].split("\\"))
            check("  what the Run value names is the program", named[:3].upper() == "C:\\"
                  and os.path.isfile(unix) and open(unix, "rb").read() == open(flonkie_exe,
                                                                                "rb").read(),
                  named)
    finally:
        proc.stop()


def error_box_case():
    print("-- a REG_DWORD value")
    stored = (REG_DWORD, bytes([1, 0, 0, 0]))
    proc, path = start("Flonkie", stored)
    try:
        box = proc.window("#32770")
        if not check("  an error box appears", box, "no dialog window"):
            return
        check("  its caption is Flonkie", box.get("title") == "Flonkie", box.get("title"))
        _, pairs = inspect("children", box["hwnd"])
        children = []
        for key, value in pairs:
            if key != "child":
                continue
            fields, _, text = ("child=" + value).partition(" text=")
            child = dict(part.split("=", 1) for part in fields.split())
            child["text"] = text
            children.append(child)
        texts = [c["text"] for c in children if c["class"].lower() == "static"]
        message = "Invalid data type for 'Flonkie'"
        check(f"  it says {message}", message in texts, f"{texts}")
        icons = [c for c in children if c["class"].lower() == "static"
                 and int(c["style"], 16) & SS_TYPEMASK == SS_ICON and c["visible"] == "1"]
        red = 0
        if icons:
            l, t, r, b = numbers(icons[0]["rect"])

            def redness():
                # Error icons are red; the other kinds are blue or yellow.
                return sum(1 for row in pixels(l, t, r - l, b - t) for (pr, pg, pb) in row
                           if pr > 150 and pg < 100 and pb < 100) / ((r - l) * (b - t))

            wait_until(lambda: redness() > 0.25, 5, "the icon to be painted", interval=0.2)
            red = redness()
        check("  it shows the error icon", icons and red > 0.25,
              f"{len(icons)} icons, {red:.0%} red")
        now = read_value()
        check("  the value is untouched while it shows", now == stored, show(now))

        inspect("post", box["hwnd"], WM_COMMAND, IDOK, 0)
        found = mascot(proc)
        if not check("  after OK the mascot window is visible", found):
            return
        hwnd, rect, screen = found
        _, pairs = inspect("region", hwnd)
        shape = [numbers(v) for k, v in pairs if k == "rect"]
        check("  it is shaped by FLONKREGION", shape == region_block(region_file)[1],
              f"{len(shape)} rectangles")
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        # Placed at random inside the screen, then moving as much right as up: until it
        # wraps, left + top stays where the placement put it.
        check("  it was placed on the screen",
              0 <= rect[0] + rect[1] <= screen[0] - width + screen[1] - height, f"{rect}")
        _, pairs = inspect("track", hwnd, 2000)
        positions = [numbers(v) for k, v in pairs if k == "pos"]
        moves = [(x1 - x0, y1 - y0) for (x0, y0), (x1, y1) in zip(positions, positions[1:])
                 if abs(x1 - x0) < screen[0] // 2 and abs(y1 - y0) < screen[1] // 2]
        check("  it drifts up and right", len(moves) >= 5 and
              all(dx >= 0 and dy <= 0 and (dx, dy) != (0, 0) for dx, dy in moves), f"{moves}")
        now = read_value()
        check("  the value is still the DWORD", now == stored, show(now))
        check_click_writes(proc, path)
    finally:
        proc.stop()


def refused_delete_case():
    print("-- a Run key that refuses the delete")
    stored = (REG_SZ, run_value(windows_path("Flonkie").encode(f"cp{acp}")))
    proc, _ = start("Flonkie", stored)
    try:
        if not check("  the mascot comes up", mascot(proc)):
            return
        code, pairs = inspect("reglock", RUN_KEY, 1)
        if not check("  the key was made to refuse changes", code == 0, f"{pairs}"):
            return
        try:
            hwnd, _, screen = mascot(proc)
            point, on_screen = opaque_point(hwnd, screen)
            park_pointer(on_screen, screen)
            code, pairs = inspect("menu", hwnd, point[0], point[1], LOAD_WITH_WINDOWS_KEYS, 10000)
            check("  the menu's Load with Windows was chosen", code == 0, f"{pairs}")
            box = proc.window("#32770")
            if check("  an error box appears", box, "no dialog window"):
                _, pairs = inspect("children", box["hwnd"])
                texts = [v.partition(" text=")[2] for k, v in pairs if k == "child"]
                message = "Failed to delete value 'Flonkie'"
                check(f"  it says {message}", message in texts, f"{texts}")
                inspect("post", box["hwnd"], WM_COMMAND, IDOK, 0)
            now = read_value()
            check("  the value is still there", now == stored, show(now))
        finally:
            inspect("reglock", RUN_KEY, 0)
        _, after, where = choose_load_with_windows(proc)
        check("  the mark stayed: the next click deletes the value", after is None,
              f"{show(after)} ({where})")
    finally:
        proc.stop()


def empty_binary_case():
    print("-- an empty REG_BINARY value")
    proc, path = start("Flonkie", (REG_BINARY, b""))
    try:
        # A box would come while the form is created, before the mascot shows.
        check("  the mascot comes up", mascot(proc))
        check("  no error box was shown", proc.window("#32770", timeout_ms=0) is None)
        check_click_writes(proc, path)
    finally:
        proc.stop()


def close_case(name, request, look_at_colour):
    print(f"-- {name}")
    proc, _ = start("Flonkie", None)
    try:
        found = mascot(proc)
        if not check("  the mascot is visible", found):
            return
        hwnd, rect, _ = found
        sent = request(hwnd, rect)
        if not check("  the close request was sent", sent):
            return
        check("  the mascot hides", proc.window("TF_Flonkie", visible=False))
        about = proc.window("TF_About")
        if not check("  the About box shows", about):
            return
        if look_at_colour:
            _, pairs = inspect("client", about["hwnd"])
            left, top, right, bottom = numbers(first(pairs, "client"))
            width, height = right - left, bottom - top
            # Bare background: left of the picture, below it, right of the memo.
            spots = [(4, 140), (2, 2), (2, height - 3), (width - 3, height - 3)]

            def background():
                return [pixel(left + x, top + y) for x, y in spots]

            wait_until(lambda: all(c == ABOUT_BACKGROUND for c in background()), 5,
                       "the About box to be painted", interval=0.2)
            colours = background()
            check("  its background is RGB(227,229,212)",
                  all(c == ABOUT_BACKGROUND for c in colours), f"{list(zip(spots, colours))}")
        hold(1, "a while with the box open, in which the program must not end")
        check("  the program runs on while the box is open", proc.running(),
              f"exit {proc.wait_exit(0)}")
        inspect("post", about["hwnd"], WM_CLOSE, 0, 0)
        code = proc.wait_exit(30)
        check("  closing the box ends the program with exit code 1", code == 1, f"exit {code}")
    finally:
        proc.stop()


def by_wm_close(hwnd, _):
    return inspect("post", hwnd, WM_CLOSE, 0, 0)[0] == 0


def by_delete_window(hwnd, _):
    # Looked for by its bounds, fresh each time: between two looks it may wrap round.
    for _ in range(3):
        _, pairs = inspect("client", hwnd)
        window = x_window_of(numbers(first(pairs, "client")))
        if window is not None:
            look.send_delete(window)
            return True
    return False


def by_menu_exit(hwnd, _):
    """Chooses Exit in the menu by its access key."""
    point, on_screen = opaque_point(hwnd, look.screen)
    if not point:
        return False
    park_pointer(on_screen, look.screen)
    keys = ",".join(tunables.keys(tunables.caption("M_Exit")))
    return inspect("menu", hwnd, point[0], point[1], keys, 10000)[0] == 0


def main():
    menu_case("no value: a click writes the path, another deletes it", "Flonkie", None,
              checked=False, twice=True)
    menu_case("a path with a space is written in quotes", "Ann Lee", None, checked=False,
              twice=True)
    menu_case("the path itself (as reg add stores it)", "Flonkie",
              lambda p: (REG_SZ, p + b"\0"), checked=True)
    menu_case("the path in quotes, as the program writes it", "Ann Lee",
              lambda p: (REG_SZ, b'"' + p + b'"\0\0'), checked=True)
    menu_case("the path in quotes, though it has no space", "Flonkie",
              lambda p: (REG_SZ, b'"' + p + b'"\0'), checked=True)
    menu_case("the path with a space, not in quotes", "Ann Lee",
              lambda p: (REG_SZ, p + b"\0"), checked=True)
    menu_case("the path in other ASCII case, no terminating zero", "Flonkie",
              lambda p: (REG_SZ, p.swapcase()), checked=True)
    menu_case("the path with a non-ASCII letter in the other case", "Flonki\u00e9",
              lambda p: (REG_SZ, p.decode(f"cp{acp}").replace("\u00e9", "\u00c9")
                         .encode(f"cp{acp}") + b"\0"), checked=False)
    menu_case("REG_EXPAND_SZ holding the path", "Flonkie",
              lambda p: (REG_EXPAND_SZ, p + b"\0"), checked=True)
    menu_case("REG_EXPAND_SZ naming it through %SystemDrive%", "Flonkie",
              lambda p: (REG_EXPAND_SZ, b"%SystemDrive%" + p[2:] + b"\0"), checked=False)
    # Outside the code page Wine runs with (1252 here): Chinese and Greek.
    wide_path_case("a folder the code page cannot spell",
                   "Flonkie \u82b1\u56ed \u0395\u03bb\u03bb\u03ac\u03b4\u03b1")
    wide_path_case("a path longer than MAX_PATH",
                   "\\".join(f"Flonkie deep folder number {i:02}" for i in range(10)))
    error_box_case()
    refused_delete_case()
    empty_binary_case()
    for name, stored, off in [("not there", None, False), ("on", switch(2), False),
                              ("off", switch(3), True), ("short", (REG_BINARY, b"\x03"), False),
                              ("a number", (REG_DWORD, bytes([3, 0, 0, 0])), False)]:
        for ours in (True, False):
            switch_case(name, stored, off, ours)
    close_case("WM_CLOSE to the mascot", by_wm_close, look_at_colour=True)
    close_case("Exit in the menu, by its access key", by_menu_exit, look_at_colour=False)
    close_case("WM_DELETE_WINDOW from the window manager", by_delete_window,
               look_at_colour=False)


_, pairs = inspect("codepage")
acp = int(first(pairs, "acp"))
try:
    main()
finally:
    # Later tests start the program too; a value left here would change what they see.
    inspect("reglock", RUN_KEY, 0)
    store_value(None)
    store_value(None, SWITCH_KEY)
checks.exit()
