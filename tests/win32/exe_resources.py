#!/usr/bin/env python3
"""What Windows reads from flonkie.exe before it runs a line of it: the application manifest,
read back from the file through the resource functions, and the program started with it; the
icon, each size as the system loads it.

usage: exe_resources.py WINE_RUN STATE FLONKIE_EXE INSPECT_EXE MANIFEST
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blackbox_lib import Checks, Inspector, first_value as first  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
ICON_SIZES = (16, 32, 48, 256)
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
DPI_AWARE = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware"
DPI_AWARENESS = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}

wine_run, state, flonkie, inspect_exe, manifest_file = sys.argv[1:6]
checks = Checks()
check = checks.check
inspect = Inspector(wine_run, state, inspect_exe, timeout=60)
exe = "Z:" + flonkie.replace("/", "\\")


def resource(kind, name):
    code, pairs = inspect("resource", exe, kind, name)
    return bytes.fromhex(first(pairs, "data")) if code == 0 else None


def manifest():
    data = resource(RT_MANIFEST, 1)
    if not check("flonkie.exe holds an application manifest (resource 1 of type 24)",
                 data is not None):
        return
    check("it is the project's manifest, byte for byte",
          data == open(manifest_file, "rb").read(), f"{len(data)} bytes")
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        check("the manifest is well-formed XML", False, f"{e}")
        return
    check("its root is an assembly of manifest version 1.0",
          root.tag == ASM_V1 + "assembly" and root.get("manifestVersion") == "1.0", root.tag)
    identity = root.find(ASM_V1 + "assemblyIdentity")
    check("it names the program", identity is not None and identity.get("name") == "Flonkie"
          and identity.get("type") == "win32", f"{identity}")

    levels = root.findall(f".//{ASM_V3}requestedExecutionLevel")
    check("it runs as the invoker, without UI access",
          [(e.get("level"), e.get("uiAccess")) for e in levels] == [("asInvoker", "false")],
          f"{[e.attrib for e in levels]}")

    wanted = [e.attrib for e in root.findall(
        f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")]
    controls = [a for a in wanted if a.get("name") == "Microsoft.Windows.Common-Controls"]
    check("it asks for Common Controls 6",
          len(controls) == 1 and controls[0].get("version") == "6.0.0.0" and
          controls[0].get("publicKeyToken") == "6595b64144ccf1df" and
          controls[0].get("type") == "win32", f"{wanted}")

    systems = {e.get("Id").lower() for e in root.findall(
        f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS")}
    check("it names Windows 7, 8, 8.1 and 10/11 as supported", systems == SUPPORTED_OS,
          f"{systems}")

    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
    aware = settings.find(DPI_AWARE) if settings is not None else None
    awareness = settings.find(DPI_AWARENESS) if settings is not None else None
    # Windows takes the first value it knows: v2 from Windows 10 1703, else the system's DPI,
    # which dpiAware gives the Windows before the list.
    check("it is per-monitor aware (v2), else aware of the system's DPI",
          aware is not None and aware.text.strip().lower() == "true" and
          awareness is not None and
          [v.strip().lower() for v in awareness.text.split(",")] == ["permonitorv2", "system"],
          f"{aware is not None and aware.text}, {awareness is not None and awareness.text}")

    # A manifest the loader rejects stops the program before its first line.
    _, pairs = inspect("second", exe, 20000, timeout=90)
    shown = [v for k, v in pairs if k == "window" and v == "TF_Flonkie shown=1"]
    check("with it, the program starts and shows the mascot", shown, f"{pairs}")


def icon():
    directory = resource(RT_GROUP_ICON, "MAINICON")
    if not check("flonkie.exe holds the icon MAINICON", directory is not None):
        return
    _, kind, count = struct.unpack_from("<HHH", directory)
    entries = [struct.unpack_from("<BBBBHHIH", directory, 6 + 14 * i) for i in range(count)]
    # A width or height of 0 stands for 256.
    sizes = {entry[0] or 256: entry for entry in entries}
    check("its images are 16, 32, 48 and 256 pixels, square, 32 bits a pixel",
          kind == 1 and sorted(sizes) == list(ICON_SIZES) and
          all(e[0] == e[1] and e[5] == 32 for e in entries), f"{entries}")
    if 256 in sizes:
        image = resource(RT_ICON, sizes[256][7]) or b""
        width, height = struct.unpack_from(">II", image, 16) if len(image) >= 24 else (0, 0)
        check("the 256 pixel image is PNG-compressed, 256 by 256",
              image[:8] == b"\x89PNG\r\n\x1a\n" and image[12:16] == b"IHDR" and
              (width, height) == (256, 256), f"{image[:24]!r}")
    for size in ICON_SIZES:
        code, pairs = inspect("icon", exe, "MAINICON", size)
        chosen = first(pairs, "id")
        made = (first(pairs, "width"), first(pairs, "height"))
        check(f"asked for {size} pixels, the system takes the {size} pixel image and makes "
              "an icon of that size", code == 0 and size in sizes and
              chosen == str(sizes[size][7]) and made == (str(size), str(size)), f"{pairs}")


manifest()
icon()
checks.exit()
