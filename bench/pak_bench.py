#!/usr/bin/env python3
"""The pak tool against general-purpose compressors, on generated game data.

    pak_bench.py --pak PATH --work DIR --out RESULTS.json [--smoke] [--repeat N]

Three data sets, made once in DIR/data (kept between runs; a marker file
records how they were made):
  large   one compressible file of 1 GiB (an opening movie's size, but
          compressible: text and binary records, about 3:1 under deflate)
  mixed   3,000 files from 1 KiB to 1 MiB in nested folders, a third of them
          incompressible blobs (already-compressed art and sound)
  small   50,000 small text files of 100 bytes to 8 KiB
--smoke makes each a thousand times smaller and runs everything once: it
proves the script and the tools work, its timings mean nothing.

Every command runs as its own process, one after the other; for each the
script records the wall time, the peak resident memory of the process and
its children (wait4's ru_maxrss) and the size of what it made. pak runs
with its defaults (-j: one thread per core). The peers: zip -r -6 and
unzip (unzip -t to verify), 7z a -tzip -mx=5 -mmt (zip made on every core),
gzip -6 and pigz -6 (the large file), tar czf and tar xzf; the
single-threaded peers (zip, gzip, tar) stand beside the threaded ones
(pigz, 7z -mmt) and pak. The rebuild: one small file of the set changes
(the same size, other bytes) and pak create runs again over the archive
of the unchanged set (by default, and with --trust-times), against a full
create and zip -u of the zip of the unchanged set. The data and every output stay in the page cache (the machine
has the memory), so the figures compare the programs, not the disk.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import time

MiB = 1 << 20
GiB = 1 << 30

WORDS = ("the of and to in is was he for it with as his on be at by had are but from or have an they which one "
         "you were her all she there would their we him been has when who will more no if out so said what up its "
         "about into than them can only other new some could time these two may then do first any my now such like "
         "our over man me even most made after also did many before must through back years where much your way "
         "well down should because each just those people how too little state good very make world still own see "
         "men work long get here between both life being under never day same another know while last might us "
         "great old year off come since against go came right used take three castle knight dragon sword potion "
         "village forest dungeon quest shield magic spell tower river mountain kingdom princess battle").split()


def text_block(rng, size):
    """Script-like text: lines of words, numbers and markup."""
    out = []
    n = 0
    while n < size:
        k = rng.randint(4, 14)
        line = " ".join(rng.choice(WORDS) for _ in range(k))
        if rng.random() < 0.3:
            line = "%s=%d" % (rng.choice(WORDS), rng.randint(0, 99999))
        elif rng.random() < 0.2:
            line = "[%s_%d]" % (rng.choice(WORDS), rng.randint(0, 999))
        line += "\r\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode("ascii")[:size]


def record_block(rng, size):
    """Binary records: small integers and repeated fields, as in tables and
    meshes."""
    out = bytearray()
    base = rng.randint(0, 1000)
    while len(out) < size:
        rid = base + len(out) // 32
        out += rid.to_bytes(4, "little")
        out += rng.randint(0, 255).to_bytes(2, "little")
        out += bytes(rng.choice((0, 0, 0, 1, 2, 255)) for _ in range(10))
        out += rng.randint(0, 65535).to_bytes(4, "little")
        out += b"\x00" * 8 + rng.randint(0, 15).to_bytes(4, "little")
    return bytes(out[:size])


def compressible(rng, size, blocks):
    """`size` bytes made of the 1 MiB `blocks` in a random order, each piece
    cut at a random place: deflate sees only 32 KiB back, so this is as
    good as fresh data, and fast to make."""
    out = bytearray()
    while len(out) < size:
        block = rng.choice(blocks)
        start = rng.randrange(0, len(block) // 2)
        out += block[start:start + min(size - len(out), len(block) - start)]
    return bytes(out)


def noise(rng, size):
    return rng.randbytes(size)


def make_blocks(rng, count, size):
    return [text_block(rng, size) if i % 2 == 0 else record_block(rng, size) for i in range(count)]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_data(root, scale):
    """The three data sets below `root`, unless the marker says they exist."""
    marker = os.path.join(root, "made-%d-50k" % scale)
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(2026)
    blocks = make_blocks(rng, 16 if scale == 1 else 2, MiB if scale == 1 else 64 * 1024)

    large = os.path.join(root, "large")
    os.makedirs(large)
    with open(os.path.join(large, "opening.mov"), "wb") as f:
        left = GiB // scale
        while left > 0:
            piece = min(left, 64 * MiB)
            f.write(compressible(rng, piece, blocks))
            left -= piece

    mixed = os.path.join(root, "mixed")
    files = 3000 if scale == 1 else 30
    for i in range(files):
        folder = "%s/%s%02d" % (rng.choice(("chara", "map", "sound", "script", "ui", "effect")),
                                rng.choice(WORDS), i % 37)
        size = int(1024 * (1024 ** rng.random())) // scale + 1
        if i % 3 == 0:
            write(os.path.join(mixed, folder, "blob%04d.ogg" % i), noise(rng, size))
        else:
            write(os.path.join(mixed, folder, "data%04d.bin" % i), compressible(rng, size, blocks))

    small = os.path.join(root, "small")
    files = 50000 if scale == 1 else 200
    for i in range(files):
        size = rng.randint(100, 8192)
        write(os.path.join(small, "scene%03d" % (i % 250), "msg%05d.txt" % i), text_block(rng, size))

    open(marker, "w").close()


def tree_size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    total = 0
    for dirpath, _, names in os.walk(path):
        for n in names:
            total += os.path.getsize(os.path.join(dirpath, n))
    return total


def count_files(path):
    return sum(len(names) for _, _, names in os.walk(path))


def run(argv, cwd, stdout=None):
    """Runs argv under GNU time; returns (wall seconds, peak resident KiB
    of the command and its children). A process forked from this script
    would count this script's own memory as its peak (Linux keeps the
    high-water mark across exec), so a small one, time, starts it. Fails
    the benchmark when the command fails."""
    report = os.path.join(cwd, ".time-report")
    out = subprocess.DEVNULL if stdout is None else open(stdout, "wb")
    proc = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report] + argv, cwd=cwd, stdout=out,
                          stderr=subprocess.PIPE)
    if stdout is not None:
        out.close()
    if proc.returncode != 0:
        sys.exit("benchmark: %s failed (%d): %s" % (" ".join(argv), proc.returncode,
                                                   proc.stderr.decode("utf-8", "replace")))
    with open(report) as f:
        seconds, kib = f.read().split()[-2:]
    os.remove(report)
    return float(seconds), int(kib)


def shown(argv):
    """The command as the report shows it: the program's name, the data
    set's folder as data/SET, outputs by their file names."""
    words = [os.path.basename(argv[0])]
    for a in argv[1:]:
        if os.path.isabs(a):
            parts = a.split(os.sep)
            a = "/".join(parts[-2:]) if len(parts) >= 2 and parts[-2].startswith("data") else parts[-1]
            a = a.replace("data-smoke/", "data/")
        words.append(a)
    return " ".join(words)


