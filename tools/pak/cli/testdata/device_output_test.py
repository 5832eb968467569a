#!/usr/bin/env python3
"""A listing into a character device that is no console comes out in blocks.

    device_output_test.py PAK WORKDIR [EMULATOR ...]

The Windows program's C runtime takes any character device (NUL; /dev/null
under Wine) for a terminal and writes at every call, a line in many pieces:
a list of 10,000 entries into NUL took 30 s against 0.1 s into a pipe. The
tool buffers that output itself. Counted here as the writes that reach
/dev/null (strace -P), which must be far fewer than the lines listed; the
same listing into a pipe must be the same text. Skipped (exit 0 with a
note) where strace cannot trace the program.
"""
import os
import shutil
import subprocess
import sys

LINES = 2000


def main():
    pak, work = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "src"))
    for i in range(LINES):
        open(os.path.join(work, "src", "file%05d.txt" % i), "w").close()
    env = dict(os.environ, PAK_LANG="en")
    subprocess.run(emulator + [pak, "create", "-q", "many.pak", "-C", "src", "."], cwd=work, env=env, check=True,
                   stdin=subprocess.DEVNULL)
    piped = subprocess.run(emulator + [pak, "list", "many.pak"], cwd=work, env=env, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE).stdout
    if piped.count(b"\n") != LINES + 1:
        print("list into a pipe gave %d lines, not %d" % (piped.count(b"\n"), LINES + 1))
        return 1

    strace = shutil.which("strace")
    trace = os.path.join(work, "trace.txt")
    probe = subprocess.run([strace, "-f", "-qq", "-o", trace, "true"] if strace else ["false"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        print("not run: strace cannot trace programs here")
        return 0
    with open(os.devnull, "wb") as null:
        subprocess.run([strace, "-f", "-qq", "-P", os.devnull, "-e", "trace=write", "-o", trace] + emulator +
                       [pak, "list", "many.pak"], cwd=work, env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=null)
    with open(trace) as f:
        writes = sum(1 for line in f if "write(" in line)
    print("%d lines listed into /dev/null in %d writes" % (LINES + 1, writes))
    if writes == 0 or writes > LINES // 4:
        print("expected a few writes of whole blocks, at most %d" % (LINES // 4))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
