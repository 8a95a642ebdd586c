#!/usr/bin/env bash
# Renders the artwork in this folder into the pictures the program ships:
#   ../flonkie.bmp      217x214, 8 bpp, hard-edged mascot on the pure blue (0,0,255) key colour
#   ../about.bmp        160x124, 8 bpp, About-box picture
#   ../flonkie.ico      16, 32 and 48 pixel icon images, 32 bpp with alpha, and the 256 pixel
#                       one PNG-compressed, as Windows takes it at that size
#   ../flonkie-256.png  256x256 icon for Linux desktops
#
# Needs these Debian packages (also listed in scripts/deps-art.txt):
#   librsvg2-bin   rsvg-convert, the SVG renderer
#   python3        standard library only
#
# Set MKREGION=/path/to/mkregion to also rebuild ../FLONKREGION.rgn from the new flonkie.bmp;
# the region must be rebuilt whenever flonkie.bmp changes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(cd "$here/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

for tool in rsvg-convert python3; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing" >&2; exit 1; }
done

# Mascot at its native size, over transparency; the hard edge is made below.
rsvg-convert "$here/flonkie.svg" -o "$tmp/flonkie.png"

# The icons use square crops of the same drawing: the whole character where there is room,
# a closer one at 32 pixels.
square() {  # square NAME "VIEWBOX"
  sed "s/width=\"217\" height=\"214\" viewBox=\"0 0 217 214\"/width=\"211\" height=\"211\" viewBox=\"$2\"/" \
    "$here/flonkie.svg" >"$tmp/$1.svg"
  grep -q "viewBox=\"$2\"" "$tmp/$1.svg" || { echo "render.sh: could not crop the mascot" >&2; exit 1; }
}
square whole "3 1 211 211"
square close "22 26 174 174"
rsvg-convert -w 256 -h 256 "$tmp/whole.svg" -o "$tmp/icon256.png"
rsvg-convert -w 48 -h 48 "$tmp/whole.svg" -o "$tmp/icon48.png"
rsvg-convert -w 32 -h 32 "$tmp/close.svg" -o "$tmp/icon32.png"

# At 16 pixels the full drawing turns to mush, so that size is drawn by hand on the pixel grid.
cat >"$tmp/icon16.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M8 2.6 V1.6" stroke="#3b2416" stroke-width="1"/>
  <path d="M8 1.8 C7 0.4 5.2 0.6 4.6 1.2 C5.4 2.2 7 2.4 8 1.8 Z M8 1.8 C9 0.4 10.8 0.6 11.4 1.2 C10.6 2.2 9 2.4 8 1.8 Z"
        fill="#8cc152" stroke="#3b2416" stroke-width="0.6"/>
  <circle cx="8" cy="9" r="6.4" fill="#f7b155" stroke="#3b2416" stroke-width="1.1"/>
  <ellipse cx="8" cy="12" rx="3.6" ry="2" fill="#fde6b8"/>
  <g shape-rendering="crispEdges">
    <rect x="4" y="6" width="3" height="4" fill="#ffffff"/>
    <rect x="9" y="6" width="3" height="4" fill="#ffffff"/>
    <rect x="5" y="7" width="2" height="3" fill="#3b2416"/>
    <rect x="9" y="7" width="2" height="3" fill="#3b2416"/>
    <rect x="6" y="7" width="1" height="1" fill="#ffffff"/>
    <rect x="10" y="7" width="1" height="1" fill="#ffffff"/>
    <rect x="3" y="10" width="2" height="1" fill="#f2817a"/>
    <rect x="11" y="10" width="2" height="1" fill="#f2817a"/>
    <rect x="7" y="11" width="2" height="1" fill="#9c3b2a"/>
  </g>
</svg>
SVG
rsvg-convert "$tmp/icon16.svg" -o "$tmp/icon16.png"
cp "$tmp/icon256.png" "$out/flonkie-256.png"

# The About picture places flonkie.svg itself, so it is rendered from this folder.
rsvg-convert "$here/about.svg" -o "$tmp/about.png"

python3 - "$tmp" "$out" <<'PY'
import struct
import sys
import zlib

tmp, out = sys.argv[1], sys.argv[2]
KEY = (0, 0, 255)


