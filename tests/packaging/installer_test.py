#!/usr/bin/env python3
"""The Windows installer under Wine: its pages clicked through once, silent install into the
test prefix's user profile, the installed program and its notices, "Load with Windows" and
the silent uninstall.

usage: installer_test.py WINE_RUN STATE INSTALLER FLONKIE_EXE INSPECT_EXE PKGTOOL_EXE VERSION
                         LINK_MAP
"""
import math
import os
import struct
import subprocess
import sys

from notices_check import check_notices

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import (Checks, Inspector, exit_code, first_value as first,  # noqa: E402
                          key_values, numbers, read_state, stop, wait_until)
from tunables import Tunables  # noqa: E402

wine_run, state, installer, built_exe, inspect_exe, pkgtool, version, link_map = sys.argv[1:9]
NOTICES = "THIRD-PARTY-NOTICES.txt"
BM_CLICK = 0x00F5
MAX_PATH = 260
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Flonkie"
# Command-line arguments with non-ASCII letters reach Wine intact only in a UTF-8 locale.
ENV = dict(os.environ, LC_ALL="C.UTF-8")
checks = Checks()
check = checks.check
inspect = Inspector(wine_run, state, inspect_exe, env=ENV, timeout=120)


def wine(*args, timeout=120):
    return subprocess.run([wine_run, state, *args], capture_output=True, text=True,
                          encoding="utf-8", errors="replace", timeout=timeout, env=ENV,
                          stdin=subprocess.DEVNULL)


def pairs(text):
    return dict(key_values(text))


def run_windows(command_line):
    """Runs a command line as Windows would and waits for everything it started. 0 when every
    one of those processes (the uninstaller's copy of itself, say) ended with 0."""
    done = wine(pkgtool, "run", command_line)
    lines = [line.strip().split("=", 1) for line in done.stdout.splitlines() if "=" in line]
    codes = [int(v.split()[0]) for k, v in lines if k in ("exit", "child")]
    if done.returncode != 0 or not any(k == "exit" for k, _ in lines):
        return f"pkgtool: {done.stdout.strip()} {done.stderr.strip()}"
    return 0 if not any(codes) else done.stdout.strip()


def unix_path(path):
    return wine("winepath", "-u", path).stdout.strip()


def windows_path(path):
    return wine("winepath", "-w", path).stdout.strip()


def expand(name):
    return wine("cmd", "/c", f"echo %{name}%").stdout.strip()


def reg_values(key):
    """A key's values as {name: (kind, value)}, or None without the key; read through an exported
    file, which keeps every character."""
    out = os.path.join(scratch, "export.reg")
    if os.path.exists(out):
        os.remove(out)
    if wine("reg", "export", key, windows_path(out), "/y").returncode != 0:
        return None
    text = open(out, "rb").read().decode("utf-16")
    values, in_key = {}, False
    for line in text.replace("\\\r\n", "").splitlines():
        if line.startswith("["):
            if in_key:
                break
            in_key = True
            continue
        if not line.startswith('"'):
            continue
        end = 1
        while line[end] != '"':
            end += 2 if line[end] == "\\" else 1
        name = line[1:end].replace('\\"', '"').replace("\\\\", "\\")
        data = line[end + 2:]
        if data.startswith('"'):
            values[name] = ("sz", data[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
        elif data.startswith("dword:"):
            values[name] = ("dword", int(data[6:], 16))
        else:
            values[name] = ("other", data)
    return values


def reg_add_run(data):
    """Writes the Run value as the program does: REG_SZ."""
    return wine("reg", "add", RUN_KEY, "/v", "Flonkie", "/t", "REG_SZ", "/d", data,
                "/f").returncode == 0


def run_value():
    values = reg_values(RUN_KEY) or {}
    return values.get("Flonkie")


def profile_files():
    """Everything in the user profile apart from the temporary folders."""
    found = set()
    temps = {os.path.normpath(unix_path(expand("TEMP"))), os.path.join(profile, "Temp"),
             os.path.join(profile, "AppData", "Local", "Temp")}
    for root, dirs, files in os.walk(profile):
        dirs[:] = [d for d in dirs if os.path.join(root, d) not in temps]
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), profile))
    return found


