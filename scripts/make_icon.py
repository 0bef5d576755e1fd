#!/usr/bin/env python3
"""Draw the Mendkit application icon and write it as a Windows .ico file.

The picture is a rounded square in deep teal with a sticking plaster laid
diagonally across it: "mend" / "patch".  Everything is drawn from signed
distance functions, so every size is rendered directly (no down-scaling) with
analytic anti-aliasing, and small sizes drop detail that would only be noise.

Uses the Python standard library only (struct + zlib), no imaging packages.

Output (defaults, relative to the repository root):
  res/mendkit.ico        16, 32 and 48 px as 32-bit BMP entries with an AND
                         mask, 256 px as a PNG entry
  res/icon-preview.png   the 256 px picture, for reviewing

Usage: python3 scripts/make_icon.py [--ico PATH] [--preview PATH]
"""

import argparse
import math
import os
import struct
import zlib

# ---------------------------------------------------------------------------
# Colours (r, g, b) in 0..255
# ---------------------------------------------------------------------------
TEAL_TOP = (30, 142, 148)
TEAL_BOTTOM = (11, 84, 92)
TEAL_EDGE = (6, 52, 58)
PLASTER = (240, 205, 160)
PLASTER_EDGE = (168, 118, 70)
PAD = (255, 248, 236)
PAD_EDGE = (214, 186, 150)
DOT = (196, 150, 100)

ANGLE = math.radians(-45.0)  # plaster runs from bottom-left to top-right


