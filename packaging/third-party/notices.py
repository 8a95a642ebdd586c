#!/usr/bin/env python3
"""Writes the third-party notices of one program from what its link map says was linked.

usage: notices.py text|dep5 LINK_MAP PROGRAM OBJDUMP OUT [HEADER]
  text  THIRD-PARTY-NOTICES.txt: every component with its copyright and the full licence texts
  dep5  Debian's machine-readable copyright file: HEADER (Flonkie's own paragraphs) followed by
        a Files paragraph for each component copied into the program and a License paragraph
        for each licence

A linked file or shared library that components.txt does not know is an error, so that no
download goes out without the notice of something it contains.
"""
import fnmatch
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COMMON_LICENSES = "/usr/share/common-licenses"
FULL_NAMES = {
    "GPL-3": "GNU General Public License version 3",
    "LGPL-2.1": "GNU Lesser General Public License version 2.1",
}


def fail(message):
    sys.exit(f"notices.py: {message}")


def paragraphs(path):
    """Paragraphs of Key: value fields; a line that starts with a space continues a value."""
    out, fields, key = [], {}, None
    for line in open(path, encoding="utf-8").read().splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                out.append(fields)
            fields, key = {}, None
        elif line[0] in " \t" and key:
            fields[key] += "\n" + line.strip()
        else:
            key, sep, value = line.partition(":")
            if not sep:
                fail(f"{path}: not a field: {line!r}")
            fields[key] = value.strip()
    return out


def licence(name):
    """(the Full-Text name or None, the text) of licenses/NAME.txt."""
    path = os.path.join(HERE, "licenses", name + ".txt")
    if not os.path.isfile(path):
        fail(f"licence {name} has no text in {path}")
    text = open(path, encoding="utf-8").read()
    full = None
    if text.startswith("Full-Text:"):
        first, _, text = text.partition("\n")
        full = first.split(":", 1)[1].strip()
    return full, text.strip("\n")


def licence_names(expression):
    return [n for n in re.split(r"\s+(?:and|or)\s+", expression) if n]


def linked_files(link_map):
    """Objects named on LOAD lines and the archives that members were taken from."""
    text = open(link_map, encoding="utf-8", errors="replace").read()
    files = set(re.findall(r"^LOAD (\S+\.o(?:bj)?)$", text, re.M))
    head, sep, rest = text.partition("Archive member included to satisfy reference")
    if sep:
        section = re.split(r"^(?:Discarded input sections|Allocating common symbols|"
                           r"Memory Configuration)", rest, maxsplit=1, flags=re.M)[0]
        files |= set(re.findall(r"^([^\s(]+\.a)\(", section, re.M))
    # Files named relative to the build folder are the program's own.
    return sorted(os.path.normpath(f) for f in files if os.path.isabs(f))


def shared_libraries(objdump, program):
    done = subprocess.run([objdump, "-p", program], capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{objdump} -p {program}: {done.stderr.strip()}")
    return sorted(set(re.findall(r"^\s*(?:NEEDED\s+|DLL Name: )(\S+)$", done.stdout, re.M)))


def package_version(package):
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                          text=True)
    if done.returncode != 0 or not done.stdout:
        fail(f"package {package} is not installed: {done.stderr.strip()}")
    return done.stdout


def owning_package(files):
    """The one installed package that holds all the files, as dpkg knows it."""
    done = subprocess.run(["dpkg-query", "-S", *files], capture_output=True, text=True)
    owners = {line.split(":")[0] for line in done.stdout.splitlines()}
    if done.returncode != 0 or len(owners) != 1:
        fail(f"no one package holds {', '.join(files)}: {done.stdout}{done.stderr}".strip())
    return owners.pop()