def lnk_fields(path):
    """Target and icon of a shell link: the LinkInfo's local path and the icon location."""
    data = open(path, "rb").read()
    flags, = struct.unpack_from("<I", data, 20)
    icon_index, = struct.unpack_from("<i", data, 56)
    pos = 76
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, header, _, _, local = struct.unpack_from("<5I", data, pos)
        if header >= 0x24:
            local_u, = struct.unpack_from("<I", data, pos + 28)
            start = pos + local_u
            end = data.index(b"\0\0", start)
            end += (end - start) % 2
            target = data[start:end].decode("utf-16-le")
        else:
            target = data[pos + local:data.index(b"\0", pos + local)].decode("latin-1")
        pos += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"),
                      (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            raw = data[pos:pos + count * (2 if unicode else 1)]
            pos += len(raw)
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
    return target, strings.get("icon"), icon_index


def find_window(timeout_ms):
    code, found = inspect("find", "TF_Flonkie", "Flonkie", timeout_ms,
                          timeout=timeout_ms / 1000 + 60)
    return dict(found) if code == 0 else None


def find_shown_window():
    """The mascot window once it is on screen: it exists a moment before it is shown."""
    found = [find_window(60000)]

    def shown():
        if found[0] and found[0].get("visible") != "1":
            found[0] = find_window(0)
        return not found[0] or found[0].get("visible") == "1"

    wait_until(shown, 10, "the mascot window to be shown", interval=0.1)
    return found[0]


def stop_program():
    found = find_window(0)
    if found:
        inspect("quit", found["tid"])


def start_from_shortcut(link):
    # No pipes: the program would hold them open, and the wait for their end would never end.
    subprocess.run([wine_run, state, "start", link], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, env=ENV)
    return find_shown_window()


def ascii_upper(s):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in s)


def install(target_dir):
    command = f'"{windows_path(installer)}" /S' + (f" /D={target_dir}" if target_dir else "")
    return run_windows(command)


def uninstall_quietly(name):
    values = reg_values(UNINSTALL_KEY) or {}
    quiet = values.get("QuietUninstallString", ("", ""))[1]
    if not check(f"{name}: the registration has a QuietUninstallString", quiet):
        return False
    code = run_windows(quiet)
    return check(f"{name}: the silent uninstall succeeds", code == 0, f"{code}")


def check_removed(name, install_dir, before):
    check(f"{name}: the install folder is gone", not os.path.exists(unix_path(install_dir)))
    check(f"{name}: the Start-menu shortcut is gone", not os.path.exists(shortcut))
    check(f"{name}: the Uninstall registration is gone", reg_values(UNINSTALL_KEY) is None)
    left = sorted(profile_files() - before - allowed_leftovers)
    check(f"{name}: nothing else is left in the profile", not left, f"{left}")


def setup_controls(dialog):
    """The visible controls of the setup window and of the page inside it, by their text."""
    _, found = inspect("children", dialog)
    controls = []
    for key, value in found:
        if key != "child":
            continue
        head, _, text = f"child={value}".partition(" text=")
        fields = dict(f.split("=", 1) for f in head.split())
        if fields.get("visible") == "1":
            controls.append({**fields, "text": text.strip()})
    return controls


def wait_for_page(dialog, wanted_text, button_text, seconds=60):
    """Waits until a control shows WANTED_TEXT and an enabled button reads BUTTON_TEXT; the
    controls then, or None."""
    def page():
        controls = setup_controls(dialog)
        shown = [c["text"].replace("&", "") for c in controls]
        disabled = 0x08000000  # WS_DISABLED
        button = next((c for c in controls if c["class"] == "Button" and
                       c["text"].replace("&", "") == button_text and
                       not int(c["style"], 16) & disabled), None)
        return (controls, button) if button and any(wanted_text in s for s in shown) else None

    return wait_until(page, seconds, f"the page \"{wanted_text}\"", interval=0.2) or (None, None)


