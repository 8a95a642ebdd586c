#!/usr/bin/env python3
"""The portable zip: the program as built, a README and the third-party notices, nothing else.

usage: zip_test.py ZIP FLONKIE_EXE VERSION LINK_MAP
"""
import os
import struct
import sys
import zipfile

from notices_check import check_notices

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks  # noqa: E402

archive, built_exe, version, link_map = sys.argv[1:5]
checks = Checks()
check = checks.check


def stripped(exe):
    """A PE image with no COFF symbol table and no debug sections (their long names are "/N")."""
    if exe[:2] != b"MZ":
        return False
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0":
        return False
    sections, _, symbols_at, symbols = struct.unpack_from("<HIII", exe, pe + 6)
    optional = struct.unpack_from("<H", exe, pe + 20)[0]
    table = pe + 24 + optional
    names = [exe[table + 40 * i:table + 40 * i + 8].rstrip(b"\0") for i in range(sections)]
    return symbols_at == 0 and symbols == 0 and not any(
        n.startswith((b"/", b".debug")) for n in names)


def aslr_and_nx(exe):
    """Whether Windows may load the image anywhere (relocations kept, dynamic base, high
    entropy) and never runs its data (NX compatible)."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    characteristics = struct.unpack_from("<H", exe, pe + 22)[0]
    magic = struct.unpack_from("<H", exe, pe + 24)[0]
    dll = struct.unpack_from("<H", exe, pe + 24 + 70)[0]
    wanted = 0x0020 | 0x0040 | 0x0100  # high entropy VA, dynamic base, NX compatible
    return magic == 0x20B and not characteristics & 0x0001 and dll & wanted == wanted


def main():
    if not check("the zip was built", zipfile.is_zipfile(archive), archive):
        return
    with zipfile.ZipFile(archive) as z:
        check("the archive is intact", z.testzip() is None)
        names = sorted(z.namelist())
        check("it holds flonkie.exe, README.txt and the notices at the top",
              names == ["README.txt", "THIRD-PARTY-NOTICES.txt", "flonkie.exe"], f"{names}")
        if "THIRD-PARTY-NOTICES.txt" in names:
            notices = z.read("THIRD-PARTY-NOTICES.txt").decode("utf-8-sig")
            check_notices(check, "zip", notices, link_map, windows=True)
        if "flonkie.exe" in names:
            exe = z.read("flonkie.exe")
            check("flonkie.exe is the program as built", exe == open(built_exe, "rb").read())
            check("flonkie.exe is stripped: no symbols, no debug information", stripped(exe))
            check("flonkie.exe keeps ASLR and NX", stripped(exe) and aslr_and_nx(exe))
        if "README.txt" not in names:
            return
        raw = z.read("README.txt")
    check("README.txt is plain ASCII", all(b < 128 for b in raw))
    check("README.txt has Windows line ends", b"\n" not in raw.replace(b"\r\n", b""))
    text = raw.decode("ascii", "replace")
    lower = text.lower()
    check("README.txt names the version", version in text)
    check("README.txt says no installation is needed", "no installation" in lower)
    check("README.txt says to untick \"Load with Windows\" first",
          "untick" in lower and "load with windows" in lower and
          lower.index("untick") < lower.index("delete flonkie.exe"))
    check("README.txt says how to remove it: delete the file", "delete flonkie.exe" in lower)


main()
checks.exit()
