#!/usr/bin/env python3
"""Scales the program's square icon to the hicolor sizes: OUT/NxN/flonkie.png for each N.

usage: scale-icons.py SOURCE.png OUTDIR SIZE...
Needs Debian's python3-pil.
"""
import os
import shutil
import sys

from PIL import Image

source, out, *sizes = sys.argv[1:]
picture = Image.open(source).convert("RGBA")
for size in map(int, sizes):
    target = os.path.join(out, f"{size}x{size}", "flonkie.png")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if picture.size == (size, size):
        # The drawing's own size is shipped untouched.
        shutil.copyfile(source, target)
        continue
    # Lanczos on premultiplied colour, so transparent pixels do not bleed dark fringes.
    scaled = picture.convert("RGBa").resize((size, size), Image.LANCZOS).convert("RGBA")
    scaled.save(target, optimize=True)
