#!/usr/bin/env python3
"""The portable zip: the program as built, a README and the third-party notices, nothing else.

usage: zip_test.py ZIP FLONKIE_EXE VERSION LINK_MAP
"""
import os
import sys
import zipfile

from notices_check import check_notices

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks  # noqa: E402

archive, built_exe, version, link_map = sys.argv[1:5]
checks = Checks()
check = checks.check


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
            check("flonkie.exe is the program as built",
                  z.read("flonkie.exe") == open(built_exe, "rb").read())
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
