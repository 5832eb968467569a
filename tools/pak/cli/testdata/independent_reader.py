#!/usr/bin/env python3
"""Archives made by `pak create`, taken apart by a reader of their own.

This reader shares no code with the C++ side: it parses the layout itself
and inflates with Python's zlib module. It packs a small tree in every
version and with every compression choice and checks that each archive
holds exactly the tree's files, under their code page 932 names, in the
tool's documented order, laid out without gaps, and that `pak list --json`
says the same.

    independent_reader.py PAK WORKDIR

The layout, all integers unsigned 32-bit little-endian:
    header   version, entryCount [, indexSize, packedIndexSize
             [, extraValue, 256 extra bytes]]          8 / 16 / 276 bytes
    index    version 0: plain, after the header;
             versions 1, 2: one zlib stream of packedIndexSize bytes
    entry    nameLength, name, offset, unused, size [, compressed, packedSize]
    data     version 0: offset from the start of the file;
             versions 1, 2: offset from the end of the stored index
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

FILES = {
    "script/product.ini": "[製品情報]\r\nname=OCSAMPLE\r\n".encode("cp932"),
    "画像/背景.bin": bytes((i * 7919 + 13) % 251 for i in range(7000)),
    "表/readme.txt": "表示のテスト\r\n".encode("cp932") * 50,
    "ｶﾀｶﾅ.txt": b"half-width katakana name",
    "B.txt": b"capital B",
    "a.txt": b"small a",
    "a.txt.bak": b"",
    "_first.txt": b"underscore",
    "deep/er/still/x.dat": b"x" * 10000,
    # More than one of the writer's 1 MiB blocks: compressed on several
    # threads and joined into one zlib stream.
    "movie/opening.mpg": b"".join(b"frame %07d of the opening movie\r\n" % (i * 7919 % 1000003)
                                  for i in range(90000)),
}

CHOICES = [("0", "auto"), ("0", "never"), ("1", "auto"), ("1", "always"), ("1", "never"),
           ("2", "auto"), ("2", "always"), ("2", "never")]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def u32(data, at):
    if at + 4 > len(data):
        fail("read past the end at %d" % at)
    return struct.unpack_from("<I", data, at)[0]


def inflate_exactly(stream, size, what, padding=False):
    """One zlib stream inflating to `size` bytes. With `padding` (the
    index), zero bytes may follow the stream: the writer leaves room for the
    index before the data and fills what the stream does not take with
    zeros; every reader stops at the end of the stream."""
    d = zlib.decompressobj()
    out = d.decompress(stream)
    if not d.eof or (d.unused_data and not (padding and d.unused_data.count(0) == len(d.unused_data))):
        fail("%s: not exactly one zlib stream" % what)
    if len(out) != size:
        fail("%s: inflates to %d bytes, not %d" % (what, len(out), size))
    return out


def lookup_key(name):
    """The tool's documented order: A-Z folded to a-z (the fixture has no
    full-width letters), then the bytes."""
    folded = bytearray()
    i = 0
    while i < len(name):
        b = name[i]
        double = (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and i + 1 < len(name)
        if double:
            folded += name[i:i + 2]
            i += 2
        else:
            folded.append(b + 32 if 0x41 <= b <= 0x5A else b)
            i += 1
    return (bytes(folded), name)


def read_archive(data):
    version = u32(data, 0)
    count = u32(data, 4)
    entries = []
    if version == 0:
        at = 8
        index = data
    else:
        index_size, packed_size = u32(data, 8), u32(data, 12)
        header = 16 if version == 1 else 276
        index = inflate_exactly(data[header:header + packed_size], index_size, "index", padding=True)
        at = 0
        base = header + packed_size
    for _ in range(count):
        n = u32(index, at)
        name = index[at + 4:at + 4 + n]
        at += 4 + n
        offset, size = u32(index, at), u32(index, at + 8)
        at += 12
        compressed, packed = 0, 0
        if version != 0:
            compressed, packed = u32(index, at), u32(index, at + 4)
            at += 8
        position = offset if version == 0 else base + offset
        stored = packed if compressed else size
        entries.append({"name": name, "position": position, "size": size,
                        "compressed": bool(compressed), "stored": stored})
    if version != 0 and at != len(index):
        fail("index has %d bytes after its entries" % (len(index) - at))
    index_end = at if version == 0 else base
    return version, entries, index_end


def check(pak, work, fmt, compress):
    out = os.path.join(work, "game-%s-%s.pak" % (fmt, compress))
    subprocess.run([pak, "create", out, "--format", fmt, "--compress", compress,
                    "-C", os.path.join(work, "src"), "."], check=True, stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        data = f.read()
    version, entries, index_end = read_archive(data)
    what = "format %s, compress %s" % (fmt, compress)
    if version != int(fmt):
        fail("%s: version %d" % (what, version))

    expected = {path.replace("/", "\\").encode("cp932"): content for path, content in FILES.items()}
    names = [e["name"] for e in entries]
    if sorted(names) != sorted(expected):
        fail("%s: names %r" % (what, names))
    if names != sorted(names, key=lookup_key):
        fail("%s: not in the documented order: %r" % (what, names))

    at = index_end
    for e in entries:
        content = expected[e["name"]]
        label = "%s: %r" % (what, e["name"])
        if e["position"] != at:
            fail("%s: data at %d, expected right after the previous at %d" % (label, e["position"], at))
        stored = data[e["position"]:e["position"] + e["stored"]]
        if len(stored) != e["stored"]:
            fail("%s: data runs past the end of the file" % label)
        got = inflate_exactly(stored, e["size"], label) if e["compressed"] else stored
        if got != content or e["size"] != len(content):
            fail("%s: contents differ" % label)
        if compress == "always" and not e["compressed"]:
            fail("%s: stored plainly under --compress always" % label)
        if (compress == "never" or fmt == "0") and e["compressed"]:
            fail("%s: compressed" % label)
        if compress == "auto" and e["compressed"] and e["stored"] >= e["size"]:
            fail("%s: compressed although that is not smaller" % label)
        at += e["stored"]
    if at != len(data):
        fail("%s: %d bytes after the last entry's data" % (what, len(data) - at))

    listed = json.loads(subprocess.run([pak, "list", out, "--json"], check=True,
                                       stdout=subprocess.PIPE).stdout)
    mine = [(e["name"].decode("cp932"), e["size"], e["stored"], e["compressed"], e["position"])
            for e in entries]
    theirs = [(e["name"], e["size"], e["storedSize"], e["compressed"], e["position"])
              for e in listed["entries"]]
    if mine != theirs:
        fail("%s: pak list says %r, the archive %r" % (what, theirs, mine))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pak, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    for path, content in FILES.items():
        full = os.path.join(work, "src", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content)
    for fmt, compress in CHOICES:
        check(pak, work, fmt, compress)
    refused = subprocess.run([pak, "create", os.path.join(work, "x.pak"), "--format", "0",
                              "--compress", "always", "-C", work, "src"],
                             stderr=subprocess.DEVNULL).returncode
    if refused != 2:
        fail("--format 0 --compress always exits %d, not 2" % refused)
    print("%d passed, 0 failed" % (len(CHOICES) + 1))


if __name__ == "__main__":
    main()
