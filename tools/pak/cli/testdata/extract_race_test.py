#!/usr/bin/env python3
"""Random archives of colliding names extracted into a folder that another
process keeps changing: every file written is one entry's, where that
entry belongs, and nothing lands outside the target.

    extract_race_test.py PAK WORKDIR [EMULATOR ...]
    SEED=7 ROUNDS=40 extract_race_test.py ...      a longer run by hand

Each round writes an archive (version 0, laid out here) whose names collide
the ways a file system makes them collide: a long name and its 8.3 short
name (Wine's own, read from `cmd /c dir /x` in a probe folder, when run
under Wine), names that differ in case, the two code page 932 forms of one
character (0xED40 and 0xFA5C, both U+7E8A), names with trail bytes 0x5C.
While the program extracts it with several threads, this script swaps the
folder `sub` below the target, again and again, with a link to a folder
outside (moving the real one aside within the target). Afterwards:
  - the outside folder is empty: nothing, not even a temporary file, was
    written outside the target (under Wine a temporary file may be left
    inside it, in a folder moved aside: Wine removes a file by the path it
    was made by, which the move made stale; they are counted);
  - every file below the target holds the bytes of exactly one entry, and
    lies at that entry's place: its path, compared without regard to case,
    with the moved-aside folder taken for `sub` and a short name for its
    long one;
  - no entry was written twice, and every file the program says it wrote
    (-v) holds its entry's bytes: no later entry took it by another name;
  - a run that says it succeeded wrote every entry.
The seed of a failing round is printed, to run it again.
"""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

HYOU = b"\x95\x5c"           # 表: trail byte 0x5C
FORMS = (b"\xed\x40", b"\xfa\x5c")  # two code page 932 forms of U+7E8A


def build_archive(entries):
    """A version-0 archive: header, plain index, then the data."""
    index = b""
    offsets_at = []
    for name, _ in entries:
        index += struct.pack("<I", len(name)) + name
        offsets_at.append(len(index))
        index += struct.pack("<III", 0, 0, 0)
    data_start = 8 + len(index)
    index = bytearray(index)
    data = b""
    for (name, content), at in zip(entries, offsets_at):
        struct.pack_into("<III", index, at, data_start + len(data), 0, len(content))
        data += content
    return struct.pack("<II", 0, len(entries)) + bytes(index) + data


