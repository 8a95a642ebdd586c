#!/usr/bin/env python3
"""Scales the program's square icon to the hicolor sizes: OUT/NxN/flonkie.png for each N.

usage: scale-icons.py SOURCE.png OUTDIR SIZE...
Standard library only, so that the build needs no image package. Each output pixel is the
area-weighted mean of the source pixels it covers, on premultiplied colour, so transparent
pixels do not darken the edges.
"""
import os
import shutil
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGB or RGBA PNG without interlace."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, head = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    w, h, depth, ctype, _, _, interlace = head
    if depth != 8 or ctype not in (2, 6) or interlace:
        sys.exit(f"{path}: expected 8-bit RGB or RGBA without interlace")
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if bpp == 3:
            rows.append([(line[i], line[i + 1], line[i + 2], 255) for i in range(0, stride, 3)])
        else:
            rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
    return w, h, rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def weights(n_in, n_out):
    """For each output index, the (source index, covered fraction) pairs."""
    scale = n_in / n_out
    out = []
    for i in range(n_out):
        lo, hi = i * scale, (i + 1) * scale
        taps = []
        for j in range(int(lo), min(n_in, int(hi) + 1)):
            cover = min(hi, j + 1) - max(lo, j)
            if cover > 1e-9:
                taps.append((j, cover / scale))
        out.append(taps)
    return out


def scale(rows, size):
    h, w = len(rows), len(rows[0])
    # Premultiplied, as floats.
    pre = [[(r * a / 255, g * a / 255, b * a / 255, a) for r, g, b, a in row] for row in rows]
    wx, wy = weights(w, size), weights(h, size)
    across = [[tuple(sum(row[j][c] * f for j, f in taps) for c in range(4)) for taps in wx]
              for row in pre]
    out = []
    for taps in wy:
        line = []
        for x in range(size):
            r, g, b, a = (sum(across[j][x][c] * f for j, f in taps) for c in range(4))
            if a < 0.5:
                line.append((0, 0, 0, 0))
            else:
                line.append(tuple(min(255, round(v * 255 / a)) for v in (r, g, b)) + (round(a),))
        out.append(line)
    return out


def main():
    source, out, *sizes = sys.argv[1:]
    w, h, rows = read_png(source)
    if w != h:
        sys.exit(f"{source}: not square")
    for size in map(int, sizes):
        target = os.path.join(out, f"{size}x{size}", "flonkie.png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if size == w:
            shutil.copyfile(source, target)  # the drawing's own size ships untouched
        else:
            write_png(target, scale(rows, size))


main()
