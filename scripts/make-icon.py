#!/usr/bin/env python3
"""Writes resources/nodewright.ico, the Windows program's icon, from the renderings of
resources/icons/nodewright.svg (scripts/render-icons.sh): 16, 32, 48 and 256 pixels.

Sizes below 256 are stored as 32-bit DIBs, which every Windows reads; 256 as PNG.
Run after render-icons.sh and commit the .ico (the build does not need Python).
Usage: scripts/make-icon.py [icons-dir] [ico]   (Python's standard library only)
"""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)


def png_chunks(data):
    pos = 8
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        yield data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n


def unfilter(raw, width, height):
    stride, rows, prev, i = width * 4, [], bytearray(width * 4), 0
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
    return rows


def read_png(path, size):
    """The rows of an 8-bit RGBA PNG of size x size pixels."""
    data, idat = open(path, "rb").read(), b""
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (width, height, depth, colour, interlace) != (size, size, 8, 6, 0):
                sys.exit(f"make-icon: {path} must be a {size} x {size} 8-bit RGBA PNG")
        elif kind == b"IDAT":
            idat += body
    return data, unfilter(zlib.decompress(idat), size, size)


def dib_bytes(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for i in range(0, len(r), 4) for p in (r[i + 2], r[i + 1], r[i], r[i + 3]))
                      for r in reversed(rows))
    mask = b""
    for r in reversed(rows):
        bits = bytearray(((size + 31) // 32) * 4)
        for x in range(size):
            if r[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    icons = sys.argv[1] if len(sys.argv) > 1 else "resources/icons"
    ico = sys.argv[2] if len(sys.argv) > 2 else "resources/nodewright.ico"
    images = []
    for size in SIZES:
        png, rows = read_png(f"{icons}/{size}x{size}/nodewright.png", size)
        images.append((size, png if size == 256 else dib_bytes(size, rows)))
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