def components_used(link_map, program, objdump):
    table = paragraphs(os.path.join(HERE, "components.txt"))
    system = {n.lower() for p in table for n in p.get("System", "").split()}
    # Without a Package, the one that holds the linked files: its name carries the compiler's
    # version, which differs from one Debian release to the next.
    table = [dict(p, Package=p.get("Package", "")) for p in table if "Component" in p]
    used = {}  # component name -> (paragraph, linked files, shared libraries)

    def take(p):
        return used.setdefault(p["Component"] + "\0" + p["Package"], (p, [], []))

    unknown = []
    for path in linked_files(link_map):
        owner = next((p for p in table if any(fnmatch.fnmatch(path, pat)
                                              for pat in p.get("Linked", "").split())), None)
        if owner:
            take(owner)[1].append(path)
        else:
            unknown.append(path)
    for lib in shared_libraries(objdump, program):
        if lib.lower() in system:
            continue
        owner = next((p for p in table if lib in p.get("Shared", "").split()), None)
        if owner:
            take(owner)[2].append(lib)
        else:
            unknown.append(lib)
    if unknown:
        fail("linked but without a notice in packaging/third-party/components.txt: " +
             ", ".join(unknown))
    order = {p["Component"] + "\0" + p["Package"]: i for i, p in enumerate(table)}
    return [(dict(p, Package=p["Package"] or owning_package(files)), files, shared)
            for p, files, shared in (used[k] for k in sorted(used, key=order.get))]


def text_notices(used, title):
    rule = "=" * 72
    out = [title, rule, "",
           "The program contains code from the components below, each under its own licence.",
           "The full texts of those licences follow the list.", ""]
    licences = []
    for p, files, shared in used:
        name = f"{p['Component']} (Debian package {p['Package']} {package_version(p['Package'])})"
        out += [name, "-" * len(name)]
        if files:
            out.append("Linked into the program: " +
                       ", ".join(sorted({os.path.basename(f) for f in files})))
        if shared:
            out.append("Used from the system at run time, not part of this download: " +
                       ", ".join(shared))
        if files:
            out.append("Copyright: " + p["Copyright"].replace("\n", "\n           "))
            out.append("License: " + p["License"])
            licences += [n for n in licence_names(p["License"]) if n not in licences]
        out.append("")
    full_texts = []
    for name in licences:
        full, text = licence(name)
        out += [rule, f"License: {name}", rule, "", text, ""]
        if full and full not in full_texts:
            full_texts.append(full)
    for full in full_texts:
        out += [rule, FULL_NAMES[full], rule, "",
                open(os.path.join(COMMON_LICENSES, full), encoding="utf-8").read().strip("\n"), ""]
    return "\n".join(out)


def dep5_text(text):
    return "\n".join(" " + line if line.strip() else " ." for line in text.splitlines())


def dep5_notices(used, header):
    out = [open(header, encoding="utf-8").read().strip("\n"), ""]
    licences = []
    for p, files, _ in used:
        if not files:
            continue  # a shared library from a package of its own, with its own copyright
        slug = re.sub(r"[^a-z0-9]+", "-", p["Component"].split(" (")[0].lower()).strip("-")
        out += [f"Files: third-party/{slug}/*",
                "Copyright: " + p["Copyright"].replace("\n", "\n "),
                "License: " + p["License"],
                f"Comment: {p['Component']}, linked into usr/bin/flonkie from Debian's",
                f" {p['Package']} {package_version(p['Package'])}: " +
                ", ".join(sorted({os.path.basename(f) for f in files})) + ".", ""]
        licences += [n for n in licence_names(p["License"]) if n not in licences]
    for name in licences:
        full, text = licence(name)
        if full:
            text += (f"\n\nOn Debian systems, the complete text of the {FULL_NAMES[full]} can "
                     f"be found in {COMMON_LICENSES}/{full}.")
        out += [f"License: {name}", dep5_text(text), ""]
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    if len(sys.argv) not in (6, 7) or sys.argv[1] not in ("text", "dep5"):
        sys.exit(__doc__)
    kind, link_map, program, objdump, out = sys.argv[1:6]
    used = components_used(link_map, program, objdump)
    if kind == "text":
        title = f"Third-party notices for {os.path.basename(program)}"
        # Windows readers (Notepad, the installer's licence page) want CRLF and a BOM for UTF-8.
        data = ("\ufeff" + text_notices(used, title).replace("\n", "\r\n")).encode("utf-8")
    else:
        if len(sys.argv) != 7:
            sys.exit(__doc__)
        data = dep5_notices(used, sys.argv[6]).encode("utf-8")
    with open(out + ".tmp", "wb") as f:
        f.write(data)
    os.replace(out + ".tmp", out)


main()
