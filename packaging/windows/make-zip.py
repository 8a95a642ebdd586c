#!/usr/bin/env python3
"""The portable zip, the same bytes from the same inputs: entries in name order, each with
the given time and mode 644, whatever the files' own dates and the umask were.

usage: make-zip.py OUT.zip SOURCE_DATE_EPOCH NAME=FILE...
"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, epoch, entries = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # A zip holds local times from 1980 on, without a zone; this is the time in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    pairs = sorted(e.split("=", 1) for e in entries)
    with zipfile.ZipFile(out + ".tmp", "w") as z:
        for name, path in pairs:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = 0o100644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".tmp", out)


main()
