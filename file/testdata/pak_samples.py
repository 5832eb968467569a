#!/usr/bin/env python3
"""Sample PAK archives made by a writer of their own.

This writer shares no code with the C++ reader or with the tests' C++
writer, and its zlib streams come from Python's zlib module, so a mistake
in the layout that the C++ side makes twice (once writing, once reading)
shows up against these samples.

    pak_samples.py --cpp OUT.inc    the samples as C++ arrays (checked in as
                                    file/testdata/pak_samples.inc)
    pak_samples.py --corpus DIR     the samples as files (the fuzz seeds)

The layout, all integers unsigned 32-bit little-endian:
    header   version, entryCount [, indexSize, packedIndexSize
             [, extraValue, 256 extra bytes]]          8 / 16 / 276 bytes
    index    version 0: plain, after the header;
             versions 1, 2: one zlib stream of packedIndexSize bytes
    entry    nameLength, name, offset, unused, size [, compressed, packedSize]
    data     version 0: offset from the start of the file;
             versions 1, 2: offset from the end of the stored index
"""

import argparse
import os
import struct
import zlib


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def noise(size, seed):
    """The same bytes as pak_test::noise in the C++ tests (xorshift32)."""
    x = (seed * 2654435761 + 1) & 0xFFFFFFFF
    out = bytearray()
    for _ in range(size):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out.append(x >> 24)
    return bytes(out)


class Item:
    """One entry: its name, its contents and how it is stored."""

    def __init__(self, name, content, level=None, noise_spec=None, repeat_spec=None):
        self.name = name            # bytes, code page 932
        self.content = content      # bytes
        self.level = level          # None: stored plainly; else zlib level
        self.noise_spec = noise_spec    # (size, seed) when content is noise
        self.repeat_spec = repeat_spec  # (piece, count) when content repeats


def pak(version, items, extra_value=0, extra_block=b"\0" * 256, index_level=6,
        data_order=None, gap=b""):
    """The bytes of an archive; data laid out in `data_order` (indexes)."""
    order = data_order if data_order is not None else list(range(len(items)))
    stored = {}
    for i, item in enumerate(items):
        if item.level is None or version == 0:
            stored[i] = item.content
        else:
            stored[i] = zlib.compress(item.content, item.level)

    # Offsets relative to the data area (the gap first, then the data).
    relative = {}
    position = len(gap)
    for i in order:
        relative[i] = position
        position += len(stored[i])
    data = gap + b"".join(stored[i] for i in order)

    def index_bytes(base):
        out = b""
        for i, item in enumerate(items):
            out += u32(len(item.name)) + item.name
            out += u32(base + relative[i]) + u32(0x5A5A5A5A) + u32(len(item.content))
            if version != 0:
                compressed = 0 if item.level is None else 1
                packed = len(stored[i]) if compressed else 0
                out += u32(compressed) + u32(packed)
        return out

    if version == 0:
        header_size = 8
        index_length = len(index_bytes(0))
        index = index_bytes(header_size + index_length)
        return u32(0) + u32(len(items)) + index + data

    index = index_bytes(0)
    packed_index = zlib.compress(index, index_level)
    header = u32(version) + u32(len(items)) + u32(len(index)) + u32(len(packed_index))
    if version == 2:
        assert len(extra_block) == 256
        header += u32(extra_value) + extra_block
    return header + packed_index + data


PRODUCT = "[製品情報]\r\nname=OCSAMPLE\r\n".encode("cp932")
README = "表示のテスト\r\n".encode("cp932")
HYOU = "表".encode("cp932")  # 0x95 0x5C: its trail byte is a backslash's


