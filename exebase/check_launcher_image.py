#!/usr/bin/env python3
"""Inspects a built launcher.exe with the mingw objdump, the way the shipped
program must look:

  - a PE32 image for i386 (or PE32+ for x86-64 with --machine x86-64);
  - the Windows GUI subsystem (no console);
  - imports from system DLLs only: none of the mingw runtime DLLs (libgcc,
    libstdc++, winpthread) nor zlib1.dll;
  - the icon groups 200 and 201, each one 32x32 image of 256 colours;
  - the version block: language 1041 (code page 932), file and product
    version 1.00.

Usage: check_launcher_image.py --objdump PATH [--machine i386|x86-64] LAUNCHER.EXE
Prints what it checked; exits 1 with the reasons when anything is wrong.
"""

import argparse
import re
import struct
import subprocess
import sys

# DLLs every Windows system has; anything else would have to ship with the
# program.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "msvcrt.dll", "ntdll.dll", "comctl32.dll", "comdlg32.dll", "ws2_32.dll", "version.dll",
}

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
LANG_JAPANESE = 0x411
CODE_PAGE_932 = 932
ICON_IDS = (200, 201)


class Inspection:
    def __init__(self):
        self.problems = []

    def check(self, ok, what):
        print(("ok      " if ok else "WRONG   ") + what)
        if not ok:
            self.problems.append(what)


def objdump(tool, *args, check=True):
    return subprocess.run([tool, *args], check=check, capture_output=True, text=True).stdout


def resource_tree(private_headers):
    """The leaves of the resource directory as (type, id, language) ->
    (rva, size), read from objdump's dump of the directory."""
    section = private_headers.split("The .rsrc Resource Directory section:", 1)
    if len(section) < 2:
        return {}
    leaves = {}
    path = []
    for line in section[1].splitlines():
        entry = re.match(r"^[0-9a-f]+( +)Entry: ID: 0x([0-9a-f]+)", line)
        leaf = re.match(r"^[0-9a-f]+ +Leaf: Addr: 0x([0-9a-f]+), Size: 0x([0-9a-f]+)", line)
        if entry:
            depth = (len(entry.group(1)) - 3) // 2  # 3, 5, 7 spaces: type, name, language
            path = path[:depth] + [int(entry.group(2), 16)]
        elif leaf and len(path) == 3:
            leaves[tuple(path)] = (int(leaf.group(1), 16), int(leaf.group(2), 16))
        elif line.strip() and not line.startswith((" ", "0")):
            break
    return leaves


def section_bytes(tool, image, name):
    """The contents of a section by virtual address, from objdump -s."""
    memory = {}
    # An image without the section makes objdump fail: nothing to read then.
    for line in objdump(tool, "-s", "-j", name, image, check=False).splitlines():
        m = re.match(r"^ ([0-9a-f]+) ((?:[0-9a-f]{2,8} ?){1,4})", line)
        if not m:
            continue
        address = int(m.group(1), 16)
        data = bytes.fromhex(m.group(2).replace(" ", ""))
        for i, b in enumerate(data):
            memory[address + i] = b
    return memory


def read(memory, address, size):
    return bytes(memory.get(address + i, 0) for i in range(size))


def utf16_text(data):
    return data.decode("utf-16-le", errors="replace")


def check_icons(inspection, leaves, memory, base):
    for icon_id in ICON_IDS:
        key = (RT_GROUP_ICON, icon_id, LANG_JAPANESE)
        inspection.check(key in leaves, "icon group %d present (language 1041)" % icon_id)
        if key not in leaves:
            continue
        rva, size = leaves[key]
        group = read(memory, base + rva, size)
        _, kind, count = struct.unpack_from("<HHH", group)
        inspection.check(kind == 1 and count == 1, "icon group %d holds one image" % icon_id)
        width, height, colours, _, planes, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6)
        inspection.check((width, height, colours, bits) == (32, 32, 0, 8),
                         "icon group %d: 32x32, 256 colours (got %dx%d, %d colours, %d bits)"
                         % (icon_id, width, height, colours or 256, bits))
        image = leaves.get((RT_ICON, image_id, LANG_JAPANESE))
        inspection.check(image is not None, "icon group %d: its image %d present" % (icon_id, image_id))
        if image is None:
            continue
        header = read(memory, base + image[0], 40)
        _, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<IiiHH", header)
        inspection.check((bmp_width, bmp_height, bmp_bits) == (32, 64, 8),
                         "icon %d: a 32x32 bitmap of 8 bits a pixel with its mask" % image_id)


