#!/usr/bin/env python3
"""Writes part of an X window dump (XWD, such as the screen file of `Xvfb -fbdir`) as a PNG.

Usage: xwd_to_png.py SCREEN.xwd OUT.png [X Y WIDTH HEIGHT]
Reads 24- and 32-bit true-colour dumps; Python's standard library only.
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit("xwd_to_png: only true-colour ZPixmap dumps of 24 or 32 bits per pixel")
    start = header_size + 12 * ncolors
    return data[start:], width, height, bytes_per_line, bits_per_pixel // 8, byte_order, (
        red_mask, green_mask, blue_mask)


def shift_of(mask):
    return (mask & -mask).bit_length() - 1


def to_png(pixels, width, height, stride, size, little, masks, box):
    x0, y0, w, h = box
    x0, y0 = max(0, x0), max(0, y0)
    w, h = min(w, width - x0), min(h, height - y0)
    shifts = [shift_of(m) for m in masks]
    order = "little" if little else "big"
    rows = []
    for y in range(y0, y0 + h):
        line = bytearray(b"\0")
        base = y * stride
        for x in range(x0, x0 + w):
            value = int.from_bytes(pixels[base + x * size:base + (x + 1) * size], order)
            line += bytes(((value & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(line))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 7):
        sys.exit(__doc__)
    pixels, width, height, stride, size, byte_order, masks = read_xwd(sys.argv[1])
    box = tuple(int(v) for v in sys.argv[3:7]) if len(sys.argv) == 7 else (0, 0, width, height)
    png = to_png(pixels, width, height, stride, size, byte_order == 0, masks, box)
    open(sys.argv[2], "wb").write(png)


if __name__ == "__main__":
    main()