# ---------------------------------------------------------------------------
# Geometry helpers (unit square, y grows downwards)
# ---------------------------------------------------------------------------
def sd_round_box(px, py, hx, hy, r):
    """Signed distance from (px, py) to a box of half-size (hx, hy) centred
    on the origin with corner radius r.  Negative inside."""
    qx = abs(px) - (hx - r)
    qy = abs(py) - (hy - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def rotate(px, py, angle):
    c = math.cos(angle)
    s = math.sin(angle)
    return px * c + py * s, -px * s + py * c


def coverage(d, px_size, soft=0.0):
    """Fraction of a pixel covered by the shape whose signed distance at the
    pixel centre is d (unit coordinates).  soft widens the edge for blur."""
    w = px_size + soft
    v = 0.5 - d / w
    if v <= 0.0:
        return 0.0
    if v >= 1.0:
        return 1.0
    return v


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(dst, rgb, a):
    """Composite colour rgb at coverage a over premultiplied dst (r,g,b,a)."""
    if a <= 0.0:
        return dst
    r, g, b, da = dst
    k = 1.0 - a
    return (rgb[0] * a + r * k, rgb[1] * a + g * k, rgb[2] * a + b * k,
            a + da * k)


# ---------------------------------------------------------------------------
# The picture
# ---------------------------------------------------------------------------
def render(size):
    """Return a list of rows, each a list of (r, g, b, a) bytes."""
    px = 1.0 / size
    small = size <= 20
    detailed = size >= 48

    # Background tile.  At 16 px the tile fills the whole cell so it reads
    # as a solid shape; larger sizes keep a little margin.
    inset = 0.0 if small else 0.035
    half = 0.5 - inset
    radius = 0.19 if small else 0.2
    edge_w = max(px, 0.012)  # dark outline: at least one pixel

    # Plaster strip (in the rotated frame: u along the strip, v across it).
    strip_hl = 0.47 if small else 0.45
    strip_hw = 0.19 if small else 0.165
    strip_r = 0.1
    strip_edge = max(px * (0.9 if small else 1.0), 0.011)

    # Absorbent pad in the middle of the strip.
    pad_hl = 0.15 if small else 0.13
    pad_hw = 0.12 if small else 0.11
    pad_r = 0.035

    # Perforation dots on both ends of the strip.
    dots = []
    if detailed:
        for u in (-0.3, -0.21, 0.21, 0.3):
            for v in (-0.065, 0.065):
                dots.append((u, v))
    dot_r = 0.021

    shadow_dx, shadow_dy = 0.018, 0.03

    rows = []
    for j in range(size):
        row = []
        y = (j + 0.5) * px - 0.5
        for i in range(size):
            x = (i + 0.5) * px - 0.5
            col = (0.0, 0.0, 0.0, 0.0)

            # Tile: dark rim, then vertical gradient inside it, then a soft
            # light band along the top to give it some depth.
            d_tile = sd_round_box(x, y, half, half, radius)
            a_tile = coverage(d_tile, px)
            if a_tile > 0.0:
                col = over(col, TEAL_EDGE, a_tile)
                t = min(max((y + half) / (2 * half), 0.0), 1.0)
                inner = lerp(TEAL_TOP, TEAL_BOTTOM, t)
                col = over(col, inner, coverage(d_tile + edge_w, px))
                if not small:
                    # highlight that fades out towards the middle
                    hl = max(0.0, 1.0 - (y + half) / (0.55 * half))
                    a_hl = 0.10 * hl * coverage(d_tile + edge_w, px)
                    col = over(col, (255, 255, 255), a_hl)

            u, v = rotate(x, y, ANGLE)

            # Soft shadow of the plaster on the tile (kept within the tile).
            if not small and a_tile > 0.0:
                su, sv = rotate(x - shadow_dx, y - shadow_dy, ANGLE)
                d_sh = sd_round_box(su, sv, strip_hl, strip_hw, strip_r)
                a_sh = 0.35 * coverage(d_sh, px, soft=0.05) * a_tile
                col = over(col, (0, 20, 24), a_sh)

            # Plaster strip with a darker outline.
            d_strip = sd_round_box(u, v, strip_hl, strip_hw, strip_r)
            a_strip = coverage(d_strip, px)
            if a_strip > 0.0:
                col = over(col, PLASTER_EDGE, a_strip)
                # lighter towards one long side for a slightly rounded look
                shade = 0.5 + 0.5 * (v / strip_hw)
                body = lerp((248, 218, 178), PLASTER, min(max(shade, 0), 1))
                if small:
                    # a plainer, darker strip so the pad still stands out
                    # when each part is only a few pixels wide
                    body = (230, 186, 134)
                col = over(col, body, coverage(d_strip + strip_edge, px))

                # Pad.
                d_pad = sd_round_box(u, v, pad_hl, pad_hw, pad_r)
                a_pad = coverage(d_pad, px)
                if a_pad > 0.0:
                    if detailed:
                        col = over(col, PAD_EDGE, a_pad)
                        col = over(col, PAD, coverage(d_pad + px * 1.2, px))
                    else:
                        col = over(col, (255, 255, 255), a_pad)

                for du, dv in dots:
                    d_dot = math.hypot(u - du, v - dv) - dot_r
                    a_dot = coverage(d_dot, px)
                    if a_dot > 0.0:
                        col = over(col, DOT, a_dot)

            row.append(unpremultiply(col))
        rows.append(row)
    return rows


def unpremultiply(col):
    r, g, b, a = col
    if a <= 0.0:
        return (0, 0, 0, 0)
    return (clamp8(r / a), clamp8(g / a), clamp8(b / a), clamp8(a * 255.0))


def clamp8(v):
    return max(0, min(255, int(round(v))))


# ---------------------------------------------------------------------------
# File formats
# ---------------------------------------------------------------------------
def png_bytes(rows):
    """Encode RGBA rows as a PNG (colour type 6, 8 bits per sample)."""
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def bmp_icon_bytes(rows):
    """Encode RGBA rows as an icon image: BITMAPINFOHEADER with doubled
    height, 32-bit BGRA pixels bottom-up (XOR image), then a 1-bit AND mask
    bottom-up with each row padded to 32 bits.  Mask bit 1 = transparent."""
    height = len(rows)
    width = len(rows[0])
    mask_stride = ((width + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for i, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data) in the order they should be listed."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    blobs = b""
    for size, data in images:
        dim = 0 if size >= 256 else size  # 0 means 256 in an ICONDIRENTRY
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
        blobs += data
    return out + entries + blobs


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ico", default=os.path.join(root, "res", "mendkit.ico"))
    ap.add_argument("--preview",
                    default=os.path.join(root, "res", "icon-preview.png"))
    args = ap.parse_args()

    images = []
    big = None
    for size in (16, 32, 48, 256):
        rows = render(size)
        if size == 256:
            big = png_bytes(rows)
            images.append((size, big))
        else:
            images.append((size, bmp_icon_bytes(rows)))

    with open(args.ico, "wb") as f:
        f.write(ico_bytes(images))
    with open(args.preview, "wb") as f:
        f.write(big)
    print("wrote", args.ico)
    print("wrote", args.preview)


if __name__ == "__main__":
    main()