def align4(offset):
    return (offset + 3) & ~3


def version_node(block, offset):
    """One node of a version block: (key, value bytes, children, length).
    Every node is {wLength, wValueLength, wType, szKey, padding, Value,
    padding, Children}; wValueLength counts characters for text values."""
    length, value_length, kind = struct.unpack_from("<HHH", block, offset)
    end = offset + 6
    while block[end:end + 2] != b"\0\0":
        end += 2
    key = utf16_text(block[offset + 6:end])
    position = align4(end + 2)
    value_size = value_length * (2 if kind == 1 else 1)
    value = block[position:position + value_size]
    position = align4(position + value_size) if value_size else position
    children = []
    while position + 6 <= offset + length:
        child = version_node(block, position)
        if child[3] == 0:
            break
        children.append(child)
        position = align4(position + child[3])
    return key, value, children, length


def version_strings(block):
    """The key/value pairs of the StringFileInfo tables, by table name."""
    tables = {}
    for key, _, children, _ in version_node(block, 0)[2]:
        if key != "StringFileInfo":
            continue
        for table, _, strings, _ in children:
            tables[table] = {name: utf16_text(value).rstrip("\0") for name, value, _, _ in strings}
    return tables


def check_version(inspection, leaves, memory, base):
    key = (RT_VERSION, 1, LANG_JAPANESE)
    inspection.check(key in leaves, "version block present (language 1041)")
    if key not in leaves:
        return
    rva, size = leaves[key]
    block = read(memory, base + rva, size)
    inspection.check(utf16_text(block[6:36]) == "VS_VERSION_INFO", "version block named VS_VERSION_INFO")
    fixed = (6 + 32 + 3) & ~3
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", block, fixed)
    inspection.check(signature == 0xFEEF04BD, "fixed file information present")
    inspection.check((file_ms, file_ls) == (0x00010000, 0), "file version 1.0.0.0")
    inspection.check((product_ms, product_ls) == (0x00010000, 0), "product version 1.0.0.0")
    tables = version_strings(block)
    table = tables.get("041103a4", tables.get("041103A4"))
    inspection.check(table is not None, "string table 041103a4 (Japanese, code page 932)")
    if table is not None:
        inspection.check(table.get("FileVersion") == "1.00", "FileVersion 1.00")
        inspection.check(table.get("ProductVersion") == "1.00", "ProductVersion 1.00")
    translation = struct.pack("<HH", LANG_JAPANESE, CODE_PAGE_932)
    inspection.check("Translation".encode("utf-16-le") in block and translation in block,
                     "translation 1041, code page 932")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--machine", default="i386", choices=["i386", "x86-64"])
    parser.add_argument("image")
    options = parser.parse_args()
    tool, image = options.objdump, options.image
    inspection = Inspection()

    file_header = objdump(tool, "-f", image)
    headers = objdump(tool, "-p", image)
    if options.machine == "i386":
        inspection.check("file format pei-i386" in file_header, "PE image for i386")
        inspection.check(re.search(r"^Magic\s+010b\s+\(PE32\)", headers, re.M) is not None, "PE32")
    else:
        inspection.check("file format pei-x86-64" in file_header, "PE image for x86-64")
        inspection.check(re.search(r"^Magic\s+020b\s+\(PE32\+\)", headers, re.M) is not None, "PE32+")
    inspection.check(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", headers, re.M) is not None,
                     "Windows GUI subsystem")

    imports = re.findall(r"DLL Name: (\S+)", headers)
    inspection.check(bool(imports), "imports found: " + ", ".join(imports))
    for dll in imports:
        inspection.check(dll.lower() in SYSTEM_DLLS, "import from a system DLL: " + dll)

    base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", headers, re.M).group(1), 16)
    leaves = resource_tree(headers)
    memory = section_bytes(tool, image, ".rsrc")
    check_icons(inspection, leaves, memory, base)
    check_version(inspection, leaves, memory, base)

    if inspection.problems:
        print("\n%s is not as shipped: %d problem(s)" % (image, len(inspection.problems)))
        return 1
    print("\n%s: all checks passed" % image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