def read_png(path):
    """Returns (width, height, rows of RGBA bytes) of an 8-bit RGB(A) PNG as rsvg-convert writes it."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    w, h, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or ctype not in (2, 6) or interlace != 0:
        sys.exit(f"{path}: expected 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(b"".join(idat))
    bpp = 4 if ctype == 6 else 3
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
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        if bpp == 3:
            rows.append(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        else:
            rows.append(bytes(line))
        prev = line
    return w, h, rows


def pixels(rows):
    return [[tuple(r[x * 4:x * 4 + 4]) for x in range(len(r) // 4)] for r in rows]


def not_blue(c):
    # Keeps a colour from leaning towards the key: blue never exceeds the stronger of red and green.
    r, g, b = c[:3]
    return (r, g, min(b, max(r, g)))


def median_cut(weighted, boxes_wanted):
    boxes = [weighted]
    while len(boxes) < boxes_wanted:
        best, best_range, best_ch = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                lo = min(c[ch] for c, _ in box)
                hi = max(c[ch] for c, _ in box)
                if hi - lo > best_range:
                    best, best_range, best_ch = i, hi - lo, ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda e: (e[0][best_ch], e[0]))
        half, acc, cut = sum(n for _, n in box) / 2, 0, 1
        for i, (_, n) in enumerate(box):
            acc += n
            if acc >= half:
                cut = min(max(i + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(round(sum(c[ch] * n for c, n in box) / total) for ch in range(3)))
    return palette


def quantize(colours, limit, pinned=()):
    """Maps every colour to one of at most `limit` palette colours; pinned and the most common colours stay exact."""
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    if len(counts) <= limit:
        palette = sorted(counts)
        return palette, {c: c for c in counts}
    by_use = sorted(counts.items(), key=lambda e: (-e[1], e[0]))
    exact = list(dict.fromkeys(list(pinned) + [c for c, _ in by_use[:24]]))
    rest = [(c, n) for c, n in by_use if c not in exact]
    palette = exact + [p for p in median_cut(rest, limit - len(exact)) if p not in exact]
    palette = list(dict.fromkeys(palette))[:limit]
    mapping = {}
    for c in counts:
        mapping[c] = min(palette, key=lambda p: (p[0] - c[0]) ** 2 * 3 + (p[1] - c[1]) ** 2 * 4 + (p[2] - c[2]) ** 2 * 2)
    return palette, mapping


def write_bmp8(path, w, h, palette, grid):
    """8 bpp, BI_RGB, 256-entry palette, bottom-up rows padded to 4 bytes."""
    assert len(palette) <= 256
    index = {c: i for i, c in enumerate(palette)}
    stride = (w + 3) & ~3
    body = bytearray()
    for y in reversed(range(h)):
        body += bytes(index[c] for c in grid[y]) + bytes(stride - w)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + bytes(4 * (256 - len(palette)))
    offset = 14 + 40 + len(pal)
    head = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(body), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(head + info + pal + body)


def check_silhouette(w, h, kept):
    """The window is cut to this shape: it must be one piece without holes, clear of the edges."""
    margin = 3
    for y in range(h):
        for x in range(w):
            if kept[y][x] and not (margin <= x < w - margin and margin <= y < h - margin):
                sys.exit(f"flonkie: pixel ({x},{y}) is within {margin} pixels of the edge")

    def flood(seeds, want):
        seen = [[False] * w for _ in range(h)]
        todo = [s for s in seeds if kept[s[1]][s[0]] == want]
        for x, y in todo:
            seen[y][x] = True
        while todo:
            x, y = todo.pop()
            for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if 0 <= nx < w and 0 <= ny < h and not seen[ny][nx] and kept[ny][nx] == want:
                    seen[ny][nx] = True
                    todo.append((nx, ny))
        return sum(row.count(True) for row in seen)

    total = sum(row.count(True) for row in kept)
    first = next((x, y) for y in range(h) for x in range(w) if kept[y][x])
    if flood([first], True) != total:
        sys.exit("flonkie: the silhouette is not one connected piece")
    border = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    if flood(border, False) != w * h - total:
        sys.exit("flonkie: the silhouette has holes")
    return total


# Mascot: every pixel is either fully the character or fully the key colour.
w, h, rows = read_png(f"{tmp}/flonkie.png")
px = pixels(rows)
kept = [[p[3] >= 128 for p in row] for row in px]
area = check_silhouette(w, h, kept)
body = [not_blue(p) for row in px for p in row if p[3] >= 128]
palette, mapping = quantize(body, 255)
palette = list(dict.fromkeys(not_blue(p) for p in palette))
mapping = {c: not_blue(p) for c, p in mapping.items()}
assert KEY not in palette
grid = [[mapping[not_blue(p)] if p[3] >= 128 else KEY for p in row] for row in px]
write_bmp8(f"{out}/flonkie.bmp", w, h, [KEY] + palette, grid)
print(f"flonkie.bmp: {w}x{h}, {area} character pixels, {len(palette)} colours plus the key")

# About picture: opaque, its backdrop colour must come through exactly.
BACKDROP = (227, 229, 212)
w, h, rows = read_png(f"{tmp}/about.png")
px = pixels(rows)
if any(p[3] != 255 for row in px for p in row):
    sys.exit("about: the picture must be fully opaque")
flat = [p[:3] for row in px for p in row]
palette, mapping = quantize(flat, 256, pinned=[BACKDROP])
grid = [[mapping[p[:3]] for p in row] for row in px]
if grid[1][1] != BACKDROP:
    sys.exit(f"about: pixel (1,1) is {grid[1][1]}, not {BACKDROP}")
write_bmp8(f"{out}/about.bmp", w, h, palette, grid)
print(f"about.bmp: {w}x{h}, {len(palette)} colours")

# Icon: 32 bpp images with alpha plus the AND mask older readers want.
images = []
for size in (16, 32, 48):
    iw, ih, rows = read_png(f"{tmp}/icon{size}.png")
    assert iw == ih == size
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    images.append((size, info + xor + mask))
# Uncompressed, 256 pixels would take 256 KiB; a directory entry's 0 stands for 256.
images.append((256, open(f"{tmp}/icon256.png", "rb").read()))
offset = 6 + 16 * len(images)
ico = bytearray(struct.pack("<HHH", 0, 1, len(images)))
for size, blob in images:
    ico += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
    offset += len(blob)
for _, blob in images:
    ico += blob
open(f"{out}/flonkie.ico", "wb").write(ico)
print("flonkie.ico: 16, 32, 48 and 256 pixels")
PY

if [[ -n "${MKREGION:-}" ]]; then
  "$MKREGION" "$out/flonkie.bmp" "$out/FLONKREGION.rgn"
  echo "FLONKREGION.rgn rebuilt"
fi