def samples():
    """(name, archive bytes, [(request, entry name or None, Item or None)])."""
    big = noise(5000, 11)
    bigger = noise(6000, 12)
    text = b"line of text\r\n" * 600

    v0_items = [
        Item(b"script\\product.ini", PRODUCT),
        Item(HYOU + b"\\readme.txt", README),
        Item(b"empty.dat", b""),
        Item(b"DATA\\UPPER.TXT", b"upper"),
    ]
    v0 = pak(0, v0_items, data_order=[3, 1, 0, 2], gap=b"GAP")

    v1_items = [
        Item(b"script\\product.ini", PRODUCT, level=9),
        Item(b"data\\noise.bin", big, level=6, noise_spec=(5000, 11)),
        Item(b"data\\plain.txt", b"stored plainly"),
        Item(b"data\\text.txt", text, level=1, repeat_spec=(b"line of text\r\n", 600)),
        Item(b"data\\text.txt.bak", b"never reached", level=6),
    ]
    v1 = pak(1, v1_items, index_level=9)

    v2_items = [
        Item(b"\x82\x60\x82\x61.txt", b"full-width name", level=6),  # ＡＢ.txt
        Item(b"data\\level0.bin", bigger, level=0, noise_spec=(6000, 12)),
        Item(b"script\\product.ini", PRODUCT),
        Item(b"data\\empty.bin", b"", level=6),
    ]
    v2 = pak(2, v2_items, extra_value=0x12345678, extra_block=noise(256, 99), index_level=1,
             data_order=[2, 3, 1, 0])

    def expect(items, request, index):
        item = items[index]
        return (request, item.name, item)

    return [
        ("v0", v0, [
            expect(v0_items, b"script\\product.ini", 0),
            expect(v0_items, HYOU + b"\\README.TXT", 1),
            expect(v0_items, b"empty.dat", 2),
            expect(v0_items, b"data\\upper.txt", 3),
            expect(v0_items, b"script\\\\product.ini", 0),
            (b"script/product.ini", None, None),
        ]),
        ("v1", v1, [
            expect(v1_items, b"script\\product.ini", 0),
            expect(v1_items, b"data\\noise.bin", 1),
            expect(v1_items, b"DATA\\PLAIN.TXT", 2),
            expect(v1_items, b"data\\text.txt", 3),
            expect(v1_items, b"data\\text", 3),
            (b"data\\missing", None, None),
        ]),
        ("v2", v2, [
            expect(v2_items, b"\x82\x81\x82\x82.TXT", 0),  # ａｂ.TXT
            expect(v2_items, b"data\\level0.bin", 1),
            expect(v2_items, b"script\\product.ini", 2),
            expect(v2_items, b"data\\empty.bin", 3),
            expect(v2_items, b"", 0),
        ]),
    ]


def c_string(data):
    """A C string literal holding exactly these bytes."""
    return '"' + "".join("\\x%02x" % b for b in data) + '"' if data else '""'


def c_bytes(data, indent="    "):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(indent + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return "\n".join(lines)


def write_cpp(path):
    out = ["// Generated by file/testdata/pak_samples.py --cpp: do not edit.",
           "// Archives from an independent writer, with the entries each should give.", ""]
    for name, data, expectations in samples():
        out.append("const unsigned char kArchive_%s[] = {" % name)
        out.append(c_bytes(data))
        out.append("};")
        out.append("const SampleExpectation kExpect_%s[] = {" % name)
        for request, entry_name, item in expectations:
            if entry_name is None:
                out.append("    {%s, %d, nullptr, 0, nullptr, 0, 0, 0, 0}," % (
                    c_string(request), len(request)))
                continue
            content, length, repeat, size, seed = "nullptr", 0, 1, 0, 0
            if item.noise_spec:
                size, seed = item.noise_spec
            elif item.repeat_spec:
                piece, repeat = item.repeat_spec
                assert piece * repeat == item.content
                content, length = c_string(piece), len(piece)
            else:
                content, length = c_string(item.content), len(item.content)
            out.append("    {%s, %d, %s, %d, %s, %d, %d, %d, %d}," % (
                c_string(request), len(request), c_string(entry_name), len(entry_name),
                content, length, repeat, size, seed))
        out.append("};")
        out.append("")
    out.append("const Sample kSamples[] = {")
    for name, _, expectations in samples():
        out.append('    {"%s", kArchive_%s, sizeof kArchive_%s, kExpect_%s, %d},' % (
            name, name, name, name, len(expectations)))
    out.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def write_corpus(directory):
    os.makedirs(directory, exist_ok=True)
    for name, data, _ in samples():
        with open(os.path.join(directory, "sample_%s.pak" % name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", help="write the samples as C++ arrays to this file")
    parser.add_argument("--corpus", help="write the samples as archive files into this directory")
    args = parser.parse_args()
    if not args.cpp and not args.corpus:
        parser.error("nothing to do: give --cpp or --corpus")
    if args.cpp:
        write_cpp(args.cpp)
    if args.corpus:
        write_corpus(args.corpus)


if __name__ == "__main__":
    main()