def short_names(emulator, probe, longs):
    """Wine's 8.3 short names of `longs` (folders), as `dir /x` shows them."""
    if not emulator:
        return {}
    shutil.rmtree(probe, ignore_errors=True)
    os.makedirs(probe)
    for name in longs:
        os.makedirs(os.path.join(probe, name))
    out = subprocess.run(emulator + ["cmd", "/c", "dir /x"], cwd=probe, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    found = {}
    for line in out.splitlines():
        m = re.search(r"<DIR>\s+(\S+~\S+)\s+(\S+)\s*$", line)
        if m and m.group(2) in longs:
            found[m.group(2)] = m.group(1)
    return found


def make_round(rng, shorts, count):
    """The entries of one round (stored names, contents) and whether the
    plan must refuse the archive whole (a pair its text shows)."""
    longs = sorted(shorts)
    names = []
    for i in range(count):
        folder = rng.choice(["sub", "sub", "sub", "other", HYOU.decode("cp932")])
        names.append(("%s\\f%05d.txt" % (folder, i)).encode("cp932"))
    refused = False
    # Most rounds hold only pairs that the text does not show (the file
    # system's aliases); one in four a pair that the plan refuses whole.
    kinds = ["short", "short", "trail"]
    if rng.randrange(4) == 0:
        kinds.append(rng.choice(["case", "forms"]))
    for kind in kinds:
        if kind == "short" and longs:
            long_name = rng.choice(longs)
            leaf = "x%d.txt" % rng.randrange(1000)
            names.append(("sub\\%s\\%s" % (long_name, leaf)).encode())
            names.append(("sub\\%s\\%s" % (shorts[long_name], leaf)).encode())
        elif kind == "case":
            names.append(b"sub\\Case.txt")
            names.append(b"sub\\CASE.TXT")
            refused = True
        elif kind == "forms":
            names.append(b"sub\\" + FORMS[0] + b".txt")
            names.append(b"sub\\" + FORMS[1] + b".txt")
            refused = True
        else:
            names.append(b"sub\\" + HYOU + b"\\" + HYOU + b".txt")
    seen = set()
    entries = []
    for n, name in enumerate(names):
        if name in seen:
            continue
        seen.add(name)
        entries.append((name, b"entry %d %s\n" % (n, name.hex().encode())))
    rng.shuffle(entries)
    return entries, refused


def normal(path, shorts):
    """A path as compared: `sub.moved` is `sub`, a short name its long
    one, letters folded."""
    parts = path.split(os.sep)
    if parts and parts[0] == "sub.moved":
        parts[0] = "sub"
    back = {s.upper(): l for l, s in shorts.items()}
    return "\\".join(back.get(p.upper(), p).upper() for p in parts)


def changer(target, outside, stop):
    sub = os.path.join(target, "sub")
    moved = os.path.join(target, "sub.moved")
    # Once the writing has begun (the plan, which looks at the target
    # first, would refuse a link in the way and write nothing).
    while not stop.is_set() and not os.path.exists(os.path.join(target, "other")):
        time.sleep(0.0005)
    while not stop.is_set():
        try:
            if os.path.isdir(sub) and not os.path.islink(sub) and not os.path.exists(moved):
                os.rename(sub, moved)
                os.symlink(outside, sub)
                time.sleep(0.002)
                os.remove(sub)
                os.rename(moved, sub)
        except OSError:
            pass
        time.sleep(0.001)


def restore(target):
    sub = os.path.join(target, "sub")
    moved = os.path.join(target, "sub.moved")
    if os.path.islink(sub):
        os.remove(sub)
    if os.path.isdir(moved) and not os.path.exists(sub):
        os.rename(moved, sub)


def one_round(pak, emulator, work, seed, shorts):
    rng = random.Random(seed)
    entries, refused = make_round(rng, shorts, rng.randrange(200, 600))
    target = os.path.join(work, "target")
    outside = os.path.join(work, "outside")
    for d in (target, outside):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    os.makedirs(os.path.join(target, "sub"))
    with open(os.path.join(work, "race.pak"), "wb") as f:
        f.write(build_archive(entries))
    stop = threading.Event()
    thread = threading.Thread(target=changer, args=(target, outside, stop))
    thread.start()
    run = subprocess.run(emulator + [pak, "extract", "-v", "race.pak", "-C", "target", "-j", "4"], cwd=work,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=dict(os.environ, PAK_LANG="en"))
    stop.set()
    thread.join()
    restore(target)

    problems = []
    for folder, _, files in os.walk(outside):
        for f in files:
            problems.append("written outside the target: %s" % os.path.join(folder, f))
    owner = {content: name for name, content in entries}
    written = {}
    left = 0
    for folder, _, files in os.walk(target):
        for f in files:
            path = os.path.join(folder, f)
            relative = os.path.relpath(path, target)
            if f.startswith(".pak-"):
                left += 1
                continue
            with open(path, "rb") as stream:
                content = stream.read()
            name = owner.get(content)
            if name is None:
                problems.append("%s holds bytes of no entry" % relative)
                continue
            if name in written:
                problems.append("entry %r written twice: %s and %s" % (name, written[name], relative))
            written[name] = relative
            if normal(relative, shorts) != normal(name.decode("cp932").replace("\\", os.sep), shorts):
                problems.append("%s holds entry %r" % (relative, name.decode("cp932")))
    # What the program says it wrote is there, whole: no later entry took
    # its file through another name.
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        said = line.strip().replace("/", "\\")
        if said.startswith("target\\"):
            name = said[len("target\\"):].encode("cp932", "replace")
            if name not in written:
                problems.append("said to be written, but not there with its bytes: %s" % line.strip())
    if refused and written:
        problems.append("the plan should have refused the archive, but %d files were written" % len(written))
    if run.returncode == 0 and len(written) != len(entries):
        problems.append("exit 0, but %d of %d entries written" % (len(written), len(entries)))
    return problems, run, len(written), len(entries), left


def main():
    pak, work = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3:]
    seed = int(os.environ.get("SEED", "1"))
    rounds = int(os.environ.get("ROUNDS", "4"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    longs = ["LongFolderName", "AnotherLongFolder", "Settings Folder", "data.backup.old"]
    shorts = short_names(emulator, os.path.join(work, "probe"), longs)
    if emulator and not shorts:
        print("could not read the short names from `cmd /c dir /x`")
        return 1
    failed = False
    for r in range(rounds):
        problems, run, written, total, left = one_round(pak, emulator, work, seed + r, shorts)
        print("round seed %d: exit %d, %d of %d entries written, %d temporary files left inside, %d problems" %
              (seed + r, run.returncode, written, total, left, len(problems)))
        if problems:
            failed = True
            for p in problems[:20]:
                print("  " + p)
            print(run.stderr.decode("utf-8", "replace")[:2000])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