def click(button):
    return inspect("post", button["child"], BM_CLICK, 0, 0)[0] == 0


def interactive_round(default_dir):
    """The installer as a user sees it: every page once, Next, Next, Install, then Finish with
    "Start Flonkie" ticked starts the installed program."""
    name = "interactive install"
    before = profile_files()
    setup = subprocess.Popen([wine_run, state, windows_path(installer)], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
    try:
        found = dict(inspect("find", "#32770", "Flonkie Setup", 60000, timeout=120)[1])
        if not check(f"{name}: the setup window \"Flonkie Setup\" opens", found.get("hwnd")):
            return
        dialog = found["hwnd"]
        pages = [
            ("welcome page", "Welcome to Flonkie Setup", "Next >", None),
            ("notices page", "Third-party notices", "Next >", "Third-party notices for flonkie.exe"),
            ("folder page", "Choose Install Location", "Install", default_dir),
            ("finish page", "Completing Flonkie Setup", "Finish", "Start Flonkie"),
        ]
        for page, title, button_text, shows in pages:
            controls, button = wait_for_page(dialog, title, button_text)
            if not check(f"{name}: the {page} shows \"{title}\" and a \"{button_text}\" button",
                         button, f"{[c['text'] for c in setup_controls(dialog)]}"):
                return
            if shows:
                texts = [c["text"] for c in controls]
                check(f"{name}: the {page} shows \"{shows}\"",
                      any(shows in s.replace("&", "") for s in texts), f"{texts}")
            if page == "finish page":
                box = next((c for c in controls if c["text"].replace("&", "") == "Start Flonkie"),
                           None)
                check(f"{name}: \"Start Flonkie\" is a check box", box and
                      int(box["style"], 16) & 0xF in (2, 3), f"{box}")  # BS_(AUTO)CHECKBOX
            if not check(f"{name}: {button_text} on the {page} can be clicked", click(button)):
                return
        code = exit_code(setup, 120)
        code = "still running" if code is None else code
        check(f"{name}: the installer ends after Finish", code == 0, f"{code}")
        exe = default_dir + r"\flonkie.exe"
        folder = unix_path(default_dir)
        listing = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(f"{name}: the program and its notices are installed",
              listing == [NOTICES, "Uninstall.exe", "flonkie.exe"], f"{listing}")
        found = find_shown_window()
        if check(f"{name}: \"Start Flonkie\" started the mascot", found):
            image = pairs(wine(pkgtool, "image", found["pid"]).stdout).get("image")
            check(f"{name}: the started program is the installed one", image == exe, image)
        stop_program()
        if uninstall_quietly(name):
            check_removed(name, default_dir, before)
    finally:
        stop(setup)
        stop_program()


def full_round(default_dir):
    """Install, look at everything installed, run it, update over it, uninstall while it runs."""
    name = "per-user install"
    before = profile_files()
    code = install(None)
    if not check(f"{name}: the silent install succeeds", code == 0, f"{code}"):
        return
    exe = default_dir + r"\flonkie.exe"
    uninstaller = default_dir + r"\Uninstall.exe"
    folder = unix_path(default_dir)
    check(f"{name}: it goes to %LOCALAPPDATA%\\Programs\\Flonkie", os.path.isdir(folder), folder)
    listing = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    check(f"{name}: the folder holds the program, its notices and the uninstaller",
          listing == [NOTICES, "Uninstall.exe", "flonkie.exe"], f"{listing}")
    if NOTICES in listing:
        text = open(os.path.join(folder, NOTICES), encoding="utf-8-sig").read()
        check_notices(check, f"{name}: {NOTICES}", text, link_map, windows=True)
    installed = os.path.join(folder, "flonkie.exe")
    same = os.path.isfile(installed) and open(installed, "rb").read() == open(built_exe,
                                                                              "rb").read()
    check(f"{name}: the installed program is the one built", same)

    values = reg_values(UNINSTALL_KEY)
    if check(f"{name}: the uninstaller is registered under HKCU", values is not None):
        def value(key):
            return values.get(key, (None, None))

        check(f"{name}: DisplayName", value("DisplayName") == ("sz", "Flonkie"), value("DisplayName"))
        check(f"{name}: DisplayVersion is the project version",
              value("DisplayVersion") == ("sz", version), value("DisplayVersion"))
        check(f"{name}: DisplayIcon is the installed program",
              value("DisplayIcon") in (("sz", exe), ("sz", exe + ",0")), value("DisplayIcon"))
        check(f"{name}: UninstallString", value("UninstallString") == ("sz", f'"{uninstaller}"'),
              value("UninstallString"))
        check(f"{name}: QuietUninstallString",
              value("QuietUninstallString") == ("sz", f'"{uninstaller}" /S'),
              value("QuietUninstallString"))
        check(f"{name}: NoModify", value("NoModify") == ("dword", 1), value("NoModify"))
        check(f"{name}: NoRepair", value("NoRepair") == ("dword", 1), value("NoRepair"))
        size = sum(os.path.getsize(os.path.join(folder, f)) for f in listing)
        check(f"{name}: EstimatedSize is the installed files in KiB",
              value("EstimatedSize") == ("dword", math.ceil(size / 1024)),
              f"{value('EstimatedSize')}, files {size} bytes")

    check(f"{name}: a Start-menu shortcut exists", os.path.isfile(shortcut), shortcut)
    if os.path.isfile(shortcut):
        target, icon, index = lnk_fields(shortcut)
        check(f"{name}: the shortcut starts the installed program", target == exe, f"{target}")
        check(f"{name}: the shortcut has the program's icon", icon == exe and index == 0,
              f"{icon},{index}")

    try:
        found = start_from_shortcut(windows_path(shortcut))
        if check(f"{name}: started from its shortcut, the mascot window appears", found):
            image = pairs(wine(pkgtool, "image", found["pid"]).stdout).get("image")
            check(f"{name}: the window belongs to the installed program", image == exe, image)
            check(f"{name}: the window is visible", found.get("visible") == "1")

            code = install(None)
            check(f"{name}: installing again over the running copy succeeds", code == 0, f"{code}")
            check(f"{name}: the update ended the running copy", find_window(0) is None)
            check(f"{name}: one registration after the update",
                  (reg_values(UNINSTALL_KEY) or {}).get("InstallLocation") == ("sz", default_dir))

        # "Load with Windows" as the program writes it for this path (no space: no quotes).
        check(f"{name}: the Run value can be written", reg_add_run(exe))
        found = start_from_shortcut(windows_path(shortcut))
        check(f"{name}: the program runs again before the uninstall", found)
        if uninstall_quietly(name):
            check(f"{name}: the uninstall ended the running program", find_window(0) is None)
            check(f"{name}: the uninstall removed the Run value", run_value() is None,
                  f"{run_value()}")
            check_removed(name, default_dir, before)
    finally:
        stop_program()


def run_value_round(name, install_dir, value_for, removed):
    """Installs, writes the Run value, uninstalls; the value goes only if it names this copy."""
    before = profile_files()
    code = install(install_dir)
    if not check(f"{name}: the silent install succeeds", code == 0, f"{code}"):
        return
    location = (reg_values(UNINSTALL_KEY) or {}).get("InstallLocation", (None, None))[1]
    target = install_dir or default_dir
    check(f"{name}: it is installed where asked", location == target, f"{location}")
    data = value_for(target + r"\flonkie.exe")
    check(f"{name}: the Run value can be written", reg_add_run(data))
    if uninstall_quietly(name):
        after = run_value()
        if removed:
            check(f"{name}: the uninstall removed the Run value", after is None, f"{after}")
        else:
            check(f"{name}: a Run value for another copy is left alone", after == ("sz", data),
                  f"{after}")
        check_removed(name, target, before)
    wine("reg", "delete", RUN_KEY, "/v", "Flonkie", "/f")


def choose_load_with_windows(found):
    """Right-clicks the mascot where its outline and the screen both are, and chooses the item
    by the keys that reach it."""
    hwnd, screen = found["hwnd"], numbers(found["screen"])

    def spots():
        _, pairs = inspect("region", hwnd)
        _, client = inspect("client", hwnd)
        left, top = numbers(first(client, "client"))[:2]
        found = []
        for r in (numbers(v) for k, v in pairs if k == "rect"):
            x, y = (r[0] + r[2]) // 2, (r[1] + r[3]) // 2
            if 40 <= left + x < screen[0] - 40 and 40 <= top + y < screen[1] - 40:
                found.append((r[2] - r[0], x, y, left + x, top + y))
        return found

    # It drifts round the screen's edges; wait for enough of it on the screen.
    candidates = wait_until(spots, 30, "enough of the mascot on the screen", interval=0.5)
    if not candidates:
        return False
    _, x, y, on_x, on_y = max(candidates)
    # The pointer in the far corner, off the menu, so that it picks no entry by hovering.
    far = (screen[0] - 2 if on_x < screen[0] // 2 else 1,
           screen[1] - 2 if on_y < screen[1] // 2 else 1)
    subprocess.run(["xdotool", "mousemove", str(far[0]), str(far[1])], timeout=30,
                   env=dict(ENV, DISPLAY=read_state(state)["DISPLAY"]))
    keys = ",".join(Tunables().keys("Load with Windows")).lower()
    return inspect("menu", hwnd, x, y, keys, 10000)[0] == 0


def exact_path_round(name, install_dir):
    """Installed where the ANSI code page cannot spell the folder, or deeper than MAX_PATH: the
    program runs from there, its Load with Windows writes the exact path, and the uninstall
    knows that value for its own."""
    before = profile_files()
    code = install(install_dir)
    if not check(f"{name}: the silent install succeeds", code == 0, f"{code}"):
        return
    location = (reg_values(UNINSTALL_KEY) or {}).get("InstallLocation", (None, None))[1]
    check(f"{name}: it is installed where asked ({len(install_dir)} characters)",
          location == install_dir, f"{location}")
    exe = install_dir + r"\flonkie.exe"
    try:
        # Wine's start takes the Unix path; CreateProcess takes no program path this long.
        subprocess.Popen([wine_run, state, unix_path(exe)], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        found = find_shown_window()
        if not check(f"{name}: the installed program shows the mascot", found):
            return
        image = pairs(wine(pkgtool, "image", found["pid"]).stdout).get("image")
        check(f"{name}: it runs from the installed file", image == exe, image)
        if not check(f"{name}: its Load with Windows was chosen", choose_load_with_windows(found)):
            return
        command = f'"{exe}"' if " " in exe else exe
        value = wait_until(run_value, 10, "the Run value", interval=0.2)
        check(f"{name}: the Run value is the exact path", value == ("sz", command), f"{value}")
        named = value[1].strip('"') if value else ""
        check(f"{name}: what the Run value names is the installed program",
              named and os.path.isfile(unix_path(named)) and
              open(unix_path(named), "rb").read() == open(built_exe, "rb").read(), named)
    finally:
        stop_program()
    if len(install_dir) < MAX_PATH:
        uninstalled = uninstall_quietly(name)
    else:
        # CreateProcess takes no program path this long: Wine's start runs the uninstaller,
        # which goes on in a copy of itself outside the folder.
        uninstaller = install_dir + r"\Uninstall.exe"
        quiet = (reg_values(UNINSTALL_KEY) or {}).get("QuietUninstallString", ("", ""))[1]
        check(f"{name}: the QuietUninstallString names the uninstaller",
              quiet == f'"{uninstaller}" /S', quiet)
        started = wine(unix_path(uninstaller), "/S").returncode == 0
        uninstalled = check(f"{name}: the silent uninstall succeeds", started and wait_until(
            lambda: reg_values(UNINSTALL_KEY) is None, 60, "the uninstall to finish"))
    if uninstalled:
        check(f"{name}: the uninstall removed the Run value", run_value() is None,
              f"{run_value()}")
        check_removed(name, install_dir, before)
    wine("reg", "delete", RUN_KEY, "/v", "Flonkie", "/f")


def main():
    global scratch, profile, shortcut, default_dir, allowed_leftovers
    scratch = os.path.join(os.path.dirname(os.path.abspath(state)), "installer-test")
    os.makedirs(scratch, exist_ok=True)
    if not check("the installer was built", os.path.isfile(installer), installer):
        return
    # The test's shortcuts must not reach the real desktop's menus through winemenubuilder.
    wine("reg", "add", r"HKCU\Software\Wine\DllOverrides", "/v", "winemenubuilder.exe", "/t",
         "REG_SZ", "/d", "", "/f")
    user_profile = expand("USERPROFILE")
    profile = unix_path(user_profile)
    default_dir = expand("LOCALAPPDATA") + r"\Programs\Flonkie"
    shortcut = os.path.join(unix_path(expand("APPDATA")), "Microsoft", "Windows", "Start Menu",
                            "Programs", "Flonkie.lnk")
    # A standard folder of Windows that the first per-user install may create; it stays.
    allowed_leftovers = {os.path.join("AppData", "Local", "Programs")}
    check("the test profile has no Flonkie yet", reg_values(UNINSTALL_KEY) is None)

    interactive_round(default_dir)
    full_round(default_dir)

    # Folders that the user already had, chosen on the directory page (or with /D=).
    spaced = user_profile + r"\Flonkie Games"
    accented = user_profile + "\\\u00c6r\u00f8"
    for folder in (spaced, accented):
        os.makedirs(unix_path(folder), exist_ok=True)
    rounds = [
        ("quoted path with a space", spaced + r"\Flonkie", lambda p: f'"{p}"', True),
        ("ASCII case differs", None, ascii_upper, True),
        ("quoted, ASCII case differs", spaced + r"\Flonkie", lambda p: f'"{p.lower()}"', True),
        ("another copy", None, lambda p: user_profile + r"\Portable\flonkie.exe", False),
        ("another copy, quoted", None, lambda p: f'"{user_profile}\\Flonkie Old\\flonkie.exe"',
         False),
        ("the installed path with an argument", None, lambda p: p + " /x", False),
        ("one quote only", spaced + r"\Flonkie", lambda p: f'"{p}', False),
        ("a non-ASCII letter in another case", accented + r"\Flonkie",
         lambda p: p.replace("\u00c6r\u00f8", "\u00e6r\u00f8"), False),
    ]
    for name, folder, value_for, removed in rounds:
        run_value_round(name, folder, value_for, removed)

    # Chinese and Greek: outside the code page Wine runs with (1252 here).
    exact_path_round("a folder the code page cannot spell",
                     user_profile + "\\Flonkie \u82b1\u56ed \u0395\u03bb\u03bb\u03ac\u03b4\u03b1")
    deep = user_profile + "\\" + "\\".join(f"Flonkie deep folder number {i:02}" for i in range(9))
    os.makedirs(unix_path(deep), exist_ok=True)
    exact_path_round("a path longer than MAX_PATH", deep + "\\Flonkie")


try:
    main()
except subprocess.TimeoutExpired as e:
    check("every Wine command finishes", False, f"{e}")
checks.exit()