def measure(results, key, argv, cwd, repeat, made=None, stdout=None, before=None):
    """Runs argv `repeat` times (calling `before` first each time) and keeps
    the run with the median time. Each run starts with nothing of an
    earlier command still waiting to be written to the disk (sync): pak
    create flushes its archive before renaming it into place, and would
    otherwise wait there for the hundreds of MiB the command before it left
    in the page cache."""
    runs = []
    for _ in range(repeat):
        if before:
            before()
        os.sync()
        seconds, kib = run(argv, cwd, stdout)
        runs.append((seconds, kib))
    runs.sort()
    seconds, kib = runs[len(runs) // 2]
    entry = {"seconds": seconds, "peak_kib": kib, "command": shown(argv)}
    if made is not None:
        entry["bytes"] = tree_size(made)
    results[key] = entry
    print("  %-28s %8.2f s %8.1f MiB%s" % (key, seconds, kib / 1024.0,
                                          "  %d bytes" % entry["bytes"] if "bytes" in entry else ""))
    sys.stdout.flush()


def index_facts(pak, archive):
    """Bytes of the archive's index, inflated (what pak may hold beside its
    bounded buffers), and the name of its largest entry."""
    listed = json.loads(subprocess.run([pak, "list", archive, "--json"], check=True,
                                       stdout=subprocess.PIPE).stdout)
    entries = listed["entries"]
    largest = max(entries, key=lambda e: e["size"])["name"]
    return sum(24 + len(bytes.fromhex(e["storedName"])) for e in entries), largest


def warm(root):
    """Reads every file below root once, so that the first command of a set
    finds its folders and contents in the caches as the later ones do (the
    set before may have pushed them out), and not only the command that
    happens to run first pays for reading them from the disk."""
    for folder, _, files in os.walk(root):
        for f in files:
            with open(os.path.join(folder, f), "rb") as stream:
                while stream.read(1 << 20):
                    pass


def bench_set(results, name, pak, data, work, repeat, single_file):
    """create, list, find, verify and extract with pak and the peers on one
    data set."""
    src = os.path.join(data, name)
    out = os.path.join(work, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    r = results.setdefault(name, {})
    r["files"] = count_files(src)
    r["input_bytes"] = tree_size(src)
    print("%s: %d files, %d bytes" % (name, r["files"], r["input_bytes"]))
    warm(src)

    archive = os.path.join(out, "game.pak")
    zipfile = os.path.join(out, "game.zip")
    tarfile = os.path.join(out, "game.tgz")

    def clean(path):
        return lambda: shutil.rmtree(path, ignore_errors=True) or (os.path.exists(path) and os.remove(path))

    def rm(path):
        return lambda: os.path.exists(path) and os.remove(path)

    measure(r, "pak create", [pak, "create", archive, "-C", src, "."], out, repeat, made=archive,
            before=rm(archive))
    measure(r, "zip -r -6", ["zip", "-q", "-r", "-6", zipfile, "."], src, repeat, made=zipfile,
            before=rm(zipfile))
    measure(r, "tar czf", ["tar", "czf", tarfile, "-C", src, "."], out, repeat, made=tarfile, before=rm(tarfile))
    sevenzip = os.path.join(out, "game7.zip")
    if shutil.which("7z"):
        measure(r, "7z a -tzip -mx=5 -mmt", ["7z", "a", "-bd", "-bso0", "-tzip", "-mx=5", "-mmt", sevenzip, "."], src,
                repeat, made=sevenzip, before=rm(sevenzip))
        os.path.exists(sevenzip) and os.remove(sevenzip)
    if not single_file:
        bench_rebuild(r, pak, src, out, archive, zipfile, repeat)
    if single_file:
        target = os.path.join(src, os.listdir(src)[0])
        measure(r, "gzip -6", ["gzip", "-6", "-c", target], out, repeat, made=os.path.join(out, "x.gz"),
                stdout=os.path.join(out, "x.gz"))
        measure(r, "pigz -6", ["pigz", "-6", "-c", target], out, repeat, made=os.path.join(out, "x.pigz"),
                stdout=os.path.join(out, "x.pigz"))

    ext = os.path.join(out, "ext")
    measure(r, "pak extract", [pak, "extract", archive, "-C", ext], out, repeat, before=clean(ext))
    measure(r, "unzip", ["unzip", "-q", "-o", zipfile, "-d", ext], out, repeat, before=clean(ext))
    measure(r, "tar xzf", ["tar", "xzf", tarfile, "-C", ext], out, repeat,
            before=lambda: (clean(ext)(), os.makedirs(ext)))
    shutil.rmtree(ext, ignore_errors=True)
    measure(r, "pak verify", [pak, "verify", archive], out, repeat)
    measure(r, "unzip -t", ["unzip", "-qt", zipfile], out, repeat)
    measure(r, "pak list", [pak, "list", archive], out, repeat)
    index, largest = index_facts(pak, archive)
    r["index_bytes"] = index
    # find: the launcher's lookup of the largest entry.
    measure(r, "pak find", [pak, "find", out, largest], out, repeat)


def smallest_file(src):
    best = None
    for folder, _, files in os.walk(src):
        for f in files:
            p = os.path.join(folder, f)
            if best is None or os.path.getsize(p) < os.path.getsize(best):
                best = p
    return best


def bench_rebuild(r, pak, src, out, archive, zipfile, repeat):
    """One small file changes; pak create again over the old archive (by
    default and trusting times) and zip -u over the old zip, each from a
    fresh copy of the archive of the unchanged set that keeps its time
    (--trust-times and zip -u compare times); the full create is "pak
    create" above. The file is put back afterwards."""
    changed = smallest_file(src)
    with open(changed, "rb") as f:
        original = f.read()
    stat = os.stat(changed)
    old_pak = archive + ".old"
    old_zip = zipfile + ".old"
    shutil.copy2(archive, old_pak)
    shutil.copy2(zipfile, old_zip)
    try:
        with open(changed, "wb") as f:
            f.write(bytes(b ^ 1 for b in original))  # same size, other bytes, a new time
        # Newer than the archive whatever the clock's grain.
        os.utime(changed, ns=(stat.st_atime_ns, os.stat(old_pak).st_mtime_ns + 2_000_000_000))
        measure(r, "pak create, one file changed", [pak, "create", archive, "-C", src, "."], out, repeat,
                made=archive, before=lambda: shutil.copy2(old_pak, archive))
        measure(r, "pak create --trust-times, one file changed",
                [pak, "create", "--trust-times", archive, "-C", src, "."], out, repeat, made=archive,
                before=lambda: shutil.copy2(old_pak, archive))
        measure(r, "zip -u, one file changed", ["zip", "-q", "-u", "-r", "-6", zipfile, "."], src, repeat,
                made=zipfile, before=lambda: shutil.copy2(old_zip, zipfile))
        measure(r, "cp of the archive", ["cp", old_pak, archive], out, repeat, made=archive)
    finally:
        with open(changed, "wb") as f:
            f.write(original)
        os.utime(changed, ns=(stat.st_atime_ns, stat.st_mtime_ns))
        shutil.copy2(old_pak, archive)
        shutil.copy2(old_zip, zipfile)
        os.remove(old_pak)
        os.remove(old_zip)


def bench_auto(results, pak, data, work, repeat, scale):
    """--compress auto on data that does not compress, against a plain
    copy (--compress never) of the same files. Each at least five times,
    the median kept: a run of a second is mostly the disk taking 512 MiB,
    which varies by half from one run to the next on a shared machine."""
    repeat = max(repeat, 5)
    src = os.path.join(work, "random-src")
    if not os.path.exists(src):
        rng = random.Random(7)
        for i in range(8):
            write(os.path.join(src, "movie%d.mpg" % i), noise(rng, 64 * MiB // scale))
    r = results.setdefault("random", {})
    r["files"] = count_files(src)
    r["input_bytes"] = tree_size(src)
    print("random: %d files, %d bytes" % (r["files"], r["input_bytes"]))
    warm(src)
    archive = os.path.join(work, "random.pak")
    measure(r, "pak create --compress never", [pak, "create", archive, "--compress", "never", "-C", src, "."],
            work, repeat, made=archive)
    measure(r, "pak create", [pak, "create", archive, "-C", src, "."], work, repeat, made=archive)
    os.remove(archive)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pak", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--sets", default="large,mixed,small,random")
    parser.add_argument("--autogroup-nice", type=int, default=None,
                        help="run in a scheduling group of its own at this nice value (Linux autogroups; "
                             "below 0 needs root): on a shared machine the other sessions' work then leaves "
                             "the cores to the tools measured, which a parallel tool needs")
    args = parser.parse_args()
    autogroup = None
    if args.autogroup_nice is not None:
        # A session of its own is an autogroup of its own; the commands run
        # here inherit it.
        try:
            os.setsid()
        except OSError:
            pass
        try:
            with open("/proc/self/autogroup", "w") as f:
                f.write(str(args.autogroup_nice))
            with open("/proc/self/autogroup") as f:
                autogroup = f.read().strip()
        except OSError as e:
            print("benchmark: no autogroup of its own (%s); measuring as it is" % e)
    pak = os.path.abspath(args.pak)
    work = os.path.abspath(args.work)
    scale = 1000 if args.smoke else 1
    data = os.path.join(work, "data-smoke" if args.smoke else "data")
    start = time.monotonic()
    make_data(data, scale)
    print("data ready in %.0f s" % (time.monotonic() - start))
    runs = os.path.join(work, "runs")
    os.makedirs(runs, exist_ok=True)
    results = {"smoke": args.smoke, "cores": os.cpu_count(), "load_before": os.getloadavg()[0],
               "date": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "autogroup": autogroup}
    sets = args.sets.split(",")
    for name in ("large", "mixed", "small"):
        if name in sets:
            bench_set(results, name, pak, data, runs, args.repeat, single_file=(name == "large"))
    if "random" in sets:
        bench_auto(results, pak, data, runs, args.repeat, scale)
    results["load_after"] = os.getloadavg()[0]
    shutil.rmtree(runs, ignore_errors=True)
    with open(args.out, "w") as f:
        json.dump(results, f, indent=2)
    print("wrote %s" % args.out)


if __name__ == "__main__":
    main()
