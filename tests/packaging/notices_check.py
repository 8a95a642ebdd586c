"""Checks that a download's notices cover everything its program was linked with.

The link map is the truth about what was linked. Each third-party file in it must be one this
table knows, and the notices must name its component and carry the words of its licence.
"""
import fnmatch
import os
import re

GCC = ("GCC runtime libraries", ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1, 31 March 2009"])
ZPL = "Redistributions in binary form must reproduce the accompanying"
# (linked file name, component the notices must name, phrases of its licence)
WINDOWS = [
    ("libpthread.a", "winpthreads", ["Lockless Inc.", "Permission is hereby granted, free of"]),
    ("libmingwex.a", "mingw-w64 runtime", [ZPL, "Lucent Technologies", "David M. Gay"]),
    ("crt2.o", "mingw-w64 runtime", [ZPL, "placed in the Public"]),
]
# The C runtime and the import libraries of Windows' own DLLs.
WINDOWS += [(f"lib{n}.a", "mingw-w64 runtime", [ZPL]) for n in (
    "mingw32", "msvcrt", "moldname", "advapi32", "comdlg32", "gdi32", "kernel32", "ole32",
    "oleaut32", "shell32", "user32", "uuid", "winspool")]
LINUX = [
    ("*crt1.o", "GNU C Library", ["unlimited", "permission to link the compiled version"]),
    ("crt[in].o", "GNU C Library", ["unlimited", "permission to link the compiled version"]),
]
GCC_FILES = ["libstdc++.a", "libgcc.a", "libgcc_eh.a", "crtbegin*.o", "crtend*.o"]


def linked_third_party(link_map):
    """Absolute paths of the objects loaded and of the archives members were taken from."""
    text = open(link_map, encoding="utf-8", errors="replace").read()
    files = set(re.findall(r"^LOAD (/\S+\.o(?:bj)?)$", text, re.M))
    _, _, rest = text.partition("Archive member included to satisfy reference")
    rest = re.split(r"^(?:Discarded input sections|Memory Configuration)", rest, flags=re.M)[0]
    files |= set(re.findall(r"^(/[^\s(]+\.a)\(", rest, re.M))
    return sorted(files)


def check_notices(check, where, text, link_map, windows):
    """One check per linked file: its component and licence words are in TEXT."""
    table = list(WINDOWS if windows else LINUX)
    full_gpl = ["GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"] if windows else [
        "/usr/share/common-licenses/GPL-3"]
    table = [(name, GCC[0], GCC[1] + full_gpl) for name in GCC_FILES] + table
    flat = " ".join(text.split())
    files = linked_third_party(link_map)
    check(f"{where}: the link map names third-party files", files, link_map)
    for path in files:
        name = os.path.basename(path)
        entry = next((e for e in table if fnmatch.fnmatch(name, e[0])), None)
        if not entry:
            check(f"{where}: {name} has its notice", False, f"this test does not know {path}")
            continue
        _, component, phrases = entry
        missing = [p for p in [component] + phrases if " ".join(p.split()) not in flat]
        check(f"{where}: {name} has its notice ({component})", not missing, f"missing {missing}")
