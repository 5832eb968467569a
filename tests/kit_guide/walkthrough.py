#!/usr/bin/env python3
"""The guide's walk-through, typed as a game maker types it: every command
block of sections 3 to 7 of the English guide, in order, in a folder where
the kit is unpacked (cmake --install of the build). The `bat` blocks run in
Wine's cmd, one session per block, each starting in the folder where the
one before ended (so a `cd game` that is not undone shows); the compiler
lines of the `sh` blocks run here, in the kit's folder, as on the Linux
machine the guide describes. The Japanese guide must show the same
commands.

    walkthrough.py --build BUILD --cmake CMAKE --guide EN.md --guide-ja JA.md --runner WINE_RUN
                   --cc-prefix PREFIX --work WORK

Between blocks the script does what the text asks of a person and no
command block types: the picture section 3 makes the icon of (my.png), the
new data of section 7 (data-1.1, a copy of data with one file changed and
one added), and the renamed launcher that section 5's `--launcher
mygame.exe` names. Section 3's branded launcher is checked (written, the
kit's launcher unchanged) and then put aside: the walk-through's data keeps
the sample's identifier, which that launcher refuses, and section 5's
`--launcher mygame.exe` means the game folder's. Left out: Notepad,
signtool, and the blocks for Visual C++ (cl), which no machine here has. Every command must exit with 0
but for those in EXPECTED_EXIT.

Exit 0 when the walk-through runs through, 1 with what failed.
"""

import argparse
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import guide_blocks  # noqa: E402

# Commands the guide shows to fail, with their exit codes.
EXPECTED_EXIT = {"pak check game --product-id MYGAME": 1}
# Programs a person runs by hand or that no machine here has.
SKIPPED_PROGRAMS = {"notepad", "signtool"}
MARK = "@@walk"


def fail(problems):
    for problem in problems:
        print(f"walkthrough: {problem}", file=sys.stderr)
    return 1 if problems else 0


def walk_blocks(guide):
    """The blocks of sections 4 to 7 that the walk-through types."""
    chosen = []
    for block in guide_blocks.blocks(guide):
        if not 3 <= guide_blocks.section_number(block) <= 7:
            continue
        if block.language == "bat":
            if any(re.match(r"cl\s", line) for line in block.lines):
                continue  # Visual C++
            lines = [line for line in block.lines if line.split()[0].lower() not in SKIPPED_PROGRAMS]
            if lines:
                chosen.append(("bat", lines))
        elif block.language == "sh":
            lines = [line for line in block.lines if re.match(r"i686-w64-mingw32-g(cc|\+\+) ", line)]
            if lines:
                chosen.append(("sh", lines))
    return chosen


def windows_to_host(kit, windows_path):
    """C:\\...\\kit\\game as seen by cmd, as a host path below `kit`."""
    tail = windows_path.replace("\\", "/").rstrip("/")
    name = kit.name
    at = tail.lower().rfind("/" + name.lower())
    return kit / tail[at + len(name) + 2:] if at >= 0 else None


