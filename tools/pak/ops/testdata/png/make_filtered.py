#!/usr/bin/env python3
"""Writes rgba8_filters.png and rgb16_filters.png: the picture of
rgba8.rgba with each row under another of PNG's five filters (row y under
filter y % 5), so that the reader's unfiltering is checked against an
encoder of its own (this one). The .png files beside it come from
ImageMagick, which filters none of so small a picture."""

import struct
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, bpp):
    out = b""
    prev = bytes(len(rows[0]))
    for y, row in enumerate(rows):
        f = y % 5
        line = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            line.append((x - pred) & 0xFF)
        out += bytes([f]) + bytes(line)
        prev = row
    return out


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, raw):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


W, H = 9, 7
rgba = open("rgba8.rgba", "rb").read()
rows8 = [rgba[y * W * 4:(y + 1) * W * 4] for y in range(H)]
open("rgba8_filters.png", "wb").write(png(W, H, 8, 6, filtered(rows8, 4)))
open("rgba8_filters.rgba", "wb").write(rgba)
# 16-bit RGB: each sample v written as v * 257 (so its high byte is v), opaque.
rows16 = []
opaque = bytearray()
for row in rows8:
    line = bytearray()
    for x in range(W):
        for ch in range(3):
            v = row[x * 4 + ch]
            line += struct.pack(">H", v * 257 if ch != 1 else v * 256 + 0x5A)
        opaque += bytes(row[x * 4:x * 4 + 3]) + b"\xff"
    rows16.append(bytes(line))
open("rgb16_filters.png", "wb").write(png(W, H, 16, 2, filtered(rows16, 6)))
open("rgb16_filters.rgba", "wb").write(bytes(opaque))
