#!/usr/bin/env python3
"""Packs the files under a directory into a PAK archive of version 2 whose
index and entries are all stored compressed with zlib.

This stands in for the project's pak tool until that tool exists; the
sample's build then switches to it.

Entry names are the paths below the directory with `\\` as the separator,
in code page 932, sorted by name. The layout (unsigned 32-bit little-endian
integers):
  header  version=2, entryCount, indexSize, packedIndexSize, extraValue,
          extraBlock (256 bytes)                                276 bytes
  index   one zlib stream; inflated, per entry: nameLength, name, offset
          (from the start of the data area), unused, size (inflated),
          compressed=1, packedSize
  data    each entry's zlib stream, in index order

Usage: make_pak.py OUTPUT.pak DIRECTORY
"""

import os
import struct
import sys
import zlib


def entries(root):
    found = []
    for directory, _, files in os.walk(root):
        for name in files:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root).replace(os.sep, "\\")
            found.append((relative.encode("cp932"), path))
    return sorted(found)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    target, root = sys.argv[1], sys.argv[2]
    index = b""
    data = b""
    items = entries(root)
    for name, path in items:
        with open(path, "rb") as f:
            content = f.read()
        packed = zlib.compress(content, 9)
        index += struct.pack("<I", len(name)) + name
        index += struct.pack("<IIIII", len(data), 0, len(content), 1, len(packed))
        data += packed
    packed_index = zlib.compress(index, 9)
    header = struct.pack("<IIIII", 2, len(items), len(index), len(packed_index), 0) + bytes(256)
    with open(target, "wb") as f:
        f.write(header + packed_index + data)


if __name__ == "__main__":
    main()