def run_bat(args, kit, start, lines, index):
    """One cmd session in `start`: each line, then its exit code."""
    script = ["@echo off"]
    for n, line in enumerate(lines):
        if re.search(r"[<>|&^%]", line):
            raise SystemExit(f"walkthrough: a line this script cannot pass to cmd as typed: {line}")
        script += [f"echo {MARK} command {n}", line, f"echo {MARK} exit {n} %ERRORLEVEL%"]
    script += [f"echo {MARK} folder", "cd"]
    bat = kit.parent / f"block{index}.bat"
    bat.write_bytes(("\r\n".join(script) + "\r\n").encode("ascii"))
    relative = start.relative_to(kit)
    cwd = kit / relative
    result = subprocess.run([args.runner, "cmd", "/c", str(pathlib.Path("..", *([".."] * len(relative.parts)), bat.name))
                             .replace("/", "\\")],
                            cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
    # pak writes UTF-8 into a pipe; cmd writes only ASCII paths here.
    output = result.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    return output


def host_line(line, args):
    return line.replace("i686-w64-mingw32-", args.cc_prefix + "-")


def prepare_new_data(kit):
    """Section 7's data-1.1: the whole data, one file changed, one added."""
    new = kit / "data-1.1"
    if new.exists():
        shutil.rmtree(new)
    shutil.copytree(kit / "data", new)
    scene = new / "script" / "scene.ini"
    scene.write_bytes(scene.read_bytes() + "; 1.1\r\n".encode("cp932"))
    (new / "script" / "added.ini").write_bytes(b"[added]\r\nin=1.1\r\n")


def write_png(path, width=40, height=30):
    """A small RGBA picture with transparent corners, for `--icon my.png`."""
    rows = b""
    for y in range(height):
        rows += b"\0"
        for x in range(width):
            corner = (x < 4 or x >= width - 4) and (y < 4 or y >= height - 4)
            rows += bytes((200, 40 + 5 * y, 6 * x, 0 if corner else 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def put_aside_branded(kit, work, kit_launcher):
    """After section 3: the branded launcher is there, the kit's unchanged."""
    branded = kit / "mygame.exe"
    if not branded.is_file():
        return ["pak brand wrote no mygame.exe"]
    problems = []
    if (kit / "launcher.exe").read_bytes() != kit_launcher:
        problems.append("pak brand changed launcher.exe")
    if branded.read_bytes() == kit_launcher:
        problems.append("mygame.exe is the kit's launcher unchanged")
    shutil.move(branded, work / "branded-mygame.exe")
    return problems


def walkthrough(args):
    en = walk_blocks(args.guide)
    ja = walk_blocks(args.guide_ja)
    if en != ja:
        return fail([f"the guides' walk-throughs differ:\n{en}\n{ja}"])
    work = pathlib.Path(args.work)
    if work.exists():
        shutil.rmtree(work)
    kit = work / "ocgame-kit"
    install = subprocess.run([args.cmake, "--install", args.build, "--prefix", kit], capture_output=True, text=True)
    if install.returncode != 0:
        return fail(["the kit does not install: " + install.stderr])

    problems = []
    folder = kit
    kit_launcher = (kit / "launcher.exe").read_bytes()
    for index, (kind, lines) in enumerate(en):
        if kind == "sh":
            for line in lines:
                print(f"$ {host_line(line, args)}", flush=True)
                if subprocess.run(host_line(line, args), shell=True, cwd=kit).returncode != 0:
                    problems.append(f"fails: {line}")
            continue
        if any(line.startswith("pak patch ") for line in lines):
            prepare_new_data(kit)
        branding = any(line.startswith("pak brand ") for line in lines)
        if branding:
            write_png(kit / "my.png")
        if "pak check game --launcher mygame.exe" in lines:
            shutil.copy(kit / "game" / "launcher.exe", kit / "game" / "mygame.exe")
        output = run_bat(args, kit, folder, lines, index)
        sys.stdout.write(f"--- in {folder.relative_to(kit.parent)}:\n{output}")
        codes = {int(n): int(code) for n, code in re.findall(rf"^{MARK} exit (\d+) (-?\d+)$", output, re.M)}
        for n, line in enumerate(lines):
            wanted = EXPECTED_EXIT.get(line, 0)
            if codes.get(n) != wanted:
                problems.append(f"{line}: exit {codes.get(n)}, not {wanted} (in {folder.relative_to(kit.parent)})")
        after = output.split(f"{MARK} folder\n", 1)
        where = windows_to_host(kit, after[1].strip().splitlines()[0]) if len(after) == 2 and after[1].strip() else None
        if where is None or not where.is_dir():
            problems.append(f"cannot tell where the block ending with {lines[-1]!r} left cmd")
            break
        folder = where
        if branding and not problems:
            problems += put_aside_branded(kit, work, kit_launcher)
        if problems:
            break
    if folder != kit and not problems:
        problems.append(f"the walk-through ends in {folder.relative_to(kit.parent)}, not in the kit's folder")
    return fail(problems)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("build", "cmake", "guide", "guide-ja", "runner", "cc-prefix", "work"):
        parser.add_argument(f"--{option}", required=True)
    return walkthrough(parser.parse_args(argv[1:]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
