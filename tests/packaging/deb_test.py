#!/usr/bin/env python3
"""The .deb: its control data, its files installed with dpkg into a scratch root, the three
validators and lintian, and the installed program started on a private X display.

usage: deb_test.py BUILD_DIR FLONKIE STRIP CMAKE VERSION DISPLAY_STATE SCRATCH LINK_MAP SOURCE_DIR
Run it with Debian's python3, for python3-xlib.
"""
import gzip
import hashlib
import os
import re
import shutil
import signal
import struct
import subprocess
import sys

from notices_check import check_notices

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, desktop_env, read_state, running, wait_until  # noqa: E402

build_dir, built, strip, cmake, version, state, scratch, link_map, source_dir = sys.argv[1:10]
APPSTREAM_ID = "org.flonkie.Flonkie"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# Shared libraries the program must take from Debian, with the packages that hold them.
SHARED = {"libfltk1.3": "libfltk.so.1.3", "libstdc++6": "libstdc++.so.6",
          "libgcc-s1": "libgcc_s.so.1", "libxext6": "libXext.so.6", "libxft2": "libXft.so.2",
          "libxrandr2": "libXrandr.so.2", "libsm6": "libSM.so.6"}
checks = Checks()
check = checks.check


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)


def show(title, text):
    """Validator output goes into the test log, warnings included."""
    text = text.strip()
    print(f"---- {title} ----" + (f"\n{text}" if text else " (nothing)"))


def sha256(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def files_under(top):
    out = {}
    for root, _, names in os.walk(top):
        for name in names:
            path = os.path.join(root, name)
            out[os.path.relpath(path, top)] = path
    return out


def png_size(path):
    data = open(path, "rb").read(33)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def desktop_entry(path):
    entry, group = {}, None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("["):
            group = line
        elif "=" in line and group == "[Desktop Entry]":
            key, _, value = line.partition("=")
            entry[key.strip()] = value.strip()
    return entry


def depends_satisfied(depends):
    """Every dependency is met by a package installed on this machine; those that are not."""
    missing = []
    for clause in filter(None, (c.strip() for c in depends.split(","))):
        ok = False
        for alt in clause.split("|"):
            m = re.match(r"\s*([a-z0-9.+-]+)(?::\w+)?\s*(?:\(\s*([<>=]+)\s*([^)\s]+)\s*\))?", alt)
            have = run("dpkg-query", "-W", "-f", "${Status} ${Version}", m.group(1)).stdout
            if not have.startswith("install ok installed"):
                continue
            if not m.group(2):
                ok = True
            else:
                op = {">=": "ge", "<=": "le", ">>": "gt", "<<": "lt", "=": "eq"}[m.group(2)]
                ok = run("dpkg", "--compare-versions", have.split()[-1], op,
                         m.group(3)).returncode == 0
            if ok:
                break
        if not ok:
            missing.append(clause)
    return missing


def owner_of(library):
    """The Debian package that holds a shared library, however /usr is merged."""
    real = os.path.realpath(library)
    candidates = {library, real}
    for p in list(candidates):
        if p.startswith("/usr/"):
            candidates.add(p[4:])
        else:
            candidates.add("/usr" + p)
    for p in candidates:
        done = run("dpkg-query", "-S", p)
        if done.returncode == 0:
            return done.stdout.split(":")[0].strip()
    return None


def control_fields(info):
    """The control paragraph that dpkg-deb -I prints, continuation lines joined."""
    fields, key = {}, None
    for line in info.splitlines():
        m = re.match(r"^ ([A-Za-z][A-Za-z0-9-]*): ?(.*)$", line)
        if m:
            key = m.group(1)
            fields[key] = m.group(2)
        elif key and line.startswith("  "):
            fields[key] += "\n" + line.strip()
    return fields


def check_control(deb, arch):
    info = run("dpkg-deb", "-I", deb).stdout
    show("dpkg-deb -I", info)
    fields = control_fields(info)
    fields = {name: fields.get(name, "") for name in (
        "Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Recommends",
        "Description", "Homepage", "Installed-Size")}
    check("Package is flonkie", fields["Package"] == "flonkie", fields["Package"])
    check("Version is the project version", fields["Version"] == version, fields["Version"])
    check("Architecture is the machine's", fields["Architecture"] == arch, fields["Architecture"])
    check("Section is games or x11", fields["Section"] in ("games", "x11"), fields["Section"])
    check("it has a maintainer and a description", fields["Maintainer"] and
          "\n" in fields["Description"])
    depends = fields["Depends"]
    check("Depends was computed (it names libc6)", re.search(r"(^|, )libc6\b", depends), depends)
    # Debian's shared libraries, so that its security updates reach the program.
    for package in SHARED:
        check(f"Depends names {package}", re.search(rf"(^|, ){re.escape(package)}(?=$|[ ,])",
                                                  depends), depends)
    check("it recommends xdg-utils, which opens the web page",
          re.search(r"(^|, )xdg-utils\b", fields["Recommends"]), fields["Recommends"])
    missing = depends_satisfied(depends)
    check("every dependency is met on this machine", not missing, f"{missing}")
    return fields


def check_owners(listing, deb_path):
    bad = [line for line in listing.splitlines() if " root/root " not in line]
    check("every file in the archive belongs to root", not bad, f"{bad}")
    # Whatever the builder's umask: directories and programs 0755, other files 0644.
    odd = [line for line in listing.splitlines()
           if not line.startswith(("drwxr-xr-x ", "-rw-r--r-- ", "-rwxr-xr-x "))]
    check("every mode in the archive is 0755 or 0644", not odd, f"{odd}")
    members = run("ar", "tv", deb_path).stdout.splitlines()
    check("the archive's own members are rw-r--r--", members and all(
        m.startswith("rw-r--r-- ") for m in members), f"{members}")


def check_program(root, depends):
    exe = os.path.join(root, "usr", "bin", "flonkie")
    if not check("the program is in /usr/bin", os.path.isfile(exe)):
        return None
    check("it is an executable ELF file", open(exe, "rb").read(4) == b"\x7fELF" and
          os.access(exe, os.X_OK))
    ldd = run("ldd", exe)
    check("ldd resolves every library", ldd.returncode == 0 and "not found" not in ldd.stdout,
          ldd.stdout)
    # The package holds the build output, stripped as CPack strips it.
    copy = os.path.join(scratch, "flonkie.stripped")
    shutil.copyfile(built, copy)
    run(strip, copy)
    check("it is the program as built (stripped)", sha256(exe) == sha256(copy))
    # Each library it links directly is paid for in Depends.
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                        run("readelf", "-d", exe).stdout)
    resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", ldd.stdout, re.M))
    names = {d.split()[0].split(":")[0] for d in depends.replace("|", ",").split(",") if d.strip()}
    unpaid = []
    for lib in needed:
        owner = owner_of(resolved.get(lib, lib))
        if owner is None or owner not in names:
            unpaid.append(f"{lib} ({owner})")
    check("every library it links directly comes from a package in Depends", not unpaid,
          f"{unpaid}; Depends: {depends}")
    missing = sorted(set(SHARED.values()) - set(needed))
    check("it links Debian's shared FLTK, C++ runtime and X libraries", not missing,
          f"not linked: {missing}")
    return exe


