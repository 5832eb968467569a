#!/usr/bin/env python3
"""Converts a window dump made by xwd (ZPixmap, TrueColor, 24 or 32 bits a
pixel, as Xvfb gives) into a PNG file, with nothing but the standard
library.

Usage: xwd_to_png.py INPUT.xwd OUTPUT.png
"""

import struct
import sys
import zlib

# The fixed part of the XWD header: 25 big-endian CARD32 fields.
FIELDS = (
    "header_size file_version pixmap_format pixmap_depth pixmap_width pixmap_height xoffset "
    "byte_order bitmap_unit bitmap_bit_order bitmap_pad bits_per_pixel bytes_per_line "
    "visual_class red_mask green_mask blue_mask bits_per_rgb colormap_entries ncolors "
    "window_width window_height window_x window_y window_bdrwidth"
).split()
ZPIXMAP = 2
COLOR_ENTRY_SIZE = 12  # XWDColor: pixel, red, green, blue, flags, pad


def channel(pixel, mask):
    shift = (mask & -mask).bit_length() - 1
    value = (pixel & mask) >> shift
    top = mask >> shift
    return value * 255 // top if top else 0


def read_xwd(data):
    header = dict(zip(FIELDS, struct.unpack(">25I", data[:100])))
    if header["file_version"] != 7 or header["pixmap_format"] != ZPIXMAP:
        raise ValueError("only ZPixmap dumps of XWD version 7 are supported")
    bpp = header["bits_per_pixel"]
    if bpp not in (24, 32):
        raise ValueError("only 24 and 32 bits a pixel are supported, not %d" % bpp)
    width, height = header["pixmap_width"], header["pixmap_height"]
    start = header["header_size"] + header["ncolors"] * COLOR_ENTRY_SIZE
    order = "<" if header["byte_order"] == 0 else ">"
    step = bpp // 8
    masks = header["red_mask"], header["green_mask"], header["blue_mask"]
    rows = []
    for y in range(height):
        line = data[start + y * header["bytes_per_line"]:]
        row = bytearray()
        for x in range(width):
            raw = line[x * step:x * step + step]
            pixel = int.from_bytes(raw, "little" if order == "<" else "big")
            row += bytes(channel(pixel, m) for m in masks)
        rows.append(bytes(row))
    return width, height, rows


def png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        width, height, rows = read_xwd(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(png(width, height, rows))


if __name__ == "__main__":
    main()
