#!/usr/bin/env python3
"""Draws the launcher's two icons and writes them as .ico files.

Each icon is one 32x32 image of 256 colours (8 bits a pixel with a palette
of 256 entries), the form the resource script asks for:

    icon_200.ico  the program's icon: a green game board with a gold token
    icon_201.ico  the second icon: the same board in blue with a red token

Usage: make_icons.py OUTPUT_DIRECTORY
"""

import os
import struct
import sys

SIZE = 32
COLOURS = 256


def palette():
    """A 6x7x6 colour cube (252 colours) followed by four greys."""
    entries = []
    for r in range(6):
        for g in range(7):
            for b in range(6):
                entries.append((r * 51, g * 42 + (g == 6) * 3, b * 51))
    entries += [(64, 64, 64), (128, 128, 128), (192, 192, 192), (240, 240, 240)]
    assert len(entries) == COLOURS
    return entries


def nearest(pal, rgb):
    return min(range(COLOURS), key=lambda i: sum((a - b) ** 2 for a, b in zip(pal[i], rgb)))


def draw(pal, board, token):
    """The image as rows of palette indexes (top row first) and the mask
    (True where the pixel is transparent)."""
    dark = tuple(c // 2 for c in board)
    pixels = []
    mask = []
    centre = (SIZE - 1) / 2
    for y in range(SIZE):
        row = []
        mrow = []
        for x in range(SIZE):
            # A board with rounded corners, a grid of squares and a token.
            cx = min(x, SIZE - 1 - x)
            cy = min(y, SIZE - 1 - y)
            outside = cx < 3 and cy < 3 and (3 - cx) ** 2 + (3 - cy) ** 2 > 9
            if outside:
                row.append(0)
                mrow.append(True)
                continue
            if x in (0, SIZE - 1) or y in (0, SIZE - 1):
                rgb = dark
            elif ((x - 2) // 7 + (y - 2) // 7) % 2 == 0:
                rgb = board
            else:
                rgb = tuple(min(255, c + 40) for c in board)
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d < 8.5:
                rgb = token
            elif d < 10:
                rgb = (40, 40, 40)
            row.append(nearest(pal, rgb))
            mrow.append(False)
        pixels.append(row)
        mask.append(mrow)
    return pixels, mask


def ico(pal, pixels, mask):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, 0, 0, 0, 0, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    # Rows bottom-up; 32 bytes a row of indexes, 4 bytes a row of mask bits.
    xor = b"".join(bytes(row) for row in reversed(pixels))
    andmask = b""
    for mrow in reversed(mask):
        bits = 0
        for x, transparent in enumerate(mrow):
            if transparent:
                bits |= 1 << (31 - x)
        andmask += struct.pack(">I", bits)
    image = header + colours + xor + andmask
    # ICONDIR, then one ICONDIRENTRY: 0 colours stands for 256.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pal = palette()
    designs = {
        "icon_200.ico": ((40, 150, 70), (240, 200, 40)),
        "icon_201.ico": ((40, 90, 180), (220, 50, 50)),
    }
    for name, (board, token) in designs.items():
        pixels, mask = draw(pal, board, token)
        with open(os.path.join(out, name), "wb") as f:
            f.write(ico(pal, pixels, mask))


if __name__ == "__main__":
    main()
