#!/usr/bin/env python3
"""An extract interrupted by SIGINT in the middle of a file leaves no file.

    interrupt_test.py PAK WORKDIR [EMULATOR ...]

The run is stopped while it writes its one file of 64 MiB: its standard
output here is a pipe filled to the brim, so that its first print blocks
and the run cannot end. The test waits until the file is being written,
sends SIGINT and checks that the run ended by the signal and left only
folders behind. The file being written is a temporary file by its name,
or on Linux an unnamed file (O_TMPFILE), which has no name until it is
whole and shows only among the run's open descriptors in /proc.

Under Wine (EMULATOR given) the signal reaches the program's console control
handler, which deletes the open file (it goes at its last close); Wine then
ends the process only once the blocked print returns, with exit code 0. So
the pipe is drained there, and what shows the handler at work is that no
file is left: without it the run would go on to write the whole file.
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time


def fill(fd):
    """Writes to the pipe until it is full, then makes it block again."""
    flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    fcntl.fcntl(fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while True:
            os.write(fd, b"x" * 65536)
    except BlockingIOError:
        pass
    fcntl.fcntl(fd, fcntl.F_SETFL, flags)


def files_below(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names]
    return found


def unnamed_file_open(pid, out):
    """Whether process `pid` holds open a file without a name in a folder
    below `out` (Linux shows it as "FOLDER/#INODE (deleted)")."""
    fds = "/proc/%d/fd" % pid
    try:
        names = os.listdir(fds)
    except OSError:
        return False
    for n in names:
        try:
            target = os.readlink(os.path.join(fds, n))
        except OSError:
            continue
        if target.startswith(out + os.sep) and target.endswith(" (deleted)"):
            return True
    return False


def being_written(run, out):
    return (any(os.path.basename(p).startswith(".pak-") for p in files_below(out))
            or unnamed_file_open(run.pid, os.path.realpath(out)))


def main():
    pak, work, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "src", "movie"))
    with open(os.path.join(work, "src", "movie", "opening.mpg"), "wb") as f:
        block = bytes(range(256)) * 4096
        for _ in range(64):  # 64 MiB
            f.write(block)
    subprocess.run(emulator + [pak, "create", "big.pak", "-C", "src", ".", "--compress", "always"],
                   cwd=work, check=True, stdout=subprocess.DEVNULL)

    out = os.path.join(work, "out")
    read_end, write_end = os.pipe()
    fill(write_end)
    with open(os.path.join(work, "stderr.txt"), "wb") as errors:
        run = subprocess.Popen(emulator + [pak, "-v", "extract", "big.pak", "-C", "out"], cwd=work,
                               stdout=write_end, stderr=errors)
    os.close(write_end)

    # The deadline only keeps a broken build from hanging the test.
    deadline = time.monotonic() + 120
    while not being_written(run, out):
        if run.poll() is not None or time.monotonic() > deadline:
            print("the run ended or never began its file: exit", run.returncode, files_below(out))
            return 1
        time.sleep(0.01)
    os.kill(run.pid, signal.SIGINT)
    try:
        if emulator:
            while os.read(read_end, 1 << 20):
                pass
        code = run.wait(timeout=120)
    finally:
        os.close(read_end)

    left = files_below(out)
    ok = True
    if not emulator and code != -signal.SIGINT:
        print("the run did not end by SIGINT: exit", code)
        ok = False
    if left:
        print("files left behind:", left)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
