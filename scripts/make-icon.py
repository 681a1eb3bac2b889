#!/usr/bin/env python3
"""Writes resources/nodewright.ico: the program's icon at 16, 32, 48 and 256 pixels.

The 32-pixel image is resources/nodewright.png itself; the other sizes draw the same picture
(a blue tile, a yellow node, three lines down to three white nodes) with 4 x 4 supersampling.
Sizes below 256 are stored as 32-bit DIBs (every Windows reads them), 256 as PNG.
Usage: scripts/make-icon.py [png] [ico]   (Python's standard library only)
"""
import math
import struct
import sys
import zlib

DARK = (18, 55, 102)
TOP = (52, 131, 218)
BOTTOM = (29, 84, 150)
NODE = (255, 200, 61)
WHITE = (255, 255, 255)


def read_png(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                sys.exit("make-icon: the PNG must be 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, prev, i = zlib.decompress(idat), width * 4, [], bytearray(width * 4), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(u, v):
    """The picture on a unit square: an RGBA tuple, or None outside the tile."""
    radius, inset = 0.16, 0.03
    cx = min(max(u, inset + radius), 1 - inset - radius)
    cy = min(max(v, inset + radius), 1 - inset - radius)
    edge = math.hypot(u - cx, v - cy)
    if edge > radius:
        return None
    if edge > radius - 0.035:
        return DARK + (255,)
    if math.hypot(u - 0.5, v - 0.36) < 0.14:
        return NODE + (255,)
    for x in (0.21, 0.5, 0.79):
        if math.hypot(u - x, v - 0.76) < 0.075 or segment_distance(u, v, 0.5, 0.44, x, 0.76) < 0.032:
            return WHITE + (255,)
    t = v
    return tuple(round(TOP[k] * (1 - t) + BOTTOM[k] * t) for k in range(3)) + (255,)


def draw(size, samples=4):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c:
                        for k in range(3):
                            acc[k] += c[k] * c[3]
                        acc[3] += c[3]
            n = samples * samples
            alpha = acc[3] // n
            row += bytes([acc[k] // acc[3] if acc[3] else 0 for k in range(3)] + [alpha])
        rows.append(bytes(row))
    return rows


def png_bytes(size, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for i in range(0, len(r), 4) for p in (r[i + 2], r[i + 1], r[i], r[i + 3]))
                      for r in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for r in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if r[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    png = sys.argv[1] if len(sys.argv) > 1 else "resources/nodewright.png"
    ico = sys.argv[2] if len(sys.argv) > 2 else "resources/nodewright.ico"
    width, height, own = read_png(png)
    if (width, height) != (32, 32):
        sys.exit("make-icon: the PNG must be 32 x 32")
    images = []
    for size in (16, 32, 48, 256):
        rows = own if size == 32 else draw(size)
        images.append((size, png_bytes(size, rows) if size == 256 else dib_bytes(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    out += b"".join(body for _, body in images)
    open(ico, "wb").write(out)
    print(f"make-icon: {ico} ({len(out)} bytes)")


if __name__ == "__main__":
    main()