def check_files(root, homepage):
    share = os.path.join(root, "usr", "share")
    entry_path = os.path.join(share, "applications", "flonkie.desktop")
    if check("the desktop entry is installed", os.path.isfile(entry_path)):
        done = run("desktop-file-validate", entry_path)
        show("desktop-file-validate", done.stdout + done.stderr)
        check("desktop-file-validate passes", done.returncode == 0 and
              " error: " not in done.stdout + done.stderr)
        entry = desktop_entry(entry_path)
        check("the entry starts the installed program",
              entry.get("Exec", "").split()[:1] in (["flonkie"], ["/usr/bin/flonkie"]),
              entry.get("Exec"))
        check("the entry's icon is the one installed", entry.get("Icon") == "flonkie",
              entry.get("Icon"))
        check("it has keywords for the menu's search",
              len([k for k in entry.get("Keywords", "").split(";") if k]) >= 2,
              entry.get("Keywords"))

    for size in ICON_SIZES:
        icon = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "flonkie.png")
        got = png_size(icon) if os.path.isfile(icon) else "missing"
        check(f"a {size}x{size} icon is installed, of that size", got == (size, size), f"{got}")

    metainfo = os.path.join(share, "metainfo", f"{APPSTREAM_ID}.metainfo.xml")
    if check("the AppStream metainfo is installed", os.path.isfile(metainfo)):
        done = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        show("appstreamcli validate --no-net --pedantic", done.stdout + done.stderr)
        check("appstreamcli validate passes", run("appstreamcli", "validate", "--no-net",
                                                  metainfo).returncode == 0)
        text = open(metainfo, encoding="utf-8").read()
        check("the metainfo's id matches its file name", f"<id>{APPSTREAM_ID}</id>" in text)
        check("it launches the installed desktop entry",
              '<launchable type="desktop-id">flonkie.desktop</launchable>' in text)
        check("its release is the project version", f'<release version="{version}"' in text)
        shot = re.search(r'<screenshot type="default">.*?<image type="source">([^<]+)</image>',
                         text, re.S)
        check("its screenshot is the project's own picture, on the web page",
              shot and shot.group(1) == homepage + "docs/screenshot.png" and
              os.path.isfile(os.path.join(source_dir, "docs", "screenshot.png")),
              shot and shot.group(1))

    man = os.path.join(share, "man", "man6", "flonkie.6.gz")
    if check("the manual page is installed in section 6", os.path.isfile(man)):
        page = gzip.open(man, "rt", encoding="utf-8").read()
        check("its header names flonkie and section 6", re.search(r'^\.TH FLONKIE 6 ', page, re.M))
        done = run("man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", man,
                   env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        show("man --warnings", done.stderr)
        check("man formats it without a warning", done.returncode == 0 and not done.stderr.strip())
        sections = dict(re.findall(r"^\.SH (\S+)\n(.*?)(?=^\.SH |\Z)", page, re.M | re.S))
        for variable in ("FLONKIE_SCALE", "GDK_SCALE", "DISPLAY", "XDG_CONFIG_HOME", "HOME"):
            check(f"its ENVIRONMENT names {variable}",
                  re.search(rf"^\.B {variable}$", sections.get("ENVIRONMENT", ""), re.M))
        files = sections.get("FILES", "").replace(" ", "")
        for place in ("autostart/Flonkie.desktop", "/run/user/", "~/.cache/flonkie/"):
            check(f"its FILES names {place}", place in files, files)
        check("it says how to remove the autostart entry",
              "rm ~/.config/autostart/Flonkie.desktop" in page)

    doc = os.path.join(share, "doc", "flonkie")
    copyright_file = os.path.join(doc, "copyright")
    if check("the copyright file is installed", os.path.isfile(copyright_file)):
        text = open(copyright_file, encoding="utf-8").read()
        check("it is machine-readable", text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        check("it gives a licence for every file", re.search(r"^Files: \*\n(?:.+\n)*?License: \S+",
                                                          text, re.M))
        check_notices(check, "copyright", text, link_map, windows=False)
        # Each licence named in a Files paragraph has its text in a paragraph of its own.
        named = set()
        for expression in re.findall(r"^Files: .*\n(?:\S.*\n|\s+.*\n)*?License: (.+)$", text, re.M):
            named |= set(re.split(r"\s+(?:and|or)\s+", expression.strip()))
        standalone = re.findall(r"(?:^|\n\n)License: (\S+)\n ", text)
        check("every licence named has its text once", sorted(named - {"MIT"}) == sorted(
            set(standalone) - {"MIT"}) and len(standalone) == len(set(standalone)),
            f"named {sorted(named)}, texts {standalone}")
        # The source tree's LICENSE and the package state the same terms and holder.
        ours = re.search(r"^Files: \*\nCopyright: (.+)\nLicense: MIT\n(?:.*\n)*?License: MIT\n"
                         r"((?: .*\n)+)", text, re.M)
        licence = open(os.path.join(source_dir, "LICENSE"), encoding="utf-8").read()
        body = "".join("\n" if line == " .\n" else line[1:]
                       for line in ours.group(2).splitlines(True)) if ours else ""
        check("its MIT paragraph is the source tree's LICENSE", ours and
              f"Copyright (c) {ours.group(1)}\n" in licence and licence.endswith("\n\n" + body),
              f"{ours and ours.groups()}")
    readme = os.path.join(doc, "README")
    if check("the README is installed", os.path.isfile(readme)):
        text = open(readme, encoding="utf-8").read()
        check("it says the autostart entry stays after removal and how to delete it",
              "apt remove flonkie" in text and "rm ~/.config/autostart/Flonkie.desktop" in text)
    changelog = os.path.join(doc, "changelog.gz")
    if check("the changelog is installed", os.path.isfile(changelog)):
        first = gzip.open(changelog, "rt", encoding="utf-8").readline()
        check("its latest entry is this version", first.startswith(f"flonkie ({version})"), first)


def check_window(exe):
    """Starts the installed program on the private display and looks for its mascot window."""
    from xlook import Look  # python3-xlib: only this part needs it

    shown = read_state(state)["DISPLAY"]
    env = desktop_env(os.path.join(scratch, "home"), DISPLAY=shown)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SESSION_MANAGER", None)
    look = Look(shown)
    proc = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with running(proc, signal.SIGTERM):
        def ended():
            """the program ended"""
            return proc.poll() is not None

        found = wait_until(lambda: look.windows_of(proc.pid, "TF_Flonkie", shown=True), 60,
                           "the mascot window", interval=0.05, give_up=ended)
        check("the installed program shows its mascot window", found,
              f"exit {proc.poll()}" if proc.poll() is not None else "no window")
        check("the running program is the installed file",
              os.path.realpath(f"/proc/{proc.pid}/exe") == os.path.realpath(exe))


def main():
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(build_dir, f"flonkie_{version}_{arch}.deb")
    if not check("the package was built", os.path.isfile(deb), deb):
        return
    fields = check_control(deb, arch)
    listing = run("dpkg-deb", "-c", deb).stdout
    check_owners(listing, deb)

    # dpkg itself installs it, into a root of its own: the machine's database stays untouched.
    root = os.path.join(scratch, "root")
    shutil.rmtree(root, ignore_errors=True)
    for d in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(root, "var", "lib", "dpkg", d))
    open(os.path.join(root, "var", "lib", "dpkg", "status"), "w").close()
    done = run("dpkg", f"--root={root}", f"--log={os.path.join(scratch, 'dpkg.log')}",
               "--force-not-root", "--force-depends", "-i", deb)
    if not check("dpkg installs it into a scratch root", done.returncode == 0,
                 done.stdout + done.stderr):
        return
    status = run("dpkg-query", f"--admindir={os.path.join(root, 'var', 'lib', 'dpkg')}", "-W",
                 "-f", "${Status}", "flonkie").stdout
    check("dpkg records it as installed", status == "install ok installed", status)

    packaged = {p: f for p, f in files_under(os.path.join(root, "usr")).items()}
    wanted = {"bin/flonkie", "share/applications/flonkie.desktop",
              f"share/metainfo/{APPSTREAM_ID}.metainfo.xml", "share/man/man6/flonkie.6.gz",
              "share/doc/flonkie/copyright", "share/doc/flonkie/changelog.gz",
              "share/doc/flonkie/README"}
    wanted |= {f"share/icons/hicolor/{s}x{s}/apps/flonkie.png" for s in ICON_SIZES}
    check("it holds exactly the expected files", set(packaged) == wanted,
          f"missing {sorted(wanted - set(packaged))}, extra {sorted(set(packaged) - wanted)}")
    outside = sorted(set(files_under(root)) - {os.path.join("usr", p) for p in packaged} -
                     {p for p in files_under(root) if p.startswith(os.path.join("var", "lib",
                                                                                   "dpkg"))})
    check("nothing lands outside /usr", not outside, f"{outside}")

    exe = check_program(root, fields["Depends"])
    check_files(root, fields["Homepage"])

    # cmake --install puts the same files in the same places.
    prefix = os.path.join(scratch, "cmake-install")
    shutil.rmtree(prefix, ignore_errors=True)
    done = run(cmake, "--install", build_dir, "--prefix", prefix, "--strip")
    installed = files_under(prefix)
    check("cmake --install succeeds", done.returncode == 0, done.stderr)
    differ = sorted(p for p in set(installed) | set(packaged)
                    if p not in installed or p not in packaged or
                    sha256(installed[p]) != sha256(packaged[p]))
    check("cmake --install and the package put the same files in the same places", not differ,
          f"{differ}")

    done = run("lintian", "--fail-on", "error", "--display-info", "--pedantic", deb)
    show("lintian --display-info --pedantic", done.stdout + done.stderr.replace(
        "running with root privileges is not recommended!", ""))
    found = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]
    check("lintian finds no error and no warning", done.returncode == 0 and not found,
          f"{found}")
    # Debian's hardening: stack protector, checked functions, PIE, read-only relocations.
    hardening = [line for line in done.stdout.splitlines() if ": hardening-" in line]
    check("lintian finds no hardening missing, at any level", done.returncode == 0 and
          not hardening, f"{hardening}")
    symbols = run("readelf", "--dyn-syms", "--wide", built).stdout
    check("the program has the strong stack protector (it calls __stack_chk_fail)",
          re.search(r"\b__stack_chk_fail\b", symbols), built)

    if exe:
        check_window(exe)


main()
checks.exit()
